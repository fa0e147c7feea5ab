/*
 * Passes every text lookup through the framework's translation table and, while one KeyRecorder
 * exists, adds each non-empty key to that recorder's list.
 */
#include "gui/lookandfeel/GrwText.h"

namespace GrwText
{
namespace
{
// At most one recorder at a time; record drops keys while this is null.
KeyRecorder* activeRecorder = nullptr;
}

void record (const juce::String& key)
{
    // Duplicates are kept once, in the order they were first asked for.
    if (activeRecorder != nullptr && key.isNotEmpty())
        activeRecorder->keys.addIfNotAlreadyThere (key);
}

juce::String translate (const juce::String& key)
{
    record (key);
    return juce::translate (key);
}

juce::String translate (const juce::String& key, const juce::String& ifMissing)
{
    record (key);
    return juce::translate (key, ifMissing);
}

KeyRecorder::KeyRecorder()
{
    // A second recorder made while one is active takes over.
    jassert (activeRecorder == nullptr);
    activeRecorder = this;
}

KeyRecorder::~KeyRecorder()
{
    // Clears the slot only if no later recorder has taken it over.
    if (activeRecorder == this)
        activeRecorder = nullptr;
}
} // namespace GrwText
