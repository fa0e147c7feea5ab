/*
 * Checks VKPackedWavFile, which reads PCM records from a packed file. Packed writes a record built
 * by the fixture's record() into a temporary file, after headerOffset zero bytes. It then runs
 * checkHeader with the header and cue offsets, and only afterwards opens the shared VKDBFile by
 * hand for readFrames. The tests cover float conversion of 16- and 24-bit extremes, the format
 * fields, rejection of bad headers, reads that run into the end of the data, and the loop modes.
 * In loop mode 1 with looping allowed, the 441 frames before the loop end are crossfaded.
 */
#include "PackedFixture.h"

#include <gtest/gtest.h>

using namespace packedtest;

namespace
{
struct Packed
{
    Packed (const juce::MemoryBlock& content, uint64_t cueOffset = 0, uint64_t headerOffset = 0)
    {
        auto dir = tempFolder ("reader");
        auto f = dir.getChildFile ("a.pack");
        juce::MemoryBlock data;
        // Zero bytes of padding, so the record header starts at headerOffset.
        data.setSize ((size_t) headerOffset, true);
        data.append (content.getData(), content.getSize());
        f.replaceWithData (data.getData(), data.getSize());
        file = dbFile (f);
        // checkHeader runs while the file is still closed; open() afterwards sets up the file
        // state that readFrames uses.
        valid = wav.checkHeader (file, headerOffset, cueOffset);
        open();
    }
    ~Packed() { close(); }
    void open()
    {
        // Opens the file read-only, and sets isOpen and openCount by hand as if one user held it;
        // close() undoes all three.
        file->fileDescriptor = ::open (file->path.c_str(), O_RDONLY);
        file->isOpen = 1;
        file->openCount = 1;
    }
    void close()
    {
        // A failed open leaves -1, so nothing is closed in that case.
        if (file->fileDescriptor >= 0)
            ::close (file->fileDescriptor);
        file->fileDescriptor = -1;
        file->isOpen = 0;
        file->openCount = 0;
    }
    std::shared_ptr<VKDBFile> file;
    VKPackedWavFile wav;
    bool valid = false;
};
} // namespace

TEST (VKPackedFile, ConvertsExtremeSampleValues)
{
    // The scale is 1/32768: the most negative 16-bit value becomes exactly -1, and the most
    // positive becomes 32767/32768, just below 1.
    Packed p16 (record (1, 2, 2, { 0x00, 0x80, 0xff, 0x7f }));
    ASSERT_TRUE (p16.valid);
    float out[2] {};
    EXPECT_EQ (p16.wav.readFrames (out, 0, 2, 0, 0, 0, false), 2u);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (out[1], 32767.0f / 32768.0f);

    // One stereo 24-bit frame; the scale here is 1/8388608, with the same result at both extremes.
    Packed p24 (record (2, 3, 1, { 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f }));
    ASSERT_TRUE (p24.valid);
    EXPECT_EQ (p24.wav.readFrames (out, 0, 1, 0, 0, 0, false), 1u);
    EXPECT_EQ (out[0], -1.0f); // left, then right: interleaved as stored
    EXPECT_FLOAT_EQ (out[1], 8388607.0f / 8388608.0f);
}

TEST (VKPackedFile, FormatFieldsAndFramesPerRead)
{
    struct Case { int channels, bytes, expected; };
    // Each expected count times bytesPerFrame comes to 262272 bytes: 131136 × 2, 65568 × 4, 87424
    // × 3 and 43712 × 6.
    for (auto c : { Case { 1, 2, 131136 }, Case { 2, 2, 65568 }, Case { 1, 3, 87424 }, Case { 2, 3, 43712 } })
    {
        Packed p (record (c.channels, c.bytes, 4, std::vector<uint8_t> ((size_t) (4 * c.channels * c.bytes), 0)));
        ASSERT_TRUE (p.valid) << c.channels << " " << c.bytes;
        EXPECT_EQ (p.wav.maxFramesPerRead, c.expected);
        EXPECT_EQ (p.wav.bytesPerFrame, c.channels * c.bytes);
        EXPECT_EQ (p.wav.is16Bit, c.bytes == 2 ? 1 : 0);
    }
}

