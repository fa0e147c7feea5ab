#pragma once

#include <juce_core/juce_core.h>
#include <memory>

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

    // The document a descriptor holds: one read of the file, one decoding, one parse. Null when
    // the file cannot be read or holds no XML.
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);
    static std::unique_ptr<juce::XmlElement> documentFromText (const juce::String& text);

    // The descriptor text for an XML document, as the generator writes it.
    static juce::String encode (const juce::String& xmlText);

    // "<DBName>_DBConfig.cf"
    static juce::String fileNameFor (const juce::String& dbName);

private:
    // Every descriptor document is parsed here.
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& xmlUtf8);
};
