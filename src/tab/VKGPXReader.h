#pragma once

#include "tab/VKTabByteStream.h"
#include "tab/VKTabSong.h"

#include <unordered_map>
#include <vector>

// Reads a GPX file: a small sector file system, plain ("BCFS") or compressed ("BCFZ"), whose
// entry "score.gpif" holds the whole score as one XML document. The document is taken out into
// memory and read there: nothing is written to disk, so loads running side by side never see
// each other's document.
class VKGPXReader
{
public:
    explicit VKGPXReader (bool fourStringFlag) : fourString (fourStringFlag) {}

    // The score document of a GPX file's bytes. Fails on a container that cannot be sound:
    // a back-reference before the start of the data, a sector outside it, a sector list without
    // its end, an entry whose data does not lie after it, or more data than we unpack.
    juce::MemoryBlock readContainer (VKTabByteStream& stream);

    // Eight bits of the compressed stream, the first one the most significant.
    int8_t readByte (VKTabByteStream& stream);

    // The data a compressed stream unpacks to, from its announced length on (after "BCFZ").
    std::vector<uint8_t> unpack (VKTabByteStream& stream);

    // Finds the last entry "score.gpif" in the plain container data (after its magic).
    juce::MemoryBlock readUncompressedBuffer (const std::vector<uint8_t>& data);

    // Reads the score document into the song and links its parts. False when the document is
    // not a well-formed XML document; the song then stays empty.
    bool parseSong (const juce::MemoryBlock& document, VKTabSong& song);

private:
    // The next bit of the compressed stream; false at the end of the file.
    bool readBit (VKTabByteStream& stream, int& bit);
    // n bits, first bit most significant or first bit least significant; false at the end.
    bool readBitsHighFirst (VKTabByteStream& stream, int n, uint32_t& value);
    bool readBitsLowFirst (VKTabByteStream& stream, int n, uint32_t& value);

    struct Document;
    void readRhythms (Document&, const juce::XmlElement& root);
    void readScore (Document&, const juce::XmlElement& part);
    void readMasterTrack (Document&, const juce::XmlElement& part);
    void readTracks (Document&, const juce::XmlElement& part);
    void readMasterBars (Document&, const juce::XmlElement& part);
    void readBars (Document&, const juce::XmlElement& part);
    void readVoices (Document&, const juce::XmlElement& part);
    void readBeats (Document&, const juce::XmlElement& part);
    void readNotes (Document&, const juce::XmlElement& part);
    void link (Document&);
    void linkTrack (Document&, VKTabTrack& track);

    int bitPosition = 8;
    uint8_t currentByte = 0;
    bool fourString;
};
