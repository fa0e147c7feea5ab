// The engine work of the host's threads, the message thread's deferred pass and the rendering
// thread: what arrives while the pass runs waits for it, and nothing waits on what waits for it.

#include "plugin/Headless.h"
#include "performance/KORParameterIndices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using Step = VKGuitarAmpDouble::RebuildStep;

// A live instance whose host delivered changes on a thread of its pool right after a block: their
// heavy work (the circuit head's first build among them) waits for the message thread's pass.
std::unique_ptr<GrwAudioProcessor> liveInstanceWithDeferredWork (std::initializer_list<std::pair<int, float>> changes)
{
    auto processor = GrwHeadless::createProcessor (48000.0, 512, GrwHeadless::Playback::live);
    std::thread ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        processor->processBlock (buffer, midi);
        for (auto [index, value] : changes)
            processor->getParameters().setParameter (index, value);
    }).join();
    return processor;
}

// Runs the deferred pass on this, the message thread. Once the circuit head stands built aside,
// `arrive` starts on a thread of its own, and the pass goes on when that thread waits for the
// engine work or has returned. Returns whether it had returned by then.
bool runPassWhile (GrwAudioProcessor& processor, std::function<void()> arrive)
{
    auto& list = processor.getParameters();
    std::atomic<bool> waits { false }, done { false };
    bool doneDuringPass = false;
    std::thread arrival;
    list.getEngineWorkLock().waitsForAnother = [&] { waits = true; };
    VKGuitarAmpDouble::rebuildProbe = [&] (Step step) {
        if (step != Step::builtAside || arrival.joinable())
            return;
        arrival = std::thread ([&] {
            arrive();
            done = true;
        });
        while (! waits.load() && ! done.load())
            std::this_thread::yield();
        doneDuringPass = done.load();
    };
    list.applyDeferredWork();
    if (arrival.joinable())
        arrival.join();
    VKGuitarAmpDouble::rebuildProbe = nullptr;
    list.getEngineWorkLock().waitsForAnother = nullptr;
    return doneDuringPass;
}
} // namespace

// While the message thread's pass builds the circuit head, a host's worker thread loads a state
// (hosts may restore off the message thread) or the host prepares the instance at another rate
// (hosts prepare every plug-in again after an export): each waits for the pass, and the head's
// circuits end at the instance's rate (the race checker's build runs this too).
TEST (EngineWork, AStateLoadOrAPrepareDuringTheDeferredPassWaitsForIt)
{
    const struct
    {
        const char* what;
        bool prepare;
        double rate;
    } cases[] = { { "a state load from a worker thread", false, 48000.0 }, { "a prepare at 44.1 kHz", true, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = liveInstanceWithDeferredWork ({ { ampTypeParameter, 5.0f }, { 251, 4.0f } });
        auto& list = processor->getParameters();
        ASSERT_TRUE (list.hasDeferredWork());
        juce::MemoryBlock state;
        processor->getStateInformation (state);

        const bool doneDuringPass = runPassWhile (*processor, [&] {
            if (c.prepare)
                processor->prepareToPlay (c.rate, 512);
            else
                processor->setStateInformation (state.getData(), (int) state.getSize());
        });
        EXPECT_FALSE (doneDuringPass);

        auto& head = processor->getAmpModule().mesaDouble;
        ASSERT_TRUE (head.isBuilt());
        EXPECT_EQ (processor->getAmpModule().getCurrentModelIndex(), 5);
        EXPECT_EQ (head.getSampleRate(), (float) c.rate);
        EXPECT_EQ (head.getChannels().rate, (float) c.rate) << "the circuits' own rate";
        EXPECT_EQ (head.getChannels().ch1->knobs.gain.getValue(), 4.0f);
    }
}

// Live automation left the circuit head's build and a new voice count for the message thread; the
// host then bounces. Its first offline block comes while the message thread's pass runs: the block
// waits for that work, which rebuilds the voices meanwhile without waiting for the block (a host
// holds the callback lock around it), and every such bounce gives the samples of one that started
// after the pass.
TEST (EngineWork, AnOfflineBlockDuringTheDeferredPassWaitsForItAndRendersTheSameEveryRun)
{
    constexpr int blocks = 40;
    const auto bounce = [&] (bool duringPass) {
        auto processor = liveInstanceWithDeferredWork ({ { ampTypeParameter, 5.0f }, { 251, 7.0f }, { maxVoicesParameter, 37.0f } });
        processor->setNonRealtime (true);
        std::vector<float> samples;
        const auto render = [&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int block = 0; block < blocks; ++block)
            {
                midi.clear();
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
                buffer.clear();
                // As a host's wrapper calls the instance.
                {
                    const juce::ScopedLock lock (processor->getCallbackLock());
                    if (processor->isSuspended())
                        buffer.clear();
                    else
                        processor->processBlock (buffer, midi);
                }
                samples.insert (samples.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            }
        };
        if (duringPass)
            EXPECT_FALSE (runPassWhile (*processor, render)) << "the bounce went on without the pass";
        else
        {
            processor->getParameters().applyDeferredWork();
            std::thread (render).join();
        }
        EXPECT_EQ (processor->getInstrument().polyphony, 37);
        EXPECT_EQ (processor->getAmpModule().getCurrentModelIndex(), 5);
        return samples;
    };

    const auto reference = bounce (false);
    float peak = 0.0f;
    for (float x : reference)
        peak = std::max (peak, std::abs (x));
    ASSERT_GT (peak, 0.01f) << "the note sounds";
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ (bounce (true), reference) << "run " << run;
}

// Engine work on this thread stops and resumes the audio, once, nested or only resumes, while an
// offline block waits inside the callback for that work: neither the stop nor the resume waits for
// the block (it would never come), the block renders once the work is done, and processing is
// left running.
TEST (EngineWork, StoppingOrResumingTheAudioNeverWaitsForABlockThatWaitsForTheWork)
{
    const struct
    {
        const char* what;
        std::vector<bool> calls; // true: stop, false: resume
    } cases[] = {
        { "a stop and a resume", { true, false } },
        { "nested stops and resumes", { true, true, false, false } },
        { "a resume alone", { false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = GrwHeadless::createProcessor (48000.0, 512, GrwHeadless::Playback::live);
        processor->setNonRealtime (true);
        auto& work = processor->getParameters().getEngineWorkLock();
        std::atomic<bool> blockWaits { false }, rendered { false };
        work.waitsForAnother = [&] { blockWaits = true; };
        work.lock();
        std::thread block ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            buffer.clear();
            const juce::ScopedLock lock (processor->getCallbackLock());
            if (! processor->isSuspended())
            {
                processor->processBlock (buffer, midi);
                rendered = true;
            }
        });
        while (! blockWaits.load())
            std::this_thread::yield();

        for (const bool stop : c.calls)
            processor->suspendAudioIO (stop);

        work.unlock();
        block.join();
        work.waitsForAnother = nullptr;
        EXPECT_TRUE (rendered.load());
        EXPECT_FALSE (processor->isSuspended());
    }
}
