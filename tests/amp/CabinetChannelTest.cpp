/*
 * Tests the amp's cabinet, room and direct-input channels by driving them the way the amp module
 * does: preprocess then process, in blocks of at most 512 frames. Dirac responses from
 * amptest::DiracResponses stand in for the cabinet entries, so entry e lands e frames after its
 * input and each channel's part of the output can be located by position. Each fixture test shares
 * one table and one convolution queue across the channels it builds, and settle must run before
 * any measurement so fade-ins and level ramps are over. Further tests read the queue's loader
 * thread through Linux /proc, check envelope coefficients, and check the format and spectra of the
 * embedded WAV resources.
 */
#include "amp/CfAttRelEnvelope.h"
#include "amp/VKAmpCabinet.h"
#include "amp/ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The volume every channel is built with (knob 5 of the volume map).
constexpr float builtVolume = 0.99999994f;

// The amp module's use of a channel: fill it from the input, then add it into the mix.
template <typename Channel>
std::vector<float> runChannel (Channel& channel, const std::vector<float>& input, std::vector<float>* rightOut = nullptr)
{
    // The same input feeds both sides, so a mono response can be checked on left and right alike.
    // The outputs start at zero because process adds into them rather than overwriting.
    const int n = (int) input.size();
    std::vector<float> inL (input), inR (input), outL ((size_t) n, 0.0f), outR ((size_t) n, 0.0f);
    // A 1000-frame input runs as one block of 512 followed by one of 488.
    for (int pos = 0; pos < n; pos += 512)
    {
        const int count = std::min (512, n - pos);
        const float* in[] = { inL.data() + pos, inR.data() + pos };
        float* out[] = { outL.data() + pos, outR.data() + pos };
        // preprocess must come before process in each block: it takes the input that process then
        // renders into the output.
        channel.preprocess (count, in);
        channel.process (count, out);
    }
    if (rightOut != nullptr)
        *rightOut = outR;
    return outL;
}

std::vector<float> impulseAt (int n, int at, float value = 1.0f)
{
    std::vector<float> x ((size_t) n, 0.0f);
    // `at` must lie inside [0, n); nothing checks it.
    x[(size_t) at] = value;
    return x;
}

// Past the channel's fade-in and level ramp.
template <typename Channel>
void settle (Channel& channel)
{
    channel.setOn (true);
    // 6000 frames run as eleven blocks of 512 and one of 368.
    runChannel (channel, std::vector<float> (6000, 0.0f));
}

// The threads of this process.
std::set<int> threadIdsOfProcess()
{
    std::set<int> ids;
    // Each directory under /proc/self/task is named by a thread id, which makes this Linux-only.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.insert (task.getFileName().getIntValue());
    return ids;
}

// How often a thread of this process has gone to sleep by itself.
long voluntarySwitchesOf (int thread)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/task/" + juce::String (thread) + "/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    // -1 when the status text has no such line, for example when the thread has gone.
    return -1;
}

// Whether a thread of this process waits (asleep) rather than runs or is ready to run.
bool isAsleep (int thread)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (thread) + "/stat").loadFileAsString();
    // The state follows the thread's name in parentheses, which may itself hold spaces.
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('S');
}

// Gives each test the 56 Dirac cabinet entries and the stereo Dirac room, plus a queue that every
// channel built in that test shares.
struct ChannelFixture : testing::Test
{
    amptest::DiracResponses diracs;
    juce::dsp::ConvolutionMessageQueue queue;
};

using CabinetChannels = ChannelFixture;

