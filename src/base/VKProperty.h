#pragma once

#include <juce_core/juce_core.h>

// Per-machine settings kept as string values in XML property lists, one file per product and
// section ("info", "inst"). Every call reads the file again, except while a ScopedFileCache
// lives; a write that would not change the value leaves the file alone. The store only changes
// files that exist; creating them is the installation's job.
struct VKProperty
{
    // Reverse-domain prefix of every settings file name.
    static constexpr const char* fileNamePrefix = "com.vornaksound.";

    static constexpr const char* fileNotFound = "FileNotFound";
    static constexpr const char* keyNotFound = "KeyNotFound";

    // The value as a string, or fileNotFound / keyNotFound. A list without a dictionary, or a
    // key that is the dictionary's last child, answers keyNotFound.
    static juce::var readKey (const juce::String& section, const juce::String& product, const juce::String& key);

    // Changes the value of an existing key in place or appends the key at the end of the
    // dictionary, then rewrites the file. Returns an empty string when the file holds the value,
    // otherwise why not ("cannot write /x/y.plist: No space left on device"): the file is missing
    // or not XML, has no dictionary, the key is the dictionary's last child, or the file could not
    // be written. The file is then as it was.
    static juce::String setKey (const juce::String& section, const juce::String& product,
                                const juce::String& key, const juce::String& value);

    // The leading integer of the value; 0 for a missing file or key or a non-numeric value.
    static int readInt (const juce::String& section, const juce::String& product, const juce::String& key);

    // <maker folder>/<product before "_" if it contains "_ext">/Configs/<prefix><product>.<section>.plist
    static juce::File getSettingsFile (const juce::String& section, const juce::String& product);

    // While at least one lives anywhere in the process, each settings file is parsed once and
    // then answered from memory, writes included. A processor holds one while it is constructed
    // and its loading thread one while it loads, so that the many settings their parts ask for
    // cost one read of each file.
    class ScopedFileCache
    {
    public:
        ScopedFileCache();
        ~ScopedFileCache() { end(); }

        // Lets go before the object does; later calls do nothing.
        void end();

        ScopedFileCache (const ScopedFileCache&) = delete;
        ScopedFileCache& operator= (const ScopedFileCache&) = delete;

    private:
        bool holding = true;
    };
};
