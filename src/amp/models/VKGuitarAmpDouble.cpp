#include "amp/models/VKGuitarAmpDouble.h"

#include "amp/models/ValveTableCache.h"

#include <limits>

TriodeRangeList MesaDouble3CH::Ch3V1a::wvrsForNonRawMode_;
TriodeRangeList MesaDouble3CH::Ch3V2a::wvrs_;

const char* const VKGuitarAmpDouble::v1aFileName = "dualRectifier.ch3.v1a.nonraw.lktable.dat";
const char* const VKGuitarAmpDouble::v2aFileName = "dualRectifier.ch3.v2a.lktable.dat";

const TriodeRangeList& VKGuitarAmpDouble::v1aRanges()
{
    static const TriodeRangeList ranges { { 1.5f, 2.1f, 0.02f, 210.0f, 275.0f, 0.5f, -1.0f, 1.0f, 0.01f } };
    return ranges;
}

const TriodeRangeList& VKGuitarAmpDouble::v2aRanges()
{
    static const TriodeRangeList ranges { { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, -22.0f, -2.0f, 0.5f },
                                          { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, -2.0f, 2.0f, 0.01f },
                                          { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, 2.0f, 4.7f, 0.05f } };
    return ranges;
}

VKGuitarAmpDouble::VKGuitarAmpDouble()
{
    ValveTableCache::ensureFolder();

    ValveTableCache::prepareTable (v1aFileName, MesaDouble3CH::Ch3V1a::wvrsForNonRawMode_, v1aRanges(), v1a.solver, v1a.left);
    shareTables (v1a);
    ValveTableCache::prepareTable (v2aFileName, MesaDouble3CH::Ch3V2a::wvrs_, v2aRanges(), v2a.solver, v2a.left);
    shareTables (v2a);
}

void VKGuitarAmpDouble::shareTables (Stage& stage)
{
    stage.right = stage.left;
    stage.channel2Left = stage.left;
    stage.channel2Right = stage.left;
}

void VKGuitarAmpDouble::setSampleRate (float rate)
{
    if (std::abs (rate - sampleRate) <= std::numeric_limits<float>::epsilon())
        return;
    sampleRate = rate;

    // The stages are rebuilt for the new rate with fresh tables from the cache: read, never computed.
    for (auto* stage : { &v1a, &v2a })
    {
        stage->left = {};
        ValveTableCache::loadTable (stage == &v1a ? v1aFileName : v2aFileName, stage->left);
        shareTables (*stage);
    }
}
