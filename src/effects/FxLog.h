#pragma once

#include "base/GrwLog.h"

// The effects' diagnostic lines, through one place each for the audio thread and for the rest.
namespace FxLog
{
// Any thread but the audio thread.
inline void line (const juce::String& text)
{
    GrwLog::info (text);
}

// The audio thread: posted to the lock-free diagnostic queue, which never blocks or allocates.
inline void realtime (const char* text, double value) noexcept
{
    if (GrwLog::isVerbose())
        GrwLog::post (GrwLog::Level::info, text, value);
}
} // namespace FxLog
