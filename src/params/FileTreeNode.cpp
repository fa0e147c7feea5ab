/*
 * Lookup and path tests for the preset folder tree. findNode binary-searches each level, which
 * works only while every node's children stay sorted in the same case-insensitive order that
 * compDirectories gives.
 */
#include "params/FileTreeNode.h"

#include <algorithm>

void FileTreeNode::clear()
{
    // Recurses through every child, so the presets of the whole subtree are emptied while the
    // folder structure stays.
    presets.clear();
    for (auto& child : children)
        child.clear();
}

std::pair<int, FileTreeNode*> FileTreeNode::findNode (const juce::String& relativePath)
{
    const int slash = relativePath.indexOfChar ('/');
    // With no slash, or a slash at position 0, the whole string is the segment: "a/b" searches "a"
    // and then "b", while "/a" is searched as the literal name "/a".
    const auto segment = slash < 1 ? relativePath : relativePath.substring (0, slash);

    // lower_bound is valid only because the children are kept sorted by compDirectories' order.
    const auto it = std::lower_bound (children.begin(), children.end(), segment,
                                      [] (const FileTreeNode& n, const juce::String& s) {
                                          return n.name.compareIgnoreCase (s) < 0;
                                      });
    if (it == children.end() || ! it->name.equalsIgnoreCase (segment))
        return { -1, nullptr };

    // On the last segment, the result is the node and its position among this node's children.
    if (slash < 1)
        return { (int) std::distance (children.begin(), it), &*it };

    // The rest of the path is searched below the matched child; a trailing slash leaves an empty
    // segment, which matches only a child with an empty name.
    return it->findNode (relativePath.substring (slash + 1));
}

bool compDirectories (const FileTreeNode& a, const FileTreeNode& b)
{
    return a.name.compareIgnoreCase (b.name) < 0;
}

bool isDirectoryInDirectory (const juce::String& path, const juce::String& folder)
{
    // An empty folder, or one at least as long as the path, gives false, so a folder is never
    // inside itself.
    if (folder.isEmpty() || folder.length() >= path.length())
        return false;
    // For example, path "/A/b/c" and folder "/a/b": the prefix matches ignoring case, and path[4]
    // is '/', so the result is true; for "/a/bc" that character is 'c', so the result is false.
    if (! path.substring (0, folder.length()).equalsIgnoreCase (folder))
        return false;
    // The prefix must end on a component boundary.
    return folder.endsWithChar ('/') || path[folder.length()] == '/';
}