TEST (VKPackedFile, RejectsBadHeadersAndShortFiles)
{
    // Every case must leave the reader invalid with numFrames at 0; a later read must then return
    // 0 and leave its destination untouched.
    struct Case { const char* what; juce::MemoryBlock data; uint64_t cueOffset; };
    auto wrongMagic = record (1, 2, 2, ramp16 (2));
    // Overwrites the first byte of the record's magic.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    const Case cases[] = {
        { "channels 0", record (0, 2, 2, ramp16 (2)), 0 },
        { "channels 3", record (3, 2, 2, std::vector<uint8_t> (12)), 0 },
        { "bytes 1", record (1, 1, 2, ramp16 (2)), 0 },
        { "bytes 4", record (1, 4, 2, std::vector<uint8_t> (8)), 0 },
        { "no frames", record (1, 2, 0, {}), 0 },
        { "frames below cue offset", record (1, 2, 2, ramp16 (2)), 3 },
        { "other marker", record (1, 2, 2, ramp16 (2), "bomb"), 0 },
        { "wrong magic", wrongMagic, 0 },
        { "frames past the file's end", record (1, 2, 1000, ramp16 (10)), 0 },
        { "huge frame count", record (2, 3, ~0ull, ramp16 (10)), 0 },
        { "truncated header", juce::MemoryBlock (VKPackedWavFile::magic, 18), 0 },
    };
    for (auto& c : cases)
    {
        Packed p (c.data, c.cueOffset);
        EXPECT_FALSE (p.valid) << c.what;
        EXPECT_EQ (p.wav.numFrames, 0u) << c.what;
        // The 7s act as a sentinel: any write by a rejected reader would change out[0].
        float out[4] { 7, 7, 7, 7 };
        EXPECT_EQ (p.wav.readFrames (out, 0, 2, 0, 0, 0, false), 0u) << c.what;
        EXPECT_EQ (out[0], 7.0f) << c.what;
    }
}

TEST (VKPackedFile, HeaderAtOffsetWithCueOffsetAndStraightReadsAtTheEnd)
{
    // 100 frames with the header at byte 64 and a cue offset of 10. Ten frames are skipped, so 90
    // remain, and dataOffset 32 + 20 adds 10 frames × 2 bytes. Reader frame 0 is stored frame 10,
    // so a read from 80 starts at value 90.
    Packed p (record (1, 2, 100, ramp16 (100)), 10, 64);
    ASSERT_TRUE (p.valid);
    EXPECT_EQ (p.wav.numFrames, 90u);
    EXPECT_EQ (p.wav.dataOffset, 32u + 20u);
    EXPECT_EQ (p.file->isOpen, 1); // opened by the fixture, the check closed its own use

    std::vector<float> out (1000, 7.0f);
    // Only 10 of the 1000 requested frames remain after 80. The call returns 90, the end position,
    // and leaves everything past out[9] at 7.
    EXPECT_EQ (p.wav.readFrames (out.data(), 80, 1000, 0, 0, 0, false), 90u);
    EXPECT_EQ (out[0] * 32768.0f, 90.0f);
    EXPECT_EQ (out[9] * 32768.0f, 99.0f);
    EXPECT_EQ (out[10], 7.0f);
    std::fill (out.begin(), out.end(), 7.0f);
    // A read that starts at the end returns that same position and writes nothing.
    EXPECT_EQ (p.wav.readFrames (out.data(), 90, 5, 0, 0, 0, false), 90u);
    EXPECT_EQ (out[0], 7.0f) << "a read at the end leaves its destination as it was";
}

namespace
{
// Undoes the 16-bit scale, so ramp frames compare as their index.
float value (float f) { return f * 32768.0f; }

// Frame k of the crossfade region before loopEnd, from a ramp whose frame i is i.
float blended (int k, int loopStart, int loopEnd)
{
    // The region runs from loopEnd - 441 to loopEnd - 1. Frame k fades out linearly while frame
    // loopStart - 441 + j fades in. For k = 1999 (loopStart 500, loopEnd 2000): j = 440, fadeOut =
    // 1/441 and fadeIn = 440/441, so the value is (1999 + 440 × 499) / 441 ≈ 502.40.
    const int j = k - (loopEnd - 441);
    const float fadeIn = (float) (k - loopEnd + 441) / 441.0f;
    const float fadeOut = (float) (loopEnd - k) / 441.0f;
    return (float) k * fadeOut + fadeIn * (float) (loopStart - 441 + j);
}
} // namespace

TEST (VKPackedFile, LoopModesWrapWithCrossfade)
{
    // With these points the crossfade covers frames 1559 to 1999.
    constexpr int frames = 3000, loopStart = 500, loopEnd = 2000;
    Packed p (record (1, 2, frames, ramp16 (frames)));
    ASSERT_TRUE (p.valid);
    std::vector<float> out (4000, 0.0f);

    // Mode 1 with allowLoop: a read ending exactly at the loop end returns the loop start.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1000, 1000, 1, loopStart, loopEnd, true), (uint64_t) loopStart);
    EXPECT_EQ (value (out[1558 - 1000]), 1558.0f);
    EXPECT_EQ (value (out[1559 - 1000]), 1559.0f); // loopEnd - 441 keeps its value
    EXPECT_NEAR (value (out[1999 - 1000]), blended (1999, loopStart, loopEnd), 0.01f);

    // Ending 100 frames into the region blends those; the wrapping read blends the other 341.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1000, 659, 1, loopStart, loopEnd, true), 1659u);
    EXPECT_NEAR (value (out[1658 - 1000]), blended (1658, loopStart, loopEnd), 0.01f);
    // From 1659 the remaining 341 blended frames fill out[0..340]. The read then wraps and takes
    // 59 frames from 500, returning 500 + 59.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1659, 400, 1, loopStart, loopEnd, true), (uint64_t) (loopStart + 59));
    EXPECT_NEAR (value (out[0]), blended (1659, loopStart, loopEnd), 0.01f);
    EXPECT_EQ (value (out[341]), (float) loopStart);
    EXPECT_EQ (value (out[399]), (float) loopStart + 58);

    // Mode 1 without allowLoop never wraps.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1900, 200, 1, loopStart, loopEnd, false), 2100u);
    EXPECT_EQ (value (out[150]), 2050.0f);

    // Other modes: a read ending at the loop end returns it unblended, the next wraps at once.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1600, 400, 2, loopStart, loopEnd, false), (uint64_t) loopEnd);
    EXPECT_EQ (value (out[399]), 1999.0f);
    // Starting at loopEnd, mode 2 reads from the loop start at once, so 10 frames end at 510.
    EXPECT_EQ (p.wav.readFrames (out.data(), loopEnd, 10, 2, loopStart, loopEnd, false), (uint64_t) loopStart + 10);
    EXPECT_EQ (value (out[0]), (float) loopStart);

    // Mode 0 reads straight through the loop.
    EXPECT_EQ (p.wav.readFrames (out.data(), 1990, 20, 0, loopStart, loopEnd, true), 2010u);
    EXPECT_EQ (value (out[15]), 2005.0f);
}

