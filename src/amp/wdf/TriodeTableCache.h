#pragma once

#include "amp/wdf/Triode.h"

#include <vector>

// The cache of triode table files: which files exist, their grids, where they live, and the one
// way to get a stage's table into its node (check the file, compute it when missing or not what
// its grid says, load it).
namespace TriodeTableCache
{
// The rate of the stages whose currents the table files hold: a stage's port resistances move
// with the rate, and the files serve every rate.
constexpr float tableRate = 44100.0f;

struct FileSpec
{
    const char* fileName;
    TriodeTableRanges ranges;
};

// The six tables of the dual-rectifier head.
const FileSpec& ch1V1aClean();
const FileSpec& ch1V1aPushed();
const FileSpec& ch1V2aClean();
const FileSpec& ch1V2aPushed();
const FileSpec& ch3V1aNonRaw();
const FileSpec& ch3V2a();
const std::vector<const FileSpec*>& allFiles();

// The cache folder, read at every use: it follows the product's home (GRW_HOME).
juce::File folder();

struct Preparation
{
    bool computed = false;     // the file was missing or invalid and was written anew
    int blocksLoaded = 0;      // blocks this call added to the node
    juce::String error;        // why the file could not be written; empty otherwise
};

// The caller's steps for one table file: when the file does not hold exactly the blocks of
// ranges, computes it with solver (a temporary file renamed over the old one); then, when node
// holds no table yet, loads the file into it. Preparations of files are serialised within the
// process and, through a lock on the folder, between processes, so a second instance waits for
// the first one's file instead of computing it too. Copying the node into twin stages is left to
// the caller.
Preparation prepare (triodecc_ip_solver& solver, interpolator3d_node& node, const juce::File& file,
                     const TriodeTableRanges& ranges);

// The same for a file of the cache folder.
Preparation prepare (triodecc_ip_solver& solver, interpolator3d_node& node, const FileSpec& spec);

// How many tables this process has computed so far (each a million-solve job, so a second
// instance or a rate change that computes one is a fault worth seeing).
int computedTables() noexcept;

// Replaces node's table with the cache folder's file as it is, without checking or computing it
// (a rate change of a prepared stage). Returns the number of blocks now in node.
int load (interpolator3d_node& node, const FileSpec& spec);
} // namespace TriodeTableCache
