#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

// The effects' diagnostic lines, through one place each for the audio thread and for the rest.
namespace FxLog
{
// Any thread but the audio thread.
inline void line (const juce::String& text)
{
    std::cerr << text << std::endl;
}

// The audio thread: never blocks, allocates or writes. Lines from there are not kept yet; they
// join the product's lock-free diagnostic queue.
inline void realtime (const char* text, double value) noexcept
{
    juce::ignoreUnused (text, value);
}
} // namespace FxLog
