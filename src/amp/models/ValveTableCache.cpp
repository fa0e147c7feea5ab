/*
 * Places triode table files in the application's table cache folder. Preparation and loading share
 * one mutex, so a load waits for any preparation in progress.
 */
#include "amp/models/ValveTableCache.h"

#include "core/LocalAppInfo.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex& preparationLock()
{
    // As a function-local static, the mutex is created on first use.
    static std::mutex lock;
    return lock;
}
} // namespace

namespace ValveTableCache
{
juce::File getFolder()
{
    return juce::File (LocalAppInfo::getInstance().getTableCachePath());
}

bool ensureFolder()
{
    const auto folder = getFolder();
    if (folder.isDirectory())
        return true;
    // A plain file in the folder's place would stop createDirectory, so it is removed first; the
    // result is then confirmed with isDirectory.
    if (folder.exists())
        folder.deleteFile();
    return folder.createDirectory().wasOk() && folder.isDirectory();
}

void prepareTable (const juce::String& fileName, TriodeRangeList& rangeList, const TriodeRangeList& ranges,
                   triodecc_ip_solver& solver, interpolator3d_node& node)
{
    const std::lock_guard<std::mutex> guard (preparationLock());
    const auto path = getFolder().getChildFile (fileName).getFullPathName();

    // The table is recomputed only when the check fails, and checked again after writing.
    if (! interpolator3d_node::checkTable (path, ranges))
    {
        rangeList = ranges;
        solver.export_table (path, rangeList);
        if (! interpolator3d_node::checkTable (path, ranges))
            std::fprintf (stderr, "valve table %s could not be written to %s\n", fileName.toRawUTF8(),
                          getFolder().getFullPathName().toRawUTF8());
    }

    // Only an empty node loads, so preparing the same node twice does not add its blocks twice.
    if (node.isEmpty())
        node.loadTable (path);
}

void loadTable (const juce::String& fileName, interpolator3d_node& node)
{
    const std::lock_guard<std::mutex> guard (preparationLock());
    if (node.isEmpty())
        node.loadTable (getFolder().getChildFile (fileName).getFullPathName());
}
} // namespace ValveTableCache
