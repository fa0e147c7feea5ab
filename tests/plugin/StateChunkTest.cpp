/*
 * Tests the processor's state chunk. The fixture saves a state with one parameter at a known value
 * and then moves that parameter away. Each later test can then tell whether a load put the saved
 * value back or left the current one. Chunks are built by hand and passed to setStateInformation,
 * and each check waits for the load to finish first. Other tests cover a byte-exact
 * save-load-save, state files on disk, and a load during playback whose output must not jump or
 * lose its reverb tail.
 */
#include "plugin/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int knob = 5; // a float parameter that every state carries
// The two values differ, so getParameter shows whether a load restored the state or left the
// current one in place.
constexpr float savedValue = 2.5f, currentValue = 1.5f;

using Bytes = std::vector<char>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const char*> (block.getData());
    return Bytes (p, p + block.getSize());
}

// Writes the length little-endian into bytes 4 to 7, low byte first: 300 (0x12C) becomes 2C 01 00
// 00. The chunk must already hold at least eight bytes.
void putLength (Bytes& chunk, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        chunk[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
}

// A chunk with the given text and length field; the terminating zero is optional.
Bytes makeChunk (const std::string& text, juce::uint32 length, bool terminate = true)
{
    // The buffer is sized for the header before anything is written, so putLength's fixed indices
    // stay in range even for empty text. The length field may disagree with the text on purpose.
    Bytes chunk (8 + text.size());
    std::memcpy (chunk.data(), "VC2!", 4);
    std::memcpy (chunk.data() + 8, text.data(), text.size());
    if (terminate)
        chunk.push_back (0);
    // The length is written after the optional zero is pushed, so it may or may not count that
    // zero depending on what the caller passes.
    putLength (chunk, length);
    return chunk;
}

Bytes makeChunk (const std::string& text)
{
    // The length matches the text without its terminating zero, as in a saved chunk, whose length
    // the layout test finds to be the block size minus nine.
    return makeChunk (text, (juce::uint32) text.size());
}

struct StateChunkFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = GrwHeadless::createProcessor (48000.0, 256);
        ASSERT_NE (processor, nullptr);
        parameters().setParameter (knob, savedValue);
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        saved = toBytes (block);
        // Eight header bytes plus the trailing zero make nine, so a size above nine guarantees at
        // least one byte of text.
        ASSERT_GT (saved.size(), 9u);
        // The text lies between the eight-byte header and the trailing zero, and the damaged and
        // good variants are built from it.
        text.assign (saved.begin() + 8, saved.end() - 1);
        // The parameter moves only after the save, so the saved chunk holds savedValue while the
        // processor holds currentValue.
        parameters().setParameter (knob, currentValue);
    }

    KORParameterList& parameters() { return processor->getParameters(); }

    void apply (const Bytes& chunk)
    {
        // An empty chunk is passed as a null pointer with size zero.
        processor->setStateInformation (chunk.empty() ? nullptr : chunk.data(), (int) chunk.size());
        // A failed wait is a fatal failure, but it returns only from apply, not from the calling
        // test.
        ASSERT_TRUE (GrwHeadless::waitUntilLoaded (*processor));
    }

    std::unique_ptr<GrwAudioProcessor> processor;
    Bytes saved;
    std::string text;
};
} // namespace

TEST_F (StateChunkFixture, LayoutIsMagicLengthSingleLineTextAndZero)
{
    ASSERT_EQ (std::string (saved.begin(), saved.begin() + 4), "VC2!");
    juce::uint32 length = 0;
    // The cast through unsigned char stops bytes above 0x7F from sign-extending before they are
    // shifted into place.
    for (int i = 0; i < 4; ++i)
        length |= (juce::uint32) (unsigned char) saved[(size_t) (4 + i)] << (8 * i);
    // The length counts only the text: the whole block minus the eight header bytes and the
    // trailing zero.
    EXPECT_EQ (length, saved.size() - 9);
    EXPECT_EQ (saved.back(), 0);
    // rfind from position 0 matches only at the start, so this checks that the text begins with
    // the XML declaration and the root element.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KRT_STATE", 0), 0u);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    // A zero inside the text would end it early, given how a good chunk with trailing garbage is
    // read.
    EXPECT_EQ (text.find ('\0'), std::string::npos);
}

