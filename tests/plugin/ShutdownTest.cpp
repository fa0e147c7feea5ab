/*
 * Tests teardown of processors that share process-wide state: the list of streamed instruments in
 * VKDSHelper and the reference counts of the sample pool. The first test destroys one of three
 * instances mid-note and checks that the others stay listed, keep their order and keep sounding.
 * The second restores state into a fresh processor before and after prepareToPlay and checks that
 * the default database gains at most one reference while it lives and none after.
 */
#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "engine/VKDSHelper.h"
#include "engine/VKUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The MIDI buffer is taken by value and cleared after the first block, so its events play once at
// frame 0 and later blocks let the note ring. The result is the peak over all blocks: 8 blocks of
// 256 frames cover 2048 frames.
float renderPeak (GrwAudioProcessor& p, juce::MidiBuffer midi, int blocks = 8)
{
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
    }
    return peak;
}

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    return midi;
}

// The list is shared by every instance, so it is read under the same lock the streaming side
// holds.
bool isStreamed (GrwAudioProcessor& p)
{
    auto& list = VKDSHelper::insts_;
    const juce::ScopedLock sl (VKDSHelper::dsThreadLock_);
    return std::find (list.begin(), list.end(), &p.getInstrument()) != list.end();
}

// A voice counts only when its slot is non-null and active.
int sounding (GrwAudioProcessor& p)
{
    auto& pool = p.getInstrument().getAudioModule();
    int n = 0;
    for (int i = 0; i < pool.getVoiceCount(); ++i)
        n += pool.getVoice (i) != nullptr && pool.getVoice (i)->isActive() ? 1 : 0;
    return n;
}
} // namespace

TEST (Shutdown, DestroyingOneInstanceWhileItPlaysLeavesTheOthersPlaying)
{
    auto first = GrwHeadless::createProcessor (48000.0, 256);
    auto second = GrwHeadless::createProcessor (48000.0, 256);
    auto third = GrwHeadless::createProcessor (44100.0, 256);
    ASSERT_TRUE (first && second && third);
    // Taken after all three exist, so destroying one instance must leave exactly instances - 1.
    const int instances = VKUtility::instanceCount;

    // The processors are loaded and render offline, so every note sounds.
    const float firstPeak = renderPeak (*first, noteOn (52));
    ASSERT_GT (firstPeak, 0.0f);
    renderPeak (*second, noteOn (55));
    renderPeak (*third, noteOn (59));
    // Recorded before the second instance goes, to show its removal stops none of the first one's
    // voices.
    const int firstVoices = sounding (*first);

    // The address is kept only for comparison against the list; it is never dereferenced after the
    // reset.
    auto* secondInstrument = &second->getInstrument();
    second.reset(); // mid-note

    EXPECT_EQ (VKUtility::instanceCount, instances - 1);
    const auto& list = VKDSHelper::insts_;
    EXPECT_EQ (std::find (list.begin(), list.end(), secondInstrument), list.end());
    ASSERT_TRUE (isStreamed (*first) && isStreamed (*third));
    // The remaining entries keep their order.
    EXPECT_LT (std::find (list.begin(), list.end(), &first->getInstrument()),
               std::find (list.begin(), list.end(), &third->getInstrument()));

    // The survivors' notes ring on and new notes still play.
    EXPECT_EQ (sounding (*first), firstVoices);
    // An empty buffer and one block: only the note started earlier can make this sound.
    EXPECT_GT (renderPeak (*first, {}, 1), 0.0f);
    const float thirdPeak = renderPeak (*third, noteOn (64));
    EXPECT_TRUE (std::isfinite (thirdPeak));
    EXPECT_GT (thirdPeak, 0.0f);
}

TEST (Shutdown, StateLoadedBeforePreparingHoldsNoExtraDatabaseReference)
{
    const juce::String db (LocalAppInfo::getInstance().getDefaultDBName());
    auto* pool = VKSamplePool::getInstance();

    // Another instance keeps the database loaded throughout.
    auto other = GrwHeadless::createProcessor (48000.0, 256);
    ASSERT_NE (other, nullptr);
    juce::MemoryBlock chunk;
    other->getStateInformation (chunk);
    // Counted while the other instance holds the database, so any extra reference held by the
    // processor below shows as a rise above this.
    const int baseline = pool->getRefCount (db);

    for (int round = 0; round < 3; ++round)
    {
        {
            // Built directly rather than through the headless helper, so no prepareToPlay has run
            // yet.
            GrwAudioProcessor p; // a host restoring a project: state first, prepareToPlay later
            ASSERT_TRUE (GrwHeadless::waitUntilLoaded (p));
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
            ASSERT_TRUE (GrwHeadless::waitUntilLoaded (p));
            EXPECT_LE (pool->getRefCount (db), baseline + 1) << round;
            p.prepareToPlay (48000.0, 256);
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
            ASSERT_TRUE (GrwHeadless::waitUntilLoaded (p));
            EXPECT_LE (pool->getRefCount (db), baseline + 1) << round;
        }
        // Once the processor is destroyed the count must return exactly to the baseline; a
        // reference left each round would grow it by three over the loop.
        EXPECT_EQ (pool->getRefCount (db), baseline) << round;
    }

    EXPECT_TRUE (std::isfinite (renderPeak (*other, noteOn (60))));
}
