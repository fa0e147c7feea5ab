#pragma once

#include <juce_core/juce_core.h>

// An engine object that writes a file for the editor to drag to the host. The drag source only
// knows this face, not whether a riff or a tablature song is behind it.
class VKFileExporter
{
public:
    virtual ~VKFileExporter() = default;

    // The full path of the written file, or an empty string when there was nothing to write.
    virtual juce::String generateFile() = 0;
};
