/*
 * Declares a reader for a later file layout built on VKGP4Reader: it inherits that class's
 * constructors and state, overrides most of its section readers, and adds a virtual page-setup
 * read. The private layout test is what those overrides consult to choose between the 5.00 and
 * 5.10 layouts.
 */
#pragma once

#include "tab/VKGP4Reader.h"

// Reads Guitar Pro 5 files in both layouts: the version text "FICHIER GUITAR PRO v5.00" selects
// the 5.00 layout, every other version text the 5.10 layout.
class VKGP5Reader : public VKGP4Reader
{
public:
    using VKGP4Reader::VKGP4Reader;

    void readSong (VKTabByteStream& stream, VKTabSong& song) override;
    void readInfo (VKTabByteStream& stream, VKTabSong& song) override;
    VKTabMeasureHeader readMeasureHeader (VKTabByteStream& stream, int index, VKTabTimeSignature& running, VKTabSong& song) override;
    void readTracks (VKTabByteStream& stream, VKTabSong& song, int count, std::vector<VKTabMidiChannel>& channels) override;
    void readMeasure (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int& layoutX) override;
    int readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice) override;
    void readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat) override;
    void readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change) override;
    void readNote (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track, VKTabNoteEffect& effect) override;
    void readGrace (VKTabByteStream& stream, VKTabNoteEffect& effect) override;
    void readArtificialHarmonic (VKTabByteStream& stream, VKTabNoteEffect& effect) override;

    virtual void readPageSetup (VKTabByteStream& stream, VKTabSong& song);

private:
    // Reads the inherited version text on every call and compares it exactly. A text that differs
    // from the 5.00 text in any character, letter case or spacing takes the 5.10 path.
    bool isLayout510() const { return version != "FICHIER GUITAR PRO v5.00"; }
    void applyHarmonicInterval (VKTabNote& note) const;
};
