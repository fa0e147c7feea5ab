/*
 * Tests for the reverb unit: its four embedded impulse responses and their decoded format,
 * room-size reshaping and shelving filters on a response, send and volume gains, pre-delay and the
 * fade-out when it is switched off, and how it swaps between its two convolution engines. Most
 * tests drive the reverb through `process` in stereo chunks of 512 frames and compare the left
 * output sample by sample. The helpers build an impulse response capture, find an onset, and write
 * a temporary WAV file to load as a user response. Several tests rely on a response being decoded
 * once and shared, and only copied when it is reshaped.
 */
#include "effects/VKReverbV1.h"

#include <BinaryDataWave.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// n frames of the reverb's output for an impulse at frame 0 (stereo), chunks of 512.
std::vector<float> impulseResponse (VKReverbV1& reverb, int frames)
{
    // Only the left output is kept; `frames` is rounded up to whole chunks, so 8192 gives 16
    // chunks and 8192 samples, while 4100 would give 4608.
    std::vector<float> out;
    std::vector<float> l (512), r (512), ol (512), or_ (512);
    for (int done = 0; done < frames; done += 512)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        // The unit impulse goes into both channels at frame 0 of the first chunk only; every later
        // chunk is silence, so the rest of the output is the tail.
        if (done == 0)
            l[0] = r[0] = 1.0f;
        const float* in[2] = { l.data(), r.data() };
        float* o[2] = { ol.data(), or_.data() };
        reverb.process (in, o, 2, 512);
        out.insert (out.end(), ol.begin(), ol.end());
    }
    return out;
}

// Returns the index of the first sample whose magnitude exceeds `threshold`, or -1 when none does;
// used to measure where a response starts.
int firstSampleAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

// Writes a 24-bit, 44.1 kHz file of a decaying signal whose sign follows `(i * 7919 + c) % 13`, so
// channels differ and the data is not constant; any earlier file of that name is deleted first.
juce::File writeWav (const juce::String& name, int channels, int frames)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.5f * std::exp (-0.0005f * (float) i) * ((i * 7919 + c) % 13 < 6 ? 1.0f : -1.0f));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                      (unsigned int) channels, 24, {}, 0));
    // The writer owns the output stream and is destroyed as the function returns, which closes the
    // stream, so the file is complete before the caller loads it.
    w->writeFromAudioSampleBuffer (b, 0, frames);
    return file;
}
} // namespace

TEST (ReverbImpulses, EmbeddedHallsHaveTheirFormat)
{
    struct Case { int type, bytes, frames; };
    // Each row pairs an impulse type with the embedded data's byte size and the decoded frame
    // count expected for it.
    const Case cases[] = { { 0, 256500, 41895 }, { 1, 428490, 70560 }, { 2, 529282, 88201 }, { 3, 1117342, 185220 } };
    const int sizes[] = { BinaryDataWave::temp_binary_data_4Size, BinaryDataWave::temp_binary_data_6Size,
                          BinaryDataWave::temp_binary_data_0Size, BinaryDataWave::temp_binary_data_2Size };
    VKReverbV1 reverb;
    for (const auto& c : cases)
    {
        EXPECT_EQ (sizes[c.type], c.bytes);
        auto* ir = reverb.getImpulseResponse (c.type);
        ASSERT_NE (ir, nullptr);
        EXPECT_EQ (ir->getNumFrames(), c.frames);
        EXPECT_EQ (ir->decoded.getNumChannels(), 2);
        EXPECT_EQ (ir->sampleRate, 44100.0f);
        // Stereo-decorrelated, decaying: the channels differ, the last tenth is far below the first.
        const auto& d = ir->decoded;
        // The decoded buffer keeps `maxPreDelaySamples` frames ahead of the response, so reads
        // start there rather than at frame 0.
        const int start = ir->maxPreDelaySamples, n = c.frames;
        double diff = 0.0, head = 0.0, tail = 0.0;
        for (int i = 0; i < n; ++i)
        {
            diff += std::abs (d.getSample (0, start + i) - d.getSample (1, start + i));
            (i < n / 10 ? head : tail) += i < n / 10 || i >= n * 9 / 10 ? std::abs (d.getSample (0, start + i)) : 0.0;
        }
        EXPECT_GT (diff, 1.0);
        // The last tenth must sum to under 5 % of the first tenth, which holds only for a decaying
        // response.
        EXPECT_LT (tail, head * 0.05);
    }
}