TEST_F (StateChunkFixture, DamagedOrForeignChunksLeaveTheStateAlone)
{
    const auto length = (juce::uint32) text.size();
    auto wrongMagic = saved;
    wrongMagic[0] = 'X';
    auto invalidUtf8 = text;
    // Puts the two bytes four characters into the root element's name, so the damage lies in the
    // document rather than in the header.
    invalidUtf8.insert (text.find ("KRT_STATE") + 4, "\xC3\x28");
    auto embeddedZero = text;
    // The zero replaces the middle character, while the length field still claims the whole text.
    embeddedZero[text.size() / 2] = '\0';

    struct Case
    {
        const char* what;
        Bytes chunk;
    };
    // 0x80000000 and 0xffffffff read as negative values, or -1, if the length is taken as a signed
    // 32-bit number.
    const Case cases[] = {
        { "empty block", {} },
        { "header only", Bytes (saved.begin(), saved.begin() + 8) },
        { "wrong magic", wrongMagic },
        { "length 0", makeChunk (text, 0) },
        { "negative length", makeChunk (text, 0x80000000u) },
        { "length -1", makeChunk (text, 0xffffffffu) },
        { "not XML", makeChunk ("hello, host") },
        { "another document", makeChunk ("<?xml version=\"1.0\"?> <OTHER Ver=\"1\"/>") },
        // Over-long length over a cut-off document: the bytes present are not a whole state.
        { "cut off", makeChunk (text.substr (0, text.size() / 2), length, false) },
        { "zero inside the document", makeChunk (embeddedZero, length) },
        { "bad UTF-8", makeChunk (invalidUtf8) },
    };

    for (const auto& c : cases)
    {
        apply (c.chunk);
        // No case restores the state, so currentValue from SetUp must survive every case in turn.
        EXPECT_EQ (parameters().getParameter (knob), currentValue) << c.what;
    }
}

TEST_F (StateChunkFixture, GoodChunksRestoreTheState)
{
    const auto length = (juce::uint32) text.size();
    auto trailing = text;
    trailing.push_back ('\0');
    // The length covers the text, the zero and the garbage, so the load must stop at the first
    // zero to succeed.
    trailing += "garbage after the text";

    struct Case
    {
        const char* what;
        Bytes chunk;
    };
    const Case cases[] = {
        { "as saved", saved },
        { "length beyond the block", makeChunk (text, length + 1000) },
        { "no terminating zero", makeChunk (text, length, false) },
        { "text ends at the first zero", makeChunk (trailing) },
    };

    for (const auto& c : cases)
    {
        // Each earlier case restored savedValue, so the parameter is moved away again before every
        // load.
        parameters().setParameter (knob, currentValue);
        apply (c.chunk);
        EXPECT_EQ (parameters().getParameter (knob), savedValue) << c.what;
    }
}

TEST_F (StateChunkFixture, SaveLoadSaveGivesTheSameBytes)
{
    // Loads the saved chunk over the moved parameter; the next save must then reproduce it byte
    // for byte.
    apply (saved);
    juce::MemoryBlock again;
    again.append ("leftover", 8); // the block's old content is replaced, not appended to
    processor->getStateInformation (again);
    EXPECT_EQ (toBytes (again), saved);
}

