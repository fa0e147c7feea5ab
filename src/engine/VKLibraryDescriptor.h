#pragma once

#include "engine/VKDescriptorDocument.h"

#include <juce_core/juce_core.h>

// The library descriptor file: the framework's memory-block text ("<size>.<6-bit characters>")
// holding the UTF-8 "DBConfigs" XML.
class VKLibraryDescriptor
{
public:
    // Decodes the text in memory. The declared size is untrusted: the block never grows beyond
    // the bits the text carries (missing bits would only be zeros, which end the XML text anyway).
    static juce::MemoryBlock decode (const juce::String& text);

    // The same for the descriptor's bytes as they are stored: every character the alphabet uses
    // is one byte, and bytes of longer UTF-8 sequences are skipped like any character outside it.
    static juce::MemoryBlock decode (const char* text, size_t numBytes);

    // The XML text of a descriptor; empty when the text has no full stop.
    static juce::String decodeToXmlText (const juce::String& text);

    // The document a descriptor holds: one read of the file, one decoding, one parse. False when
    // the file cannot be read or holds no XML.
    static bool readDocument (const juce::File& file, VKDescriptorDocument& document);
    static bool documentFromText (const juce::String& text, VKDescriptorDocument& document);

    // The descriptor text for an XML document, as the generator writes it.
    static juce::String encode (const juce::String& xmlText);

    // "<DBName>_DBConfig.cf"
    static juce::String fileNameFor (const juce::String& dbName);
};