TEST (VKPackedFile, LoopCrossfadeKeepsEachChannelToItself)
{
    // Channel c of frame i holds i + 5000 c, so every blended value tells which frames and which
    // channel it came from.
    constexpr int frames = 3000, loopStart = 500, loopEnd = 2000;
    struct Case { int channels, bytes; };
    for (const auto c : { Case { 2, 2 }, Case { 1, 3 }, Case { 2, 3 } })
    {
        std::vector<uint8_t> pcm;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // Each channel is offset by 5000, so every value shows its channel. The largest
                // value, 2999 + 5000, still fits 16 bits, and the bytes are stored low first.
                const int v = i + 5000 * ch;
                for (int b = 0; b < c.bytes; ++b)
                    pcm.push_back ((uint8_t) (v >> (8 * b)));
            }
        Packed p (record (c.channels, c.bytes, frames, pcm));
        ASSERT_TRUE (p.valid) << c.channels << " " << c.bytes;
        const float scale = c.bytes == 2 ? 32768.0f : 8388608.0f;
        const auto stored = [&] (int frame, int ch) { return (float) (frame + 5000 * ch); };
        const auto fadeOf = [&] (int k, int ch)
        {
            const float fadeIn = (float) (k - loopEnd + 441) / 441.0f, fadeOut = (float) (loopEnd - k) / 441.0f;
            return stored (k, ch) * fadeOut + fadeIn * stored (loopStart - 441 + (k - (loopEnd - 441)), ch);
        };

        // A wrapping read: up to the loop end (its last 441 frames blended), then on from the loop start.
        std::vector<float> out ((size_t) (1400 * c.channels), 0.0f);
        // 1000 frames reach loopEnd, and the other 400 continue from the loop start, ending at
        // 900.
        EXPECT_EQ (p.wav.readFrames (out.data(), 1000, 1400, 1, loopStart, loopEnd, true), (uint64_t) loopStart + 400);
        for (int k = 1000; k < 1400 + 1000; ++k)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const float got = out[(size_t) ((k - 1000) * c.channels + ch)] * scale;
                // The three spans: plain frames before the region, the crossfade with the same
                // channel of the loop-start side, and frames after the wrap.
                const float want = k < loopEnd - 441 ? stored (k, ch)
                                   : k < loopEnd     ? fadeOf (k, ch)
                                                     : stored (loopStart + k - loopEnd, ch);
                ASSERT_NEAR (got, want, 0.02f) << c.channels << "x" << c.bytes << " frame " << k << " channel " << ch;
            }
    }
}

TEST (VKPackedFile, LoopPointsOutsideTheSampleNeverWriteOutsideTheBuffer)
{
    constexpr int frames = 2000;
    Packed p (record (1, 2, frames, ramp16 (frames)));
    ASSERT_TRUE (p.valid);
    struct Case { int loopStart, loopEnd; uint64_t start; };
    // Loop start inside the crossfade length, loop end past the sample, empty loop, start past the loop.
    for (auto c : { Case { 100, 1000, 900 }, Case { 500, 5000, 1900 }, Case { 800, 800, 700 }, Case { 500, 1000, 1500 } })
    {
        // Eight sentinel floats past the 300 requested frames must still read 7 after the call.
        std::vector<float> out (300 + 8, 7.0f);
        const auto next = p.wav.readFrames (out.data(), c.start, 300, 1, c.loopStart, c.loopEnd, true);
        // The returned position never points past the sample's last frame.
        EXPECT_LE (next, (uint64_t) frames);
        for (size_t i = 300; i < out.size(); ++i)
            EXPECT_EQ (out[i], 7.0f) << c.loopStart << " " << c.loopEnd;
    }
}