TEST_F (CabinetChannels, MicrophonePlaysItsEntryAtTheEntrysLevel)
{
    struct Case { int cabinet, microphone; float level; };
    // Each case gives a cabinet, a microphone and the linear level the matching table entry's dB
    // value should produce.
    for (const auto c : { Case { 0, 1, 2.818f }, Case { 5, 0, 1.995f }, Case { 2, 0, 3.162f }, Case { 1, 7, 1.995f } })
    {
        VKMicCab mic (c.cabinet, c.microphone, queue, diracs.table);
        // The entry index is cabinet × 8 + microphone; cabinet 5, microphone 0 gives 40, so its
        // Dirac is delayed 40 frames.
        const int entry = c.cabinet * 8 + c.microphone;
        EXPECT_EQ (mic.getCabinet().getCurrentIndex(), entry);
        EXPECT_NEAR (mic.getCabinetLevel().getTarget(), c.level, 0.001f);

        settle (mic);
        std::vector<float> right;
        const auto left = runChannel (mic, impulseAt (512, 10), &right);
        // The engine normalises the Dirac to 0.125, and this is then scaled by the entry's level
        // and the built channel volume.
        const float expected = 0.125f * c.level * builtVolume;
        // The impulse at 10 arrives at 10 + entry; for cabinet 0, microphone 1 that is sample 11.
        EXPECT_NEAR (left[(size_t) (10 + entry)], expected, 0.002f) << "entry " << entry;
        EXPECT_NEAR (right[(size_t) (10 + entry)], expected, 0.002f) << "a mono response feeds both sides";
        // The sample one frame early must be silent, which pins the delay to exactly `entry`
        // frames.
        EXPECT_NEAR (left[(size_t) (9 + entry)], 0.0f, 1e-5f);
    }
}

// The queue's loader thread sleeps while nothing is queued (it used to wake every 10 ms, three
// threads per instance, editor open or not) and still wakes for a load.
TEST_F (CabinetChannels, LoaderThreadSleepsUntilALoadArrives)
{
    // Taking the snapshot before the queue is built means any id that appears afterwards belongs
    // to the queue's thread, provided nothing else starts a thread in between.
    const auto before = threadIdsOfProcess();
    juce::dsp::ConvolutionMessageQueue ownQueue;
    std::vector<int> started;
    for (int id : threadIdsOfProcess())
        if (before.count (id) == 0)
            started.push_back (id);
    ASSERT_EQ (started.size(), 1u) << "the queue starts its loader thread";

    // Spins until the loader has gone idle for the first time, so the count below starts from its
    // resting state.
    while (! isAsleep (started[0]))
        juce::Thread::yield();
    const long switches = voluntarySwitchesOf (started[0]);
    // A window to count wake-ups in, not a wait for anything: a slower machine only lowers the count.
    juce::Thread::sleep (300);
    // Allows at most 3 voluntary sleeps in 300 ms. A thread that woke every 10 ms would show about
    // 30.
    EXPECT_LE (voluntarySwitchesOf (started[0]) - switches, 3) << "woke with nothing queued";

    // This channel is built on ownQueue, so its response has to come through the thread that was
    // just watched; the impulse at sample 11 shows that the load completed.
    VKMicCab mic (0, 1, ownQueue, diracs.table);
    settle (mic);
    const auto out = runChannel (mic, impulseAt (512, 10));
    EXPECT_NEAR (out[10 + 1], 0.125f * 2.818f * builtVolume, 0.002f);
}