// The embedded responses are decoded once while any reverb holds them: a second reverb refers to
// the same frames, and reshaping one reverb's response leaves them as they were.
TEST (ReverbImpulses, EmbeddedResponsesAreDecodedOncePerProcess)
{
    VKReverbV1 first, second;
    for (int type = 0; type < 4; ++type)
    {
        auto* a = first.getImpulseResponse (type);
        auto* b = second.getImpulseResponse (type);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        ASSERT_FALSE (a->isEmpty());
        // Equal read pointers show both reverbs refer to the very same decoded frames rather than
        // to copies.
        EXPECT_EQ (a->decoded.getReadPointer (0), b->decoded.getReadPointer (0)) << type;
        EXPECT_EQ (a->decoded.getReadPointer (1), b->decoded.getReadPointer (1)) << type;

        const int at = a->maxPreDelaySamples + 100;
        const float before = b->decoded.getSample (0, at);
        a->setRoomSize (60);
        juce::AudioBuffer<float> view;
        a->getProcessedAudioBuffer (view, 0);
        // After `setRoomSize`, the processed view must point at a buffer other than the shared
        // decoded one, and the check below confirms the shared frames were left unchanged.
        EXPECT_NE (view.getReadPointer (0), b->decoded.getReadPointer (0)) << "a resized response has frames of its own";
        EXPECT_EQ (b->decoded.getSample (0, at), before) << type;
    }
}

TEST (ReverbImpulses, RoomSizeShelvesAndView)
{
    // The third argument is the leading margin, so every read below adds 96000 to the frame index.
    VKIRData ir (BinaryDataWave::temp_binary_data_4, BinaryDataWave::temp_binary_data_4Size, 96000);
    ASSERT_EQ (ir.getNumFrames(), 41895);
    const auto gainAt = [&] (int frame) {
        const float src = ir.decoded.getSample (0, 96000 + frame);
        // The gain is the ratio of reshaped to decoded sample; near-zero source samples give NAN,
        // so the lookups below search for frames with a usable source.
        return std::abs (src) > 1e-6f ? ir.sized.getSample (0, 96000 + frame) / src : NAN;
    };
    const auto someFrameFrom = [&] (int from) {
        for (int k = from; k < 41895; ++k)
            if (std::abs (ir.decoded.getSample (0, 96000 + k)) > 1e-6f)
                return k;
        return -1;
    };
    const auto someFrameBefore = [&] (int to) {
        for (int k = to - 1; k >= 0; --k)
            if (std::abs (ir.decoded.getSample (0, 96000 + k)) > 1e-6f)
                return k;
        return -1;
    };
    // A small room: the frames from N on drop by 24 dB, those before rise a little above 1.
    struct Small { int size, n; };
    // For each room size, N is the frame where the 24 dB drop starts; 0.0630957 is the linear gain
    // of -24 dB, and frames just before N stay between 1 and 1.07.
    for (const Small k : { Small { 50, 28628 }, Small { 1, 2625 }, Small { 74, 41364 } })
    {
        ir.setRoomSize (k.size);
        const int after = someFrameFrom (k.n), before = someFrameBefore (k.n);
        ASSERT_GE (after, 0) << k.size;
        EXPECT_NEAR (gainAt (after), 0.0630957f, 1e-5f) << k.size;
        EXPECT_GT (gainAt (before), 1.0f) << k.size;
        EXPECT_LT (gainAt (before), 1.07f) << k.size; // summed in single precision
    }
    ir.setRoomSize (150);
    const int late = someFrameFrom (20000);
    // At size 150 the gain rises linearly with position: at frame 20000 it is about 1 + 3.981 *
    // 20000 / 41894, roughly 2.90, and at the last frame about 4.98.
    EXPECT_NEAR (gainAt (late), 1.0f + 3.981072f * (float) late / 41894.0f, 0.01f);

    BiquadFilter ls (2), hs (2);
    ls.prepare (RBJLowShelf, 44100.0f, 160.0f, 0.5f, 6.0f);
    hs.prepare (RBJHighShelf, 44100.0f, 5000.0f, 0.5f, -6.0f);
    ir.setFilterStatus (&ls, true, &hs, false);
    ir.setFilterStatus (&ls, true, &hs, true);
    // With both shelves on, `lastShelf` is expected to read 3; after `setFilterCoeff` with a true
    // last argument it is expected to read 2.
    EXPECT_EQ (ir.lastShelf, 3);
    ir.setFilterCoeff (&ls, &hs, true);
    EXPECT_EQ (ir.lastShelf, 2);
    juce::AudioBuffer<float> view;
    ir.getProcessedAudioBuffer (view, 96000);
    // The view is taken at offset 96000 and must point straight into the bass-shelved buffer, so
    // no copy is made.
    EXPECT_EQ (view.getReadPointer (0), ir.bassShelved.getReadPointer (0, 96000));
    ir.setFilterStatus (&ls, false, &hs, false);
    ir.getProcessedAudioBuffer (view, 0);
    // With both shelves off, the view covers the margin plus every frame and points at the start
    // of the sized buffer.
    EXPECT_EQ (view.getNumSamples(), 96000 + 41895);
    EXPECT_EQ (view.getReadPointer (0), ir.sized.getReadPointer (0));
}

