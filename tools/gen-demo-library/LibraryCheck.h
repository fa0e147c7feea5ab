#pragma once

#include <juce_core/juce_core.h>

// Whether a library in a folder is whole, checked as the instrument finds it but without reading
// a sample's frames: its descriptor reads; every packed file it names is there, and every
// sample's record in it has a sound header whose frames lie inside the file; the pick-attack
// table is there and every line of it reads.
namespace demolibrary
{
struct LibraryCheck
{
    struct Fault
    {
        juce::String fileName; // inside the folder
        juce::String why;      // what it is, to follow "it was": "missing", "cut short at byte 1024 (...)", ...
    };

    // Set when the descriptor itself is missing or does not read ("missing", "unreadable", ...):
    // the rest cannot be checked without it.
    juce::String descriptorFault;
    // The other files that are missing or damaged, in the descriptor's order, the table last.
    std::vector<Fault> faults;

    bool whole() const { return descriptorFault.isEmpty() && faults.empty(); }
};

LibraryCheck checkLibrary (const juce::File& folder, const juce::String& dbName);
} // namespace demolibrary