TEST_F (CabinetChannels, SelectionsClampAndReachTheEngineAtItsNextBlock)
{
    // Each case pairs a label with a selection applied to the cabinet and the cabinet and
    // microphone expected after clamping. Cabinet 9 clamps to 6 and microphone -2 to 0, while the
    // other half of the pair keeps its constructed value.
    struct Case { const char* what; std::function<void (AmpCabinet&)> select; int cabinet, microphone; };
    const Case cases[] = {
        { "cabinet 9", [] (AmpCabinet& c) { c.setCabType (9); }, 6, 1 },
        { "microphone -2", [] (AmpCabinet& c) { c.setMicType (-2); }, 0, 0 },
        { "both", [] (AmpCabinet& c) { c.setCabMicType (6, 7); }, 6, 7 },
        { "one then the other", [] (AmpCabinet& c) { c.setCabType (6); c.setMicType (7); }, 6, 7 },
        { "both clamped", [] (AmpCabinet& c) { c.setCabMicType (-1, 99); }, 0, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VKMicCab mic (0, 1, queue, diracs.table);
        settle (mic);
        auto& cabinet = mic.getCabinet();
        auto& convolution = cabinet.getConvolution();
        // The engine's state is recorded before selecting, so the test can show that the selection
        // alone leaves the engine untouched.
        const auto* loaded = convolution.getResponse().data;
        const auto loadedSize = convolution.getEngine().getCurrentIRSize();

        c.select (cabinet);
        // Recomputes the level target from the newly selected entry, which the next check compares
        // with the table's dB value converted to gain.
        mic.updateCabinetLevel();
        const int entry = c.cabinet * 8 + c.microphone;
        EXPECT_EQ (cabinet.getCabType(), c.cabinet);
        EXPECT_EQ (cabinet.getMicType(), c.microphone);
        EXPECT_EQ (cabinet.getCurrentIndex(), entry);
        EXPECT_FLOAT_EQ (mic.getCabinetLevel().getTarget(), vkDbToGain (diracs.table[(size_t) entry].levelDb));
        EXPECT_EQ (convolution.getResponse().data, loaded) << "the parameter side never touches the engine";
        EXPECT_EQ (convolution.getEngine().getCurrentIRSize(), loadedSize) << "the parameter side never touches the engine";

        // The audio side asks for the new response; the engine builds it in the background and
        // cross-fades to it (a response that never comes ends the test at its time limit).
        while (convolution.getEngine().getCurrentIRSize() != entry + 1)
        {
            // Each silent block lets the audio side post its request and pick up the finished
            // response. The loop ends when the IR size reaches entry + 1, because a Dirac delayed
            // by e frames is e + 1 frames long.
            runChannel (mic, std::vector<float> (512, 0.0f));
            juce::Thread::sleep (1);
        }
        EXPECT_EQ (convolution.getResponse().data, diracs.table[(size_t) entry].data);
        // 4096 silent frames let the cross-fade to the new response finish before the impulse is
        // measured.
        runChannel (mic, std::vector<float> (4096, 0.0f));
        const auto out = runChannel (mic, impulseAt (512, 0));
        // The impulse is at 0 this time, so the response's peak sits at sample `entry`.
        EXPECT_NEAR (out[(size_t) entry], 0.125f * mic.getCabinetLevel().getTarget() * builtVolume, 0.002f);

        // Choosing the loaded entry again asks for nothing: a request put on the engine behind the
        // cabinet's back is still the one the next block takes.
        const auto& other = diracs.table[(size_t) (entry == 0 ? 1 : 0)];
        convolution.requestResponse (&other);
        // Reselecting the current pair must not queue its own request, because that would replace
        // `other` at the next block.
        cabinet.setCabMicType (c.cabinet, c.microphone);
        runChannel (mic, std::vector<float> (512, 0.0f));
        EXPECT_EQ (convolution.getResponse().data, other.data) << "choosing the loaded entry again reloads nothing";
    }
}

TEST_F (CabinetChannels, PanningHardLeftSilencesAndStopsTheRightSide)
{
    VKMicCab mic (0, 0, queue, diracs.table);
    // Metering is switched on so that getLevel reports values; channel 3 is read as the right
    // meter.
    mic.metering = true;
    settle (mic);
    mic.setPan (-100.0f);
    // 3000 frames of steady input carry the pan ramp to its end while the right meter is still
    // being updated.
    runChannel (mic, std::vector<float> (3000, 0.5f)); // past the pan ramp
    const float rightBefore = mic.getLevel (3);
    EXPECT_GT (rightBefore, -70.0f) << "metered while the pan ramped";

    std::vector<float> right;
    const auto left = runChannel (mic, std::vector<float> (2000, 0.1f), &right);
    EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);
    EXPECT_EQ (*std::min_element (right.begin(), right.end()), 0.0f);
    // Entry 0 has no delay, so a constant input comes out as 0.1 × 0.125 × the entry's level × the
    // volume; hard left keeps the left side at full gain.
    EXPECT_NEAR (left.back(), 0.1f * 0.125f * 2.818f * builtVolume, 0.001f);
    // The right meter reads exactly its earlier value, so it is not updated while that side is
    // silent.
    EXPECT_EQ (mic.getLevel (3), rightBefore) << "the right meter no longer runs";
}

TEST_F (CabinetChannels, InvertingFadesThroughSilenceToTheOppositePolarity)
{
    VKMicCab mic (0, 0, queue, diracs.table);
    settle (mic);
    // 4410 frames are 0.1 s at 44.1 kHz, the length of the polarity ramp, and the extra 1000
    // frames give room to measure after it.
    const std::vector<float> steady (4410 + 1000, 0.2f);
    const float level = 0.2f * 0.125f * 2.818f * builtVolume;
    // A short run confirms the steady positive level before the polarity is inverted.
    EXPECT_NEAR (runChannel (mic, std::vector<float> (100, 0.2f)).back(), level, 0.001f);

    mic.setInverted (true);
    const auto out = runChannel (mic, steady);
    EXPECT_NEAR (out[0], level, 0.001f);
    // At frame 2205 the gain crosses zero on its way from +level to -level.
    EXPECT_NEAR (out[2205], 0.0f, 0.001f) << "halfway through the 0.1 s ramp";
    EXPECT_NEAR (out[4410 + 500], -level, 0.001f);
}