TEST (Reverb, GainsPreDelayAndFadeOut)
{
    VKReverbV1 reverb;
    reverb.setSendLevel (-12.0f);
    // The expected input gains are read from the atomic; changing the type to 0 is expected to
    // change the gain for the same send level.
    EXPECT_NEAR (reverb.inputGain.load(), 0.8913f, 1e-3f);
    reverb.setIRType (0);
    EXPECT_NEAR (reverb.inputGain.load(), 0.5012f, 1e-3f);
    reverb.setSendLevel (-60.0f);
    reverb.setVolumeGain (-40.0f);
    // A -60 dB send together with -40 dB volume is expected to give a gain of exactly zero rather
    // than a tiny value.
    EXPECT_EQ (reverb.inputGain.load(), 0.0f);
    reverb.setVolumeGain (0.0f);
    reverb.setSendLocked (true);
    reverb.setSendLevel (0.0f);
    // With the send locked, setting 0 dB still leaves a gain of about 0.002, so a locked send does
    // not follow the new level.
    EXPECT_NEAR (reverb.inputGain.load(), 1.9952623f * 0.001f, 1e-6f);
    reverb.setSendLocked (false);
    reverb.setSendLevel (0.0f);

    // Pre-delay: 100 ms of silence before the response at 44.1 kHz.
    reverb.setEnabled (true);
    auto out = impulseResponse (reverb, 8192);
    const int direct = firstSampleAbove (out, 1e-4f);
    reverb.setPreDelay (100);
    out = impulseResponse (reverb, 12288);
    // 100 ms at 44.1 kHz is 4410 frames, so the onset must move by exactly that many frames.
    EXPECT_EQ (firstSampleAbove (out, 1e-4f), direct + 4410);

    // Switched off, the tail fades over 4410 frames and is then exactly silent.
    std::vector<float> noise (512), ol (512), or_ (512);
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
            noise[(size_t) i] = ((block * 512 + i) % 10007 * 7919 % 101 - 50) / 100.0f;
        const float* in[2] = { noise.data(), noise.data() };
        float* o[2] = { ol.data(), or_.data() };
        reverb.process (in, o, 2, 512);
    }
    reverb.setEnabled (false);
    EXPECT_TRUE (reverb.isFadingOut());
    float early = 0.0f, late = 0.0f;
    // Nine chunks are 4608 frames, past the 4410-frame fade; frames from 4410 on must be exactly
    // zero, while the first chunk must still sound.
    for (int block = 0; block < 9; ++block)
    {
        const float* in[2] = { noise.data(), noise.data() };
        float* o[2] = { ol.data(), or_.data() };
        reverb.process (in, o, 2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const int frame = block * 512 + i;
            if (frame < 512)
                early = std::max (early, std::abs (ol[(size_t) i]));
            if (frame >= 4410)
                late = std::max (late, std::abs (ol[(size_t) i]));
        }
    }
    EXPECT_GT (early, 0.0f);
    EXPECT_EQ (late, 0.0f);
    EXPECT_FALSE (reverb.isFadingOut());
}

