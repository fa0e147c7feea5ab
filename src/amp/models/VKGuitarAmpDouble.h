#pragma once

#include "amp/AmpProcessor.h"
#include "amp/models/ValveTables.h"

namespace MesaDouble3CH
{
// Range lists of channel 3's two tables; rewritten by each preparation that computes them.
struct Ch3V1a { static TriodeRangeList wvrsForNonRawMode_; };
struct Ch3V2a { static TriodeRangeList wvrs_; };
} // namespace MesaDouble3CH

// Model 5, "Mesa Double", the circuit-level head.
//
// STAND-IN: it passes its input unchanged. What it already does is the head's start-up work: it
// makes sure the valve-table cache folder exists and prepares channel 3's two tables (computed
// when missing or invalid, then loaded into the V1A and V2A stages and copied to the stereo twin
// and to channel 2); a rate change only reloads them.
class VKGuitarAmpDouble : public AmpProcessor
{
public:
    VKGuitarAmpDouble();

    void setSampleRate (float rate) override;

    // One triode stage of channel 3: its solver, its tables per stereo side, and the copies
    // channel 2's matching stage uses.
    struct Stage
    {
        triodecc_ip_solver solver;
        interpolator3d_node left, right, channel2Left, channel2Right;
    };
    Stage v1a, v2a;

    static const char* const v1aFileName;
    static const char* const v2aFileName;
    static const TriodeRangeList& v1aRanges();
    static const TriodeRangeList& v2aRanges();

private:
    void shareTables (Stage& stage);
};