TEST_F (CabinetChannels, RoomFeedsBothSidesThroughItsResponse)
{
    // The room response is a stereo Dirac delayed by DiracResponses::roomDelay (60) frames.
    VKRoomEffect roomChannel (queue, diracs.room);
    settle (roomChannel);
    std::vector<float> right;
    const auto left = runChannel (roomChannel, impulseAt (512, 5), &right);
    // The impulse at 5 lands at 65 on both sides, scaled by the engine's 0.125 and the volume.
    EXPECT_NEAR (left[5 + amptest::DiracResponses::roomDelay], 0.125f * builtVolume, 0.001f);
    EXPECT_NEAR (right[5 + amptest::DiracResponses::roomDelay], 0.125f * builtVolume, 0.001f);
}

TEST (DirectInput, DelayFollowsTheEngineRate)
{
    // 5 ms gives 220 samples at 44.1 kHz (220.5 truncated) and 240 samples at 48 kHz.
    struct Case { float rate; int fiveMs; };
    for (const auto c : { Case { 44100.0f, 220 }, Case { 48000.0f, 240 } })
    {
        VKDI di;
        di.setSampleRate (c.rate);
        // After a rate change the delay is one sample until a time is set, and setting 0 ms then
        // gives zero.
        EXPECT_EQ (di.getDelayLine().getDelaySamples(), 1) << "a new rate never gives a delay below one sample";
        di.setDelayMs (0.0f);
        EXPECT_EQ (di.getDelayLine().getDelaySamples(), 0);

        di.setDelayMs (5.0f);
        EXPECT_EQ (di.getDelayLine().getDelaySamples(), c.fiveMs);
        settle (di);
        const auto out = runChannel (di, impulseAt (1024, 0));
        // The direct path has no convolution, so the impulse arrives at full volume with no 0.125
        // factor.
        EXPECT_FLOAT_EQ (out[(size_t) c.fiveMs], builtVolume);
        EXPECT_EQ (out[(size_t) c.fiveMs - 1], 0.0f);

        di.setInverted (true);
        // Runs long enough for the polarity ramp to finish before the inverted impulse is
        // measured.
        runChannel (di, std::vector<float> (6000, 0.0f));
        EXPECT_FLOAT_EQ (runChannel (di, impulseAt (1024, 0))[(size_t) c.fiveMs], -builtVolume);
    }
}

TEST (CfAttRelEnvelope, StretchesItsTimesBeforeTheyBecomeCoefficients)
{
    CfAttRelEnvelope e;
    e.setAttack (10.0);
    e.setRelease (10.0);
    // setAttack stretches its time by 4 (10 → 40) and setRelease by 2.5 (10 → 25). Each
    // coefficient is then 1 − exp(−2200 / (tc × rate)); for the attack at the default 44.1 kHz
    // that is 1 − exp(−2200/1764000) ≈ 0.0012464.
    EXPECT_DOUBLE_EQ (e.attack.getTc(), 40.0);
    EXPECT_NEAR (e.attack.getCoeff(), 0.0012464, 1e-7);
    EXPECT_DOUBLE_EQ (e.release.getTc(), 25.0);
    EXPECT_NEAR (e.release.getCoeff(), 1.0 - std::exp (-2200.0 / (25.0 * 44100.0)), 1e-12);

    // A new rate recomputes the coefficients from the stored, already stretched time constants.
    e.setSampleRate (48000.0);
    EXPECT_NEAR (e.attack.getCoeff(), 1.0 - std::exp (-2200.0 / (40.0 * 48000.0)), 1e-12);
}

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> readerFor (const ImpulseResponse& r)
{
    juce::WavAudioFormat wav;
    // The memory stream does not copy or own the bytes; the reader takes ownership of the stream,
    // and a null pointer comes back when the bytes are not a readable WAV.
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (r.data, (size_t) r.size, false), true));
}