// A change of type, size or shelves goes into the idle engine, which plays from the next chunk,
// while the audio thread keeps convolving without a silent chunk.
TEST (Reverb, ReshapingSwitchesEnginesWithoutAGap)
{
    VKReverbV1 reverb;
    reverb.setEnabled (true);
    reverb.setSendLevel (0.0f);
    const int before = reverb.getActiveEngine();
    reverb.setIRType (3);
    // A new type loads into the idle engine, which becomes active; going back to type 0 is
    // expected to make the first engine active again.
    EXPECT_NE (reverb.getActiveEngine(), before);
    // The sizes bound the engines' response lengths against the frame counts of types 3 (185220)
    // and 0 (41895).
    EXPECT_GT (reverb.getEngineIRSize (reverb.getActiveEngine()), 185000);
    reverb.setIRType (0);
    EXPECT_EQ (reverb.getActiveEngine(), before);
    EXPECT_LT (reverb.getEngineIRSize (reverb.getActiveEngine()), 42000);

    std::atomic<bool> done { false };
    // Changes arrive from a second thread while the loop below processes audio, so engine swaps
    // happen during playback.
    std::thread knobs ([&] {
        for (int i = 0; i < 12; ++i)
        {
            reverb.setIRType (i % 4);
            reverb.setReverbSize (60 + 10 * i);
            reverb.setBassEnabled (i % 2 == 0);
            reverb.setBassGain ((float) (i % 5));
        }
        done = true;
    });
    std::vector<float> l (512), r (512), ol (512), or_ (512);
    int silentChunks = 0, chunks = 0;
    // The loop runs until the changes finish and at least four chunks have passed; the first five
    // chunks are not counted, which leaves the response time to reach the output.
    for (; ! done.load() || chunks < 4; ++chunks)
    {
        for (int i = 0; i < 512; ++i)
            l[(size_t) i] = r[(size_t) i] = ((chunks * 512 + i) % 10007 * 7919 % 101 - 50) / 100.0f;
        const float* in[2] = { l.data(), r.data() };
        float* o[2] = { ol.data(), or_.data() };
        reverb.process (in, o, 2, 512);
        float peak = 0.0f;
        for (float x : ol)
            peak = std::max (peak, std::abs (x));
        silentChunks += chunks > 4 && peak < 1e-4f ? 1 : 0;
    }
    knobs.join();
    EXPECT_EQ (silentChunks, 0);
}

