#pragma once

#include "amp/models/ValveTables.h"

// The valve-table cache folder and the preparation of one table file in it.
namespace ValveTableCache
{
// The folder (LocalAppInfo's table cache path), read at each use so it follows GRW_HOME.
juce::File getFolder();

// Makes sure the folder exists: it is created with any missing parents, and a file standing where
// it should be is deleted first. True when the folder exists afterwards.
bool ensureFolder();

// Prepares one table file for a stage, under a process-wide lock (two instances built at once on
// different threads would otherwise rewrite the shared range list and the same file together):
// - a missing file, or one that is not a complete table of `ranges` (damaged, cut short, or from
//   other ranges), is computed: `rangeList` becomes `ranges` and `solver` writes the file;
// - an empty `node` then loads the file.
// A table that cannot be written is reported on standard error; the node then stays empty.
void prepareTable (const juce::String& fileName, TriodeRangeList& rangeList, const TriodeRangeList& ranges,
                   triodecc_ip_solver& solver, interpolator3d_node& node);

// Loads an existing file into an empty node; never computes.
void loadTable (const juce::String& fileName, interpolator3d_node& node);
} // namespace ValveTableCache
