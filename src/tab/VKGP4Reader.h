#pragma once

#include "tab/VKGP3Reader.h"

// Reads the body of a Guitar Pro 4 file. The Guitar Pro 5 reader derives from it, so the steps
// it shares with that format test the version text where the two differ.
class VKGP4Reader : public VKGP3Reader
{
public:
    using VKGP3Reader::VKGP3Reader;

    void readSong (VKTabByteStream& stream, VKTabSong& song) override;
    int readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice) override;
    void readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat) override;
    void readBeatEffects (VKTabByteStream& stream, VKTabBeat& beat, VKTabNoteEffect& beatNoteEffect) override;
    void readTremoloBar (VKTabByteStream& stream, VKTabBeatEffect& effect) override;
    void readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change) override;
    void readNoteEffects (VKTabByteStream& stream, VKTabNoteEffect& effect) override;

    virtual void readLyrics (VKTabByteStream& stream, VKTabSong& song);
    virtual void readTremoloPicking (VKTabByteStream& stream, VKTabNoteEffect& effect);
    virtual void readArtificialHarmonic (VKTabByteStream& stream, VKTabNoteEffect& effect);
    virtual void readTrill (VKTabByteStream& stream, VKTabNoteEffect& effect);

protected:
    bool isGP4Version() const;
    bool isGP5Version() const;
    static int toSlideType (int slideByte, bool guitarPro4);
};
