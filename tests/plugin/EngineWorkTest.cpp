// The engine work of the host's threads, the message thread's deferred pass and the rendering
// thread: what arrives while the pass runs waits for it, and nothing waits on what waits for it.

#include "plugin/Headless.h"
#include "base/VKProperty.h"
#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "performance/KORParameterIndices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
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

// A block as a host's wrapper calls it, under the callback lock; false when processing is stopped.
bool renderBlockAsHost (GrwAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    const juce::ScopedLock lock (processor.getCallbackLock());
    if (processor.isSuspended())
        return false;
    processor.processBlock (buffer, midi);
    return true;
}

// Whether a host's audio thread would find the callback lock free now.
bool callbackLockIsFree (GrwAudioProcessor& processor)
{
    bool free = false;
    std::thread ([&] {
        free = processor.getCallbackLock().tryEnter();
        if (free)
            processor.getCallbackLock().exit();
    }).join();
    return free;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float x : samples)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// A change as a host's thread makes it: through the host parameter when the parameter is
// published (automation), else through the list (the voice count, which the doubling switch sets).
void changeAsHost (GrwAudioProcessor& processor, int index, float value)
{
    auto& list = processor.getParameters();
    if (auto* host = list.params[(size_t) index]->hostParameter)
        host->setValue (host->convertTo0to1 (value));
    else
        list.setParameter (index, value);
}

// A block asks its play head for the transport as it starts, on its own thread: a change made
// there is a change inside the block.
struct ChangingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (auto change = std::exchange (duringNextBlock, nullptr))
            change();
        return {};
    }

    mutable std::function<void()> duringNextBlock;
};

// Runs each job on the one thread it keeps for as long as it lives; run() returns once the job
// has.
class Worker
{
public:
    Worker() : thread ([this] { serve(); }) {}
    ~Worker()
    {
        run (nullptr);
        thread.join();
    }

    void run (std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pending = std::move (job);
        busy = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! busy; });
    }

private:
    void serve()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return busy; });
            auto job = std::move (pending);
            lock.unlock();
            if (job)
                job();
            lock.lock();
            busy = false;
            changed.notify_all();
            if (! job)
                return;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    bool busy = false;
    std::thread thread;
};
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
    ASSERT_GT (peakOf (reference), 0.01f) << "the note sounds";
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

