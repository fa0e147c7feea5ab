#pragma once

#include <juce_core/juce_core.h>

// Every text the window shows goes through here: the framework's translation table (filled from
// the installed "Translation_EN.txt", with the built-in English texts behind it), plus a record
// of the keys asked for while a KeyRecorder exists, so a check can see which keys a page uses.
namespace GrwText
{
// The table's text for `key`, or the key itself when no table has it.
juce::String translate (const juce::String& key);
// The table's text for `key`, or `ifMissing`.
juce::String translate (const juce::String& key, const juce::String& ifMissing);

// Collects the keys translated on the message thread while it exists (one at a time).
class KeyRecorder
{
public:
    KeyRecorder();
    ~KeyRecorder();

    const juce::StringArray& getKeys() const { return keys; }

private:
    friend void record (const juce::String&);
    juce::StringArray keys;
    JUCE_DECLARE_NON_COPYABLE (KeyRecorder)
};
} // namespace GrwText
