/*
 * Replaces each '/' and '\' in a name with '_', so the result names one entry inside a folder.
 */
#include "core/FileNames.h"

juce::String GrwFileName::sanitise (const juce::String& name)
{
    // An empty name, "." or ".." would name the folder itself or its parent, so each becomes "_".
    if (name.isEmpty() || name == "." || name == "..")
        return "_";

    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result += (c == '/' || c == '\\') ? juce::juce_wchar ('_') : c;
    }
    return result;
}