// Building an engine is most of an instance's start: a load that would make the response the
// active engine already runs (the same rate, type and shaping) keeps it, and it sounds exactly as
// a newly built engine would, its tail dropped; anything that changes the response builds anew,
// however small the change: a value saved with a song must come back sounding as it was heard.
TEST (Reverb, AnUnchangedResponseKeepsItsEngine)
{
    VKReverbV1 reverb;
    reverb.setEnabled (true);
    reverb.setSendLevel (0.0f);
    const auto wave = [] (int frames) { return writeWav ("grw-reverb-keep-" + juce::String (frames) + ".wav", 2, frames); };
    const auto first = wave (3000), second = wave (5000);
    struct Step { const char* what; std::function<void()> act; bool rebuilds; };
    const Step steps[] = {
        { "the same rate again", [&] { reverb.setSampleRate (44100.0f); }, false },
        { "a state that changed nothing", [&] { reverb.refreshCurrentImpulseResponse(); }, false },
        { "another rate", [&] { reverb.setSampleRate (48000.0f); }, true },
        { "that rate again", [&] { reverb.prepareToPlay (48000.0f, 512); reverb.setSampleRate (48000.0f); }, false },
        { "another size", [&] { reverb.setReverbSize (80); }, true },
        { "the bass shelf on", [&] { reverb.setBassEnabled (true); }, true },
        { "a bass gain", [&] { reverb.setBassGain (3.0f); }, true },
        { "a bass move under a thousandth of a decibel", [&] { reverb.setBassGain (3.0005f); }, true },
        { "the treble shelf on", [&] { reverb.setTrebleEnabled (true); }, true },
        { "a treble gain", [&] { reverb.setTrebleGain (-4.0f); }, true },
        { "a treble move under a thousandth of a decibel", [&] { reverb.setTrebleGain (-4.0009f); }, true },
        { "a user response", [&] { reverb.setUserImpulseResponse (first.getFullPathName()); reverb.setIRType (VKReverbV1::userType); }, true },
        { "another user file", [&] { reverb.setUserImpulseResponse (second.getFullPathName()); reverb.refreshCurrentImpulseResponse(); }, true },
        { "the same user file", [&] { reverb.setUserImpulseResponse (second.getFullPathName()); reverb.refreshCurrentImpulseResponse(); }, false },
    };
    for (const auto& step : steps)
    {
        const int before = reverb.getActiveEngine();
        step.act();
        // A step must swap the active engine exactly when it changes the response; keeping the
        // same rate, file or state must leave the engine in place.
        EXPECT_EQ (reverb.getActiveEngine() != before, step.rebuilds) << step.what;
    }

    // A kept engine keeps what rings in it (a load never cuts a tail); started over, it sounds as
    // one built for the state from scratch.
    VKReverbV1 kept, fresh;
    for (auto* r : { &kept, &fresh })
    {
        r->setEnabled (true);
        r->setSendLevel (0.0f);
        r->setSampleRate (48000.0f);
    }
    const auto fromScratch = impulseResponse (fresh, 8192);
    // 4096 frames are played first so that a tail is ringing when the state is reloaded.
    impulseResponse (kept, 4096);
    kept.refreshCurrentImpulseResponse();
    EXPECT_NE (impulseResponse (kept, 8192), fromScratch) << "the tail before the load rings on";
    // Resetting the engines drops the tail, after which the output must equal the freshly built
    // reverb's output sample for sample.
    kept.resetEngines();
    EXPECT_EQ (impulseResponse (kept, 8192), fromScratch);
    first.deleteFile();
    second.deleteFile();
}

