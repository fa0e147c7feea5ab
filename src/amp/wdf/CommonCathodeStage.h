#pragma once

#include "amp/wdf/AmpStates.h"
#include "amp/wdf/Triode.h"

#include <memory>

// The plainest triode stage: grid source, a cathode resistor bypassed by a resistor and capacitor
// in series, and a plate fed through a resistor from the supply with a resistor-capacitor load
// behind a coupling capacitor. At DC the tube sees only the supply resistor and the cathode
// resistor. Element names are those of its start-up documents.
//
//   grid    "Vsrc"
//   cathode "ParallelAtCathode" ("rk0", "SerieAtCathode" ("rk1", "ck"))
//   plate   "ParallelAtPlate" ("VddAtPlate", "SerieAtPlate" ("Rp", "Cp"))
using CommonCathodeNetwork = Parallel<TerminatedResistor, Serie<TerminatedResistor, TerminatedCapacitor>>;
using CommonCathodePlate = Parallel<ResVoltageSource, Serie<TerminatedResistor, TerminatedCapacitor>>;

class CommonCathodeStage : public WDFTreeThree<triode_cc, ResVoltageSource, CommonCathodeNetwork, CommonCathodePlate>
{
public:
    struct Circuit
    {
        juce::String stageName, triodeName, solverName;
        double gridResistance;
        double cathodeResistance, bypassResistance, bypassCapacitance;
        double supplyVoltage, supplyResistance;
        double loadResistance, couplingCapacitance;
        // Start-up documents loaded at construction; none when at44100 is negative.
        AmpStates::DocumentNumbers documents { -1, -1, -1, -1 };
    };

    // The second stage of the shared preamp of channels 2 and 3 (its start-up documents 16-19).
    static Circuit channel3V2a();

    CommonCathodeStage (float sampleRate, const Circuit& circuit);

    // One sample: input volts at the grid in, plate voltage out.
    double processSample (double input) noexcept
    {
        grid->Vs = input;
        cycle();
        return solver->Vp;
    }

    interpolator3d_node table;
    std::unique_ptr<ResVoltageSource> vsrc;
    std::unique_ptr<TerminatedResistor> rk0, rk1;
    std::unique_ptr<TerminatedCapacitor> ck;
    std::unique_ptr<Serie<TerminatedResistor, TerminatedCapacitor>> serieAtCathode;
    std::unique_ptr<CommonCathodeNetwork> parallelAtCathode;
    std::unique_ptr<ResVoltageSource> vdd;
    std::unique_ptr<TerminatedResistor> rp;
    std::unique_ptr<TerminatedCapacitor> cp;
    std::unique_ptr<Serie<TerminatedResistor, TerminatedCapacitor>> serieAtPlate;
    std::unique_ptr<CommonCathodePlate> parallelAtPlate;
    std::unique_ptr<triodecc_ip_solver> solver;
    std::unique_ptr<triode_cc> triode;
};
