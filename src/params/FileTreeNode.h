#pragma once

#include "params/PresetInfo.h"

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

// One folder of a preset library, with its preset files and sub-folders, both sorted by name.
// Children live by value in their parent's vector, so a node pointer is only good until that
// vector changes.
struct FileTreeNode
{
    juce::String name;
    juce::String path;
    std::vector<PresetInfo> presets;
    std::vector<FileTreeNode> children;

    // Empties the presets of this node and every node below it; the folders stay.
    void clear();

    // The folder at `relativePath` ("a/b") below this node, ignoring case, with its position
    // among its parent's children; -1 and null when there is none.
    std::pair<int, FileTreeNode*> findNode (const juce::String& relativePath);
};

// Sort predicate of sibling folders: by name, ignoring case.
bool compDirectories (const FileTreeNode& a, const FileTreeNode& b);

// Whether `path` lies strictly inside `folder`, comparing whole path components and ignoring
// case: "/a/b/c" is inside "/a/b", "/a/bc" is not, and a folder is not inside itself.
bool isDirectoryInDirectory (const juce::String& path, const juce::String& folder);
