#pragma once

#include "amp/AmpProcessor.h"
#include "amp/wdf/TriodeTableCache.h"

#include <array>

// Model 5, "Mesa Double", the circuit-level head.
//
// STAND-IN: it passes its input unchanged. What it already does is the head's start-up work: it
// makes sure the valve-table cache folder exists and prepares channel 3's two triode tables
// (computed when missing or invalid, then loaded into the V1A and V2A stages and copied to their
// stereo twins and to channel 2, which shares them); a rate change only reloads them.
class VKGuitarAmpDouble : public AmpProcessor
{
public:
    // The two tables and the ports of the stages whose solvers compute them, V1A first.
    struct Tables
    {
        TriodeTableCache::FileSpec v1a, v2a;
        std::array<double, 3> v1aPorts, v2aPorts;

        // The head's own: "dualRectifier.ch3.v1a.nonraw" and "dualRectifier.ch3.v2a".
        static Tables channel3();
    };

    explicit VKGuitarAmpDouble (const Tables& tables = Tables::channel3());

    void setSampleRate (float rate) override;

    // One triode stage of channel 3: its solver, its table per stereo side, and the copies
    // channel 2's matching stage reads.
    struct Stage
    {
        Stage (const TriodeTableCache::FileSpec& spec, const std::array<double, 3>& ports, const char* name);

        TriodeTableCache::FileSpec spec;
        interpolator3d_node left, right, channel2Left, channel2Right;
        triodecc_ip_solver solver;
        TriodeTableCache::Preparation prepared; // what the construction did
    };
    Stage v1a, v2a;

private:
    void shareTables (Stage& stage);
};