TEST (Reverb, UserImpulseResponseIsCheckedAndCapped)
{
    VKReverbV1 reverb;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto junk = folder.getChildFile ("grw-not-a-wave.wav");
    junk.replaceWithText ("this is not audio");
    // The five paths are empty, a folder, a text file, a missing file and a relative path; each is
    // expected to add no response while `thirdIRPath` still records the path.
    for (const juce::String& path : { juce::String(), folder.getFullPathName(), junk.getFullPathName(),
                                      folder.getChildFile ("grw-missing.wav").getFullPathName(), juce::String ("relative.wav") })
    {
        reverb.setUserImpulseResponse (path);
        EXPECT_EQ (reverb.getNumImpulseResponses(), 4) << path;
        EXPECT_EQ (reverb.thirdIRPath, path);
    }
    junk.deleteFile();

    const auto mono = writeWav ("grw-user-ir.wav", 1, 100000);
    reverb.setUserImpulseResponse (mono.getFullPathName());
    ASSERT_EQ (reverb.getNumImpulseResponses(), 5);
    auto* ir = reverb.getImpulseResponse (4);
    // A file of 100000 frames is cut to `maxUserFrames`, and its single channel appears in both
    // decoded channels.
    EXPECT_EQ (ir->getNumFrames(), VKReverbV1::maxUserFrames);
    EXPECT_EQ (ir->decoded.getSample (0, 96000 + 10), ir->decoded.getSample (1, 96000 + 10));
    reverb.setIRType (4);
    EXPECT_NEAR (reverb.inputGain.load(), reverb.getGainTarget(), 1e-9f);
    // The engine is expected to hold no more than 96000 frames for this response.
    EXPECT_LT (reverb.getEngineIRSize (reverb.getActiveEngine()), 96001);
    mono.deleteFile();
}

// Engines built from the same response share its spectra (every instance loads the same embedded
// responses); a response that differs in one sample gets its own, so each engine sounds its own
// response while the others are held.
TEST (Reverb, EnginesShareSpectraOnlyForTheSameResponse)
{
    juce::AudioBuffer<float> response (1, 3000);
    // A fixed seed makes the noise the same on every run; it decays with a time constant of 600
    // frames over 3000 frames.
    juce::Random random (11);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-(float) i / 600.0f));
    auto changed = response;
    // The second response differs from the first only at frame 1500, by 0.25.
    changed.setSample (0, 1500, changed.getSample (0, 1500) + 0.25f);

    struct Engine
    {
        explicit Engine (const juce::AudioBuffer<float>& ir)
        {
            // Normalisation and trimming are off, so the output for a unit impulse should
            // reproduce the response samples unchanged.
            convolution.loadImpulseResponse (juce::AudioBuffer<float> (ir), 48000.0, juce::dsp::Convolution::Stereo::no,
                                             juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            convolution.prepare ({ 48000.0, 512, 1 });
        }
        std::vector<float> impulse()
        {
            std::vector<float> x (4096, 0.0f);
            x[0] = 1.0f;
            // The 4096-sample impulse is processed in place in eight blocks of 512.
            for (size_t pos = 0; pos < x.size(); pos += 512)
            {
                float* ch[] = { x.data() + pos };
                juce::dsp::AudioBlock<float> block (ch, 1, 512);
                convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
            return x;
        }
        juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { 1024 } };
    };

    Engine first (response), other (changed), same (response);
    const auto a = first.impulse(), b = other.impulse(), c = same.impulse();
    // Engines loaded with identical responses must produce identical output, and each output must
    // match its own response to within 1e-5 over all 3000 samples.
    EXPECT_EQ (a, c);
    for (const auto& [out, ir] : { std::pair { &a, &response }, std::pair { &b, &changed } })
        for (int i = 0; i < ir->getNumSamples(); ++i)
            ASSERT_NEAR ((*out)[(size_t) i], ir->getSample (0, i), 1.0e-5f) << i;
}

// A reverb that was never switched on has built no engine: asked to run (a fade-out), it writes
// silence over whatever its output held.
TEST (Reverb, WithoutAnEngineItWritesSilence)
{
    VKReverbV1 reverb;
    ASSERT_TRUE (reverb.wouldBuildEngine());
    reverb.startFadeOut();
    // The output buffers are pre-filled with 7.0 so the test can tell that the fade-out really
    // overwrote them with zeros.
    std::vector<float> in (512, 0.5f), l (512, 7.0f), r (512, 7.0f);
    const float* input[2] = { in.data(), in.data() };
    float* output[2] = { l.data(), r.data() };
    reverb.process (input, output, 2, 512);
    EXPECT_EQ (l, std::vector<float> (512, 0.0f));
    EXPECT_EQ (r, std::vector<float> (512, 0.0f));
}
