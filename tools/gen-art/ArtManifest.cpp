/*
 * Turns manifest text into a list of picture entries, one per line that still has text once
 * everything from the first '#' is cut off, and answers option lookups on a finished entry.
 * parseManifest checks each line as it reads it and stops at the first bad one: the error names
 * that line, and the entries vector keeps only the lines accepted before it. readManifest only
 * adds a check that the file exists before handing its text to parseManifest.
 */
#include "ArtManifest.h"

namespace GrwArt
{
bool ManifestEntry::frameMayBeEmpty (int frame) const
{
    // "empty=0,2" gives the tokens "0" and "2", so frames 0 and 2 answer true; with no empty
    // option the list is empty and every frame answers false.
    const auto list = juce::StringArray::fromTokens (option ("empty"), ",", {});
    return list.contains (juce::String (frame));
}

juce::String ManifestEntry::option (const juce::String& key, const juce::String& fallback) const
{
    return options.containsKey (key) ? options[key] : fallback;
}

float ManifestEntry::optionFloat (const juce::String& key, float fallback) const
{
    // A key that is present but holds no number reads as 0 rather than the fallback, because
    // getFloatValue returns 0 for text it cannot read.
    return options.containsKey (key) ? options[key].getFloatValue() : fallback;
}

bool parseManifest (const juce::String& text, std::vector<ManifestEntry>& entries, juce::String& error)
{
    entries.clear();
    juce::StringArray lines;
    lines.addLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        // Everything after the first '#' is dropped, so no field or option value can contain '#'.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        auto fields = juce::StringArray::fromTokens (line, " \t", {});
        // Runs of spaces or tabs can leave empty tokens; dropping them keeps the field positions
        // fixed.
        fields.removeEmptyStrings();
        const auto where = "manifest line " + juce::String (i + 1) + ": ";
        if (fields.size() < 7)
        {
            error = where + "expected namespace, symbol, width, height, frames, owner and recipe";
            return false;
        }

        ManifestEntry e;
        e.lineNumber = i + 1;
        e.nameSpace = fields[0];
        e.symbol = fields[1];
        // getIntValue yields 0 for text that is not a number, so a bad size is rejected by the
        // positive-size check below, not here.
        e.width = fields[2].getIntValue();
        e.height = fields[3].getIntValue();
        e.frames = fields[4].getIntValue();
        e.owner = fields[5];
        e.recipe = fields[6];

        for (int f = 7; f < fields.size(); ++f)
        {
            if (! fields[f].containsChar ('='))
            {
                error = where + "option \"" + fields[f] + "\" is not key=value";
                return false;
            }
            // The key is everything before the first '=', so "a=b=c" stores key "a" with value
            // "b=c"; a repeated key replaces the earlier value.
            e.options.set (fields[f].upToFirstOccurrenceOf ("=", false, false),
                           fields[f].fromFirstOccurrenceOf ("=", false, false));
        }

        // Height 96 with 4 frames passes (frames of 24 px); height 100 with 3 frames fails.
        if (e.width <= 0 || e.height <= 0 || e.frames <= 0 || e.height % e.frames != 0)
        {
            error = where + "the size must be positive and the height a whole number of frames";
            return false;
        }

        // Only the same symbol in the same namespace clashes; one symbol may appear once in each
        // namespace.
        for (const auto& other : entries)
            if (other.nameSpace == e.nameSpace && other.symbol == e.symbol)
            {
                error = where + e.symbol + " is listed twice";
                return false;
            }

        entries.push_back (std::move (e));
    }
    return true;
}

bool readManifest (const juce::File& file, std::vector<ManifestEntry>& entries, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }
    return parseManifest (file.loadFileAsString(), entries, error);
}
} // namespace GrwArt