// After an offline render hosts apply the first live block's changes on their audio thread before
// they say the render is over. Meanwhile the message thread's pass may hold the engine work for
// seconds (a circuit head's build): the change neither waits for it nor does heavy work there; that
// work is left deferred and done by the pass after it.
TEST (EngineWork, AChangeRightAfterAnOfflineRenderNeverWaitsForAnotherThreadsEngineWork)
{
    const struct
    {
        const char* what;
        int index;
        float value;
        bool heavy;
        std::function<bool (GrwAudioProcessor&)> inForce;
    } cases[] = {
        { "the compressor's threshold (a new curve table)", compThresholdParameter, -27.0f, true,
          [] (GrwAudioProcessor& p) { return std::abs (p.getFxModule().compressor.thresholdDb.load() + 27.0f) < 1e-3f; } },
        { "the delay's switch (the taps' lines)", delayOnOffParameter, 1.0f, true,
          [] (GrwAudioProcessor& p) { return p.getFxModule().delay.getInUseCount() > 0; } },
        { "the pan (light work)", panParameter, 30.0f, false,
          [] (GrwAudioProcessor& p) { return std::abs (p.getParameters().panLeftGain.getCurrentValue() - 0.7f) < 1e-4f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = GrwHeadless::createProcessor (48000.0, 512, GrwHeadless::Playback::offline);
        auto& list = processor->getParameters();
        auto& work = list.getEngineWorkLock();
        ASSERT_FALSE (c.inForce (*processor));
        std::atomic<bool> rendered { false }, passHolds { false }, waited { false }, returned { false };
        work.waitsForAnother = [&] { waited = true; };

        std::thread audio ([&] {
            rendered = renderBlockAsHost (*processor);
            while (! passHolds.load())
                std::this_thread::yield();
            auto& host = *list.params[(size_t) c.index]->hostParameter;
            host.setValue (host.convertTo0to1 (c.value));
            returned = true;
        });
        while (! rendered.load())
            std::this_thread::yield();
        // The pass on this, the message thread, holds the engine work until the change returned,
        // or until it began to wait for it.
        work.lock();
        passHolds = true;
        while (! returned.load() && ! waited.load())
            std::this_thread::yield();
        const bool inForceBeforeThePassEnded = c.inForce (*processor);
        work.unlock();
        audio.join();
        work.waitsForAnother = nullptr;

        EXPECT_FALSE (waited.load()) << "the audio thread waited for the pass";
        EXPECT_NEAR (list.getParameter (c.index), c.value, 1e-4f);
        EXPECT_EQ (inForceBeforeThePassEnded, ! c.heavy);
        EXPECT_EQ (list.hasDeferredWork(), c.heavy);

        // The host's next block is live; the message thread's next pass does what was left.
        processor->setNonRealtime (false);
        list.applyDeferredWork();
        EXPECT_TRUE (c.inForce (*processor));
    }
}

// The same right after an offline render with nothing else at work, so that the change would find
// the engine-work lock free: its heavy work is still left undone on that thread. The next offline
// block does it before it renders, so that a render with the change between two blocks gives the
// samples of one with the change made inside the second; once the host plays live, the message
// thread's next pass does it.
TEST (EngineWork, AHeavyChangeRightAfterAnOfflineRenderIsLeftForTheNextOfflineBlockOrTheMessageThreadWhenNothingHoldsTheWork)
{
    const struct
    {
        const char* what;
        int index;
        float value;
        std::function<void (GrwAudioProcessor&)> setUp;
        std::function<bool (GrwAudioProcessor&)> inForce;
    } cases[] = {
        { "a circuit head chosen for the first time", ampTypeParameter, 5.0f, nullptr,
          [] (GrwAudioProcessor& p) { return p.getAmpModule().getCurrentModelIndex() == 5 && p.getAmpModule().mesaDouble.isBuilt(); } },
        { "another reverb response", reverbTypeParameter, 0.0f,
          [] (GrwAudioProcessor& p) { p.getParameters().setParameter (reverbOnOffParameter, 1.0f); },
          [] (GrwAudioProcessor& p) { return p.getFxModule().reverb.irType == 0; } },
        { "a new voice count", maxVoicesParameter, 37.0f, nullptr,
          [] (GrwAudioProcessor& p) { return p.getInstrument().polyphony == 37; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto makeInstance = [&] {
            auto processor = GrwHeadless::createProcessor (48000.0, 512, GrwHeadless::Playback::offline);
            if (c.setUp)
                c.setUp (*processor);
            return processor;
        };

        // Offline: a note, and the change before block 4 or inside it.
        constexpr int blocks = 10, changedBlock = 4;
        const auto bounce = [&] (bool insideTheBlock) {
            auto processor = makeInstance();
            auto& list = processor->getParameters();
            ChangingPlayHead head;
            processor->setPlayHead (&head);
            std::vector<float> samples;
            bool leftUndone = true;
            std::thread host ([&] {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                for (int block = 0; block < blocks; ++block)
                {
                    if (block == changedBlock && insideTheBlock)
                        head.duringNextBlock = [&] { changeAsHost (*processor, c.index, c.value); };
                    else if (block == changedBlock)
                    {
                        // Right after a block, with no other thread at work.
                        changeAsHost (*processor, c.index, c.value);
                        leftUndone = ! c.inForce (*processor) && list.hasDeferredWork();
                    }
                    midi.clear();
                    if (block == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
                    buffer.clear();
                    {
                        const juce::ScopedLock lock (processor->getCallbackLock());
                        processor->processBlock (buffer, midi);
                    }
                    for (int channel = 0; channel < 2; ++channel)
                        samples.insert (samples.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + 512);
                }
            });
            host.join();
            processor->setPlayHead (nullptr);
            EXPECT_TRUE (leftUndone) << "the heavy work ran on the host's thread";
            EXPECT_TRUE (c.inForce (*processor));
            EXPECT_FALSE (list.hasDeferredWork());
            return samples;
        };
        const auto reference = bounce (true);
        ASSERT_GT (peakOf (reference), 0.01f) << "the note sounds";
        EXPECT_EQ (bounce (false), reference) << "the render with the change between two blocks";

        // The host goes on live after the render.
        auto processor = makeInstance();
        auto& list = processor->getParameters();
        std::thread ([&] {
            renderBlockAsHost (*processor);
            changeAsHost (*processor, c.index, c.value);
        }).join();
        EXPECT_FALSE (c.inForce (*processor)) << "the heavy work ran on the host's thread";
        EXPECT_NEAR (list.getParameter (c.index), c.value, 1e-4f);
        processor->setNonRealtime (false);
        std::thread ([&] { renderBlockAsHost (*processor); }).join();
        EXPECT_FALSE (c.inForce (*processor)) << "a live block did the heavy work";
        list.applyDeferredWork();
        EXPECT_TRUE (c.inForce (*processor)) << "after the message thread's pass";
    }
}

// An AAX host's instance (the wrapper type changes no lock): a change from the editor waits for a
// state load's engine work on a host's thread. Meanwhile the audio thread's own change (the
// automatic vibrato's end) and the state load's changes go on: the waiting change holds no lock of
// the whole process that they would wait for (the instances' audio threads would all wait).
TEST (EngineWork, UnderAnAAXHostAChangeThatWaitsForEngineWorkHoldsNothingTheAudioThreadOrAStateLoadWaitsFor)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    auto processor = GrwHeadless::createProcessor (48000.0, 512, GrwHeadless::Playback::live);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    auto& list = processor->getParameters();
    auto& work = list.getEngineWorkLock();
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto messageThread = std::this_thread::get_id();
    std::atomic<bool> loadHolds { false }, editorWaits { false }, processWideLockFree { false }, audioChanged { false },
        loaded { false };
    work.waitsForAnother = [&] {
        if (std::this_thread::get_id() == messageThread)
            editorWaits = true;
    };
    std::thread load ([&] {
        // The state load's engine work, from before the editor's change until the audio thread's
        // change and the load itself are through.
        const auto serialised = list.holdEngineWork();
        loadHolds = true;
        while (! editorWaits.load())
            std::this_thread::yield();
        // What a waiting thread holds, neither the audio thread nor this one may need: the
        // process-wide lock is free, and with another thread (here this one) holding it the audio
        // thread's change and the load still go through.
        processWideLockFree = VKInstrument::instrumentCreateFinishCS_.tryEnter();
        if (! processWideLockFree)
            return;
        std::thread ([&] {
            renderBlockAsHost (*processor);
            processor->setParameterFromAudio (vibratoParameter, 0.0f);
            audioChanged = true;
        }).join();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        loaded = true;
        VKInstrument::instrumentCreateFinishCS_.exit();
    });
    while (! loadHolds.load())
        std::this_thread::yield();
    processor->setParameterFromGUI (panParameter, 30.0f, nullptr);
    load.join();
    work.waitsForAnother = nullptr;
    GrwHeadless::waitUntilLoaded (*processor);

    EXPECT_TRUE (editorWaits.load());
    EXPECT_TRUE (processWideLockFree.load()) << "the editor's change held the process-wide lock while it waited";
    EXPECT_TRUE (audioChanged.load());
    EXPECT_TRUE (loaded.load());
    EXPECT_NEAR (list.getParameter (panParameter), 30.0f, 1e-4f);
}

// A new user's instance found no library, and the library folder is set on the message thread
// while a host's worker thread loads a state (which loads the library again) and an offline block
// waits inside the callback for that load's engine work. Each takes the engine's locks in their
// order, so the three end: none holds the streaming pass while it waits for the audio that the
// block holds while it waits for the state load.
TEST (EngineWork, ALibraryFolderChangeDuringAStateLoadAndAWaitingOfflineBlockEnds)
{
    // The library folder setting as the test process had it, the streaming thread running and
    // failed loads reported.
    struct Restore
    {
        ~Restore()
        {
            VKDSHelper::startThread();
            instFile.replaceWithText (settings);
            GrwAudioProcessor::reportsLoadFailure = true;
        }
        juce::File instFile = VKProperty::getSettingsFile ("inst", "GRW");
        juce::String settings = instFile.loadFileAsString();
    } restore;
    const juce::String libraryDir = VKProperty::readKey ("inst", "GRW", "InstDir").toString();
    const juce::TemporaryFile emptyFolder;
    ASSERT_TRUE (emptyFolder.getFile().createDirectory());
    VKProperty::setKey ("inst", "GRW", "InstDir", emptyFolder.getFile().getFullPathName());
    GrwAudioProcessor::reportsLoadFailure = false;

    // The state names a circuit head not built yet: its load builds it, holding the engine work.
    auto processor = liveInstanceWithDeferredWork ({ { ampTypeParameter, 5.0f } });
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setNonRealtime (true);
    auto& work = processor->getParameters().getEngineWorkLock();

    // The streaming thread stays out of its pass lock meanwhile: whoever holds it is one of these.
    VKDSHelper::stopThread();
    const auto streamingPassIsHeld = [] {
        if (! VKDSHelper::dsThreadLock_.tryEnter())
            return true;
        VKDSHelper::dsThreadLock_.exit();
        return false;
    };

    const auto messageThread = std::this_thread::get_id();
    std::atomic<std::thread::id> blockThread {}, loadThread {};
    std::atomic<bool> loadPaused { false }, blockWaits { false }, folderChangeWaits { false };
    work.waitsForAnother = [&] {
        if (std::this_thread::get_id() == messageThread)
            folderChangeWaits = true;
        else if (std::this_thread::get_id() == blockThread.load())
            blockWaits = true;
    };
    VKGuitarAmpDouble::rebuildProbe = [&] (Step step) {
        if (step != Step::builtAside || std::this_thread::get_id() != loadThread.load())
            return;
        // The state load holds the engine work here. It goes on once the folder change waits for
        // that work, or holds the streaming pass (having written the new folder first).
        loadPaused = true;
        while (! folderChangeWaits.load()
               && ! (streamingPassIsHeld() && VKProperty::readKey ("inst", "GRW", "InstDir").toString() == libraryDir))
            std::this_thread::yield();
    };

    std::thread stateLoad ([&] {
        loadThread = std::this_thread::get_id();
        processor->setStateInformation (state.getData(), (int) state.getSize());
    });
    while (! loadPaused.load())
        std::this_thread::yield();
    std::atomic<bool> rendered { false };
    std::thread block ([&] {
        blockThread = std::this_thread::get_id();
        rendered = renderBlockAsHost (*processor);
    });
    while (! blockWaits.load())
        std::this_thread::yield();

    EXPECT_TRUE (processor->setInstDir (libraryDir));
    stateLoad.join();
    block.join();
    VKGuitarAmpDouble::rebuildProbe = nullptr;
    work.waitsForAnother = nullptr;
    VKDSHelper::startThread();

    EXPECT_TRUE (folderChangeWaits.load()) << "the folder change waited for the state load's engine work first";
    EXPECT_TRUE (rendered.load());
    ASSERT_TRUE (GrwHeadless::waitUntilLoaded (*processor));
    EXPECT_EQ (processor->getLoadStatus(), "Success");
    EXPECT_EQ (processor->getAmpModule().getCurrentModelIndex(), 5);
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_TRUE (callbackLockIsFree (*processor));
    EXPECT_TRUE (renderBlockAsHost (*processor));
}

// Stops of the audio nest whichever threads make them, live and offline: the audio stays stopped
// until the resume that ends the last stop, whichever thread makes it (no thread's resume is lost
// to another's stop); meanwhile a host's block goes by in silence (live) or waits (offline: it
// renders after that resume). Afterwards processing runs and the callback lock is free.
TEST (EngineWork, StopsOfTheAudioNestAcrossThreads)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<char, bool>> calls; // the thread, and true: stop, false: resume
    } cases[] = {
        { "one thread", { { 'A', true }, { 'A', true }, { 'A', false }, { 'A', false } } },
        { "two threads, the first resuming first", { { 'A', true }, { 'B', true }, { 'A', false }, { 'B', false } } },
        { "two threads, the second resuming first", { { 'A', true }, { 'B', true }, { 'B', false }, { 'A', false } } },
        { "a stop that another thread resumes", { { 'A', true }, { 'B', false } } },
    };

    for (const bool offline : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (offline ? "offline, " : "live, ") + c.what);
            auto processor = GrwHeadless::createProcessor (48000.0, 512, offline ? GrwHeadless::Playback::offline
                                                                                 : GrwHeadless::Playback::live);
            std::atomic<bool> blockWaits { false }, rendered { false };
            processor->blockWaitsForResume = [&] { blockWaits = true; };
            Worker a, b;
            std::thread block;
            for (size_t i = 0; i < c.calls.size(); ++i)
            {
                const auto [thread, stop] = c.calls[i];
                (thread == 'A' ? a : b).run ([&, stop = stop] { processor->suspendAudioIO (stop); });
                EXPECT_EQ (processor->isAudioStopped(), i + 1 < c.calls.size()) << "after call " << i + 1;
                if (i > 0)
                    continue;
                block = std::thread ([&] { rendered = renderBlockAsHost (*processor); });
                if (offline)
                    while (! blockWaits.load())
                        std::this_thread::yield();
                else
                    block.join();
                EXPECT_FALSE (rendered.load()) << "a block rendered while the audio was stopped";
            }
            if (block.joinable())
                block.join();
            processor->blockWaitsForResume = nullptr;
            EXPECT_EQ (rendered.load(), offline) << "the block that waited renders after the last resume";
            EXPECT_FALSE (processor->isSuspended());
            EXPECT_TRUE (callbackLockIsFree (*processor));
            EXPECT_TRUE (renderBlockAsHost (*processor));
        }
}
