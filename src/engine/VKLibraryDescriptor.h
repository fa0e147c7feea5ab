#pragma once

#include <juce_core/juce_core.h>

// The library descriptor file: the framework's memory-block text ("<size>.<6-bit characters>")
// holding the UTF-8 "DBConfigs" XML.
class VKLibraryDescriptor
{
public:
    // Decodes the text in memory. The declared size is untrusted: the block never grows beyond
    // the bits the text carries (missing bits would only be zeros, which end the XML text anyway).
    static juce::MemoryBlock decode (const juce::String& text);

    // The XML text of a descriptor; empty when the text has no full stop.
    static juce::String decodeToXmlText (const juce::String& text);

    // The descriptor text for an XML document, as the generator writes it.
    static juce::String encode (const juce::String& xmlText);

    // "<DBName>_DBConfig.cf"
    static juce::String fileNameFor (const juce::String& dbName);
};