TEST_F (StateChunkFixture, StateFiles)
{
    // createTempFile returns a name that does not exist yet, and createDirectory turns it into a
    // folder.
    const auto folder = juce::File::createTempFile ("state");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("whole.state");

    parameters().setParameter (knob, savedValue);
    processor->saveStateToFile (file.getFullPathName());
    const auto written = file.loadFileAsString();
    // Files carry CRLF line ends and a blank line after the declaration, unlike the single-line
    // chunk.
    EXPECT_TRUE (written.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KRT_STATE"));
    EXPECT_TRUE (written.endsWith (">\r\n"));
    parameters().setParameter (knob, currentValue);

    // Failures answer false and change nothing.
    const auto cutOff = folder.getChildFile ("cut.state");
    ASSERT_TRUE (cutOff.replaceWithText (written.substring (0, written.length() / 2)));
    const auto foreign = folder.getChildFile ("foreign.state");
    ASSERT_TRUE (foreign.replaceWithText ("<?xml version=\"1.0\"?>\r\n<OTHER/>\r\n"));
    // The paths are a missing file, half of a whole state file, a document with another root, a
    // folder, a bare name (even the saved file's own name) and an empty path.
    const juce::String failures[] = { folder.getChildFile ("missing.state").getFullPathName(),
                                      cutOff.getFullPathName(), foreign.getFullPathName(),
                                      folder.getFullPathName(), "whole.state", "" };
    for (const auto& path : failures)
    {
        // The parameter stays at currentValue throughout, so any load that wrongly succeeded would
        // show in the next line.
        EXPECT_FALSE (processor->loadStateFromFile (path)) << path;
        EXPECT_EQ (parameters().getParameter (knob), currentValue) << path;
    }

    EXPECT_TRUE (processor->loadStateFromFile (file.getFullPathName()));
    EXPECT_EQ (parameters().getParameter (knob), savedValue);

    // A relative path never writes into the working folder.
    processor->saveStateToFile ("relative.state");
    // Only the working folder is checked; the test does not look at where, if anywhere, the
    // relative save went.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative.state").exists());

    // Removes the folder and every file the test wrote into it.
    folder.deleteRecursively();
}

// A host loads a state (here the one playing) between two blocks while a chord rings through the
// default chain, its reverb on. The notes are released, as they must be, but the amp chain and the
// effects are not cut mid-tail: around the load no step from one sample to the next is larger than
// the chord's own steps there, and the reverb's tail goes on as it does after the same notes let go.
TEST (StateLoad, AStateLoadedWhileAChordRingsLetsTheTailsRun)
{
    // Block 94 of 256 samples starts at sample 24064, about half a second in at 48 kHz; 300 blocks
    // make 76800 samples.
    constexpr int blockSize = 256, loadBlock = 94, numBlocks = 300;
    using Channels = std::array<std::vector<float>, 2>;
    enum class At { nothing, load, noteOffs };
    // Each render uses a fresh processor and the same chord from block 0. At block 94 it does
    // nothing, loads the state, or releases the notes, so the three outputs differ only from there
    // on.
    const auto render = [] (At what) {
        auto processor = GrwHeadless::createProcessor (48000.0, blockSize);
        juce::MemoryBlock state;
        // The state is taken from the fresh processor before anything plays, so the load puts back
        // the settings already in use.
        processor->getStateInformation (state);
        Channels out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            for (const int note : { 40, 47, 52, 56 })
            {
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
                if (block == loadBlock && what == At::noteOffs)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
            if (block == loadBlock && what == At::load)
            {
                // The load happens between two processBlock calls, as a host would do it.
                processor->setStateInformation (state.getData(), (int) state.getSize());
                EXPECT_TRUE (GrwHeadless::waitUntilLoaded (*processor));
            }
            // Every block starts from silence, so all that is kept is what processBlock writes.
            buffer.clear();
            processor->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
        }
        return out;
    };
    const auto largestStep = [] (const Channels& x, size_t from, size_t to) {
        float step = 0.0f;
        for (const auto& channel : x)
            for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
                step = std::max (step, std::abs (channel[i] - channel[i - 1]));
        return step;
    };
    const auto rms = [] (const Channels& x, size_t from, size_t to) {
        double sum = 0.0;
        for (const auto& channel : x)
            for (size_t i = from; i < to; ++i)
                sum += (double) channel[i] * channel[i];
        // Averages the squares over both channels' samples, hence the factor of two in the
        // divisor.
        return (float) std::sqrt (sum / (2.0 * (double) (to - from)));
    };

    const auto played = render (At::nothing), loaded = render (At::load), released = render (At::noteOffs);
    const size_t loadAt = (size_t) loadBlock * blockSize, b = (size_t) blockSize;
    for (size_t c = 0; c < 2; ++c)
        ASSERT_TRUE (std::equal (played[c].begin(), played[c].begin() + (long) loadAt, loaded[c].begin()));
    // The window is four blocks either side of the load, samples 23040 to 25088.
    const float chordsOwn = largestStep (played, loadAt - 4 * b, loadAt + 4 * b);
    ASSERT_GT (chordsOwn, 0.0f);
    EXPECT_LE (largestStep (loaded, loadAt - 4 * b, loadAt + 4 * b), chordsOwn);
    // The load lets the notes go as note-offs would; what follows is their release through a chain
    // that kept what rang in it (a cleared reverb left a fifth of the level).
    for (size_t k = loadAt; k + 8 * b <= loaded[0].size(); k += 8 * b)
    {
        const float expected = rms (released, k, k + 8 * b);
        // The released tail must still be audible, or a 5% tolerance around a near-zero level
        // would prove nothing.
        ASSERT_GT (expected, 1.0e-4f) << "the tail rings at block " << k / b;
        EXPECT_NEAR (rms (loaded, k, k + 8 * b), expected, 0.05f * expected) << "blocks from " << k / b;
    }
}