TEST (EmbeddedResponses, AreTheFilesTheResourceTableDescribes)
{
    const auto& table = CabinetResponses::cabinetTable();
    // 56 entries are 7 cabinets × 8 microphones, indexed c × 8 + m.
    ASSERT_EQ (table.size(), 56u);
    for (int c = 0; c < 7; ++c)
        for (int m = 0; m < 8; ++m)
        {
            const auto& r = table[(size_t) (c * 8 + m)];
            const bool longer = c == 2 && m == 4;
            // Most entries share one byte size, and the listed cabinet/microphone pairs have their
            // own sizes.
            const int size = longer ? 13726 : (c == 5 && m == 1) ? 12638 : (c == 6 || (c == 0 && m == 4) || (c == 4 && m == 2)) ? 11732 : 11744;
            EXPECT_EQ (r.size, size) << c << "/" << m;
            auto reader = readerFor (r);
            ASSERT_NE (reader, nullptr) << c << "/" << m;
            EXPECT_EQ (reader->numChannels, 1u);
            EXPECT_EQ (reader->sampleRate, 44100.0);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            // Each entry is 2205 frames long, except cabinet 2, microphone 4, which has 2866.
            EXPECT_EQ (reader->lengthInSamples, longer ? 2866 : 2205);
        }

    const auto& room = CabinetResponses::room();
    EXPECT_EQ (room.size, 137428);
    auto reader = readerFor (room);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, 22050);
}

// Power spectrum (8192 bins at 44.1 kHz) of an embedded response's first channel.
std::vector<double> cabinetSpectrum (const ImpulseResponse& r)
{
    // Order 13 gives an 8192-point FFT. The buffer is twice that size because
    // performFrequencyOnlyForwardTransform works in place over 2 × size floats; the first 8192
    // samples are copied in and the rest stays zero as padding.
    constexpr int order = 13, size = 1 << order;
    auto reader = readerFor (r);
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    std::vector<float> data (2 * size, 0.0f);
    std::copy (b.getReadPointer (0), b.getReadPointer (0) + std::min (size, b.getNumSamples()), data.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    // Only bins below Nyquist are kept (4096 of them), each squared from magnitude to power.
    std::vector<double> p (size / 2);
    for (int k = 0; k < size / 2; ++k)
        p[(size_t) k] = (double) data[(size_t) k] * data[(size_t) k];
    return p;
}

double bandEnergy (const std::vector<double>& p, double fromHz, double toHz)
{
    double e = 0.0;
    for (size_t k = 0; k < p.size(); ++k)
    {
        // Bin k is centred at k × 44100 / 8192 ≈ 5.38 Hz × k, so bin 93 is about 500.7 Hz.
        const double f = (double) k * 44100.0 / 8192.0;
        if (f >= fromHz && f < toHz)
            e += p[k];
    }
    return e;
}

TEST (EmbeddedResponses, SoundLikeDistinctMikedCabinets)
{
    const auto& table = CabinetResponses::cabinetTable();
    std::vector<std::vector<double>> spectraDb;
    for (size_t e = 0; e < table.size(); ++e)
    {
        const auto p = cabinetSpectrum (table[e]);
        // Energy between 500 Hz and 2 kHz serves as the reference that the other bands and all dB
        // curves are measured against.
        const double body = bandEnergy (p, 500.0, 2000.0);
        // Band-limited like a guitar speaker: little below 40 Hz, little above 8 kHz.
        EXPECT_LT (10.0 * std::log10 (bandEnergy (p, 8000.0, 22050.0) / body), -20.0) << "entry " << e;
        EXPECT_LT (10.0 * std::log10 (bandEnergy (p, 0.0, 40.0) / body), -25.0) << "entry " << e;
        std::vector<double> db;
        for (double v : p)
            db.push_back (10.0 * std::log10 (v + 1e-20) - 10.0 * std::log10 (body));
        spectraDb.push_back (std::move (db));
    }

    // Every cabinet and microphone pairing has its own curve somewhere in the guitar's range.
    const auto bin = [] (double hz) { return (size_t) (hz * 8192.0 / 44100.0); };
    for (size_t a = 0; a < spectraDb.size(); ++a)
        for (size_t b = a + 1; b < spectraDb.size(); ++b)
        {
            double largest = 0.0;
            for (size_t k = bin (70.0); k < bin (6000.0); ++k)
                largest = std::max (largest, std::abs (spectraDb[a][k] - spectraDb[b][k]));
            // Each of the 1540 pairs (56 × 55 / 2) must differ by more than 1.5 dB in at least one
            // bin between 70 Hz and 6 kHz.
            EXPECT_GT (largest, 1.5) << "entries " << a << " and " << b;
        }
}
} // namespace
