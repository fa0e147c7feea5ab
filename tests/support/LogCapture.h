#pragma once

#include "base/GrwLog.h"

// Collects what the log writes, and puts the log back as it was. Lines come from any thread:
// read them once the threads that write are done, or after a drain.
struct GrwLogCapture
{
    GrwLogCapture()
    {
        lines().clear();
        GrwLog::drain(); // whatever an earlier test left queued
        lines().clear();
        GrwLog::setSink ([] (const juce::String& line) { lines().add (line); });
    }
    ~GrwLogCapture()
    {
        GrwLog::setSink (nullptr);
        GrwLog::setVerbose (wasVerbose);
    }
    static juce::StringArray& lines()
    {
        static juce::StringArray collected;
        return collected;
    }
    const bool wasVerbose = GrwLog::isVerbose();
};
