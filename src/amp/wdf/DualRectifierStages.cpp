/*
 * Builds the first triode stage shared by channels 2 and 3. The initializer list creates each
 * element at the double-precision period 1/sampleRate and nests the elements into the cathode and
 * plate networks. finish then wires the triode and its solver and loads the start-up document.
 */
#include "amp/wdf/DualRectifierStages.h"

namespace MesaDouble3CH
{
// The unnamed bool is ignored. Members initialize in their header order, so each adaptor's
// children exist before it takes their addresses. The wiper gives about 225000 Ω to ro and 25000 Ω
// to roc.
Ch3V1aCircuit::Ch3V1aCircuit (float sampleRate, bool, bool loadDocument)
    : TriodeStage ("Ch3V1a"),
      T (1.0 / (double) sampleRate),
      vsrc (10000.0, 0.0, "Vsrc"), rk0 (1800.0, "Rk0"), rk1 (100.0, "Rk1"), ck (1e-6, T, "Ck"),
      serieAtCathode (&rk1, &ck, "SerieAtCathode"), parallelAtCathode (&rk0, &serieAtCathode, "ParallelAtCathode"),
      vddAtPlate (220000.0, 413.0, "VddAtPlate"), rp0 (2200000.0, "Rp0"),
      cp1 (2.082e-9, T, "Cp1"), rp1 (519400.0, "Rp1"), parallelFor680k (&cp1, &rp1, "ParallelFor680kAnd2nAtPlate"),
      // The pot's wiper at 0.9, the product in single precision.
      ro ((double) (0.9f * potResistance), "Ro"), roc ((double) potResistance - (double) (0.9f * potResistance), "Roc"),
      cp2 (1e-9, T, "Cp2"), parallelForRoc (&roc, &cp2, "ParallelForRocAnd1nAtPlate"),
      rpNext (475000.0, "RpNext"), cpNext (20e-12, T, "CpNext"), serieForRpNext (&rpNext, &cpNext, "SerieForRpNextAndCpNext"),
      parallelForSpNext (&serieForRpNext, &ro, "ParallelForSpNextAndRout"),
      serieAtPlateOut (&parallelForRoc, &parallelForSpNext, "SerieAtPlateOut"),
      serieForParallelAndSerie (&parallelFor680k, &serieAtPlateOut, "SerieForParallelAndSerieAtPlate"),
      parallelFor2M2 (&rp0, &serieForParallelAndSerie, "ParallelFor2.2MAndSerieAtPlate"),
      cp0 (20e-9, T, "Cp0"), serieFor20n (&parallelFor2M2, &cp0, "SerieFor20nAndParallelAtPlate"),
      parallelAtPlate (&vddAtPlate, &serieFor20n, "ParallelAtPlate")
{
    // finish reads the three port resistances, so it runs only after every element exists; the all
    // -1 numbers skip loading.
    finish (&vsrc, &parallelAtCathode, &parallelAtPlate, "v1a_ch3_dualrectifier_ipsolver", "dualrectifier.v1a.ch3",
            sampleRate, loadDocument ? documents : AmpStates::DocumentNumbers { -1, -1, -1, -1 });
}
} // namespace MesaDouble3CH
