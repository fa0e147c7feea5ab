/*
 * Supplies the circuit values of the channel-3 second stage and builds a common-cathode stage from
 * any Circuit. The constructor makes the leaf elements first, then the series and parallel
 * adaptors that take raw pointers to them, so the unique_ptr members own every node and the
 * adaptors only refer to them. Grid, cathode and plate are then pointed at the three subtrees,
 * whose port resistances size the solver. The triode joins them as root, and only after that is a
 * start-up document loaded.
 */
#include "amp/wdf/CommonCathodeStage.h"

CommonCathodeStage::Circuit CommonCathodeStage::channel3V2a()
{
    Circuit c;
    c.stageName = "Ch3V2a";
    c.triodeName = "dualrectifier.v2a.ch3";
    c.solverName = "v2a_ch3_dualrectifier_ipsolver";
    c.gridResistance = 10.0;
    c.cathodeResistance = 1800.0;
    c.bypassResistance = 100.0;
    c.bypassCapacitance = 1e-6;
    c.supplyVoltage = 394.0;
    c.supplyResistance = 100000.0;
    c.loadResistance = 1475000.0;
    c.couplingCapacitance = 20e-9;
    // The order is at44100, at48000, at88200, other, so a 44100 Hz stage loads document 19 and a
    // 96000 Hz stage, or any rate not listed, loads 16.
    c.documents = { 19, 18, 17, 16 };
    return c;
}

CommonCathodeStage::CommonCathodeStage (float sampleRate, const Circuit& c)
    : WDFTreeThree (c.stageName)
{
    // The sample period both capacitors are given; at 48000 Hz it is about 20.8 microseconds.
    const double T = 1.0 / (double) sampleRate;

    vsrc = std::make_unique<ResVoltageSource> (c.gridResistance, 0.0, "Vsrc");
    rk0 = std::make_unique<TerminatedResistor> (c.cathodeResistance, "rk0");
    rk1 = std::make_unique<TerminatedResistor> (c.bypassResistance, "rk1");
    ck = std::make_unique<TerminatedCapacitor> (c.bypassCapacitance, T, "ck");
    // Each adaptor must come after the elements it points at, so the series pair is built before
    // the parallel network that holds it.
    serieAtCathode = std::make_unique<Serie<TerminatedResistor, TerminatedCapacitor>> (rk1.get(), ck.get(), "SerieAtCathode");
    parallelAtCathode = std::make_unique<CommonCathodeNetwork> (rk0.get(), serieAtCathode.get(), "ParallelAtCathode");
    vdd = std::make_unique<ResVoltageSource> (c.supplyResistance, c.supplyVoltage, "VddAtPlate");
    rp = std::make_unique<TerminatedResistor> (c.loadResistance, "Rp");
    cp = std::make_unique<TerminatedCapacitor> (c.couplingCapacitance, T, "Cp");
    serieAtPlate = std::make_unique<Serie<TerminatedResistor, TerminatedCapacitor>> (rp.get(), cp.get(), "SerieAtPlate");
    parallelAtPlate = std::make_unique<CommonCathodePlate> (vdd.get(), serieAtPlate.get(), "ParallelAtPlate");

    // These three pointers are read by the solver, the triode and AmpStates::load, so they must be
    // set before any of those.
    grid = vsrc.get();
    cathode = parallelAtCathode.get();
    plate = parallelAtPlate.get();

    // The solver takes the port resistances as they stand now, which needs the subtrees to be
    // complete above.
    solver = std::make_unique<triodecc_ip_solver> (params_triodek_model::used(), &table,
                                                   std::array<double, 3> { grid->R, cathode->R, plate->R }, c.solverName);
    triode = std::make_unique<triode_cc> (solver.get(), grid, cathode, plate, c.triodeName);
    root = triode.get();

    // Loading comes last because apply writes into root, grid, cathode and plate, which are only
    // set above; chooseDocument truncates the float rate to an int.
    if (c.documents.at44100 >= 0)
        AmpStates::load (*this, sampleRate, c.documents);
}
