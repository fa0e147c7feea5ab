#include "amp/models/VKGuitarAmpDouble.h"

#include "amp/wdf/StagePorts.h"

#include <limits>

namespace
{
// The cache folder must exist before the tables: a file standing in its place is replaced by it.
void ensureCacheFolder()
{
    const auto folder = TriodeTableCache::folder();
    if (folder.isDirectory())
        return;
    if (folder.exists())
        folder.deleteFile();
    folder.createDirectory();
}
} // namespace

VKGuitarAmpDouble::Tables VKGuitarAmpDouble::Tables::channel3()
{
    const auto ports = StagePorts::all();
    return { TriodeTableCache::ch3V1aNonRaw(), TriodeTableCache::ch3V2a(), ports[4].resistances, ports[5].resistances };
}

VKGuitarAmpDouble::Stage::Stage (const TriodeTableCache::FileSpec& s, const std::array<double, 3>& ports, const char* name)
    : spec (s), solver (params_triodek_model::used(), &left, ports, name)
{
}

VKGuitarAmpDouble::VKGuitarAmpDouble (const Tables& tables)
    : v1a (tables.v1a, tables.v1aPorts, "ch3.v1a"),
      v2a (tables.v2a, tables.v2aPorts, "ch3.v2a")
{
    ensureCacheFolder();
    for (auto* stage : { &v1a, &v2a })
    {
        stage->prepared = TriodeTableCache::prepare (stage->solver, stage->left, stage->spec);
        shareTables (*stage);
    }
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
        TriodeTableCache::load (stage->left, stage->spec);
        shareTables (*stage);
    }
}
