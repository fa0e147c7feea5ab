#include "engine/VKInstrument.h"

#include "base/GrwLog.h"
#include "base/LocalAppInfo.h"
#include "base/VKPluginExtAPI.h"
#include "base/VKProperty.h"
#include "engine/VKClock.h"
#include "engine/VKConfigurator.h"
#include "engine/VKDSHelper.h"
#include "engine/VKModControl.h"
#include "engine/VKUtility.h"
#include "performance/VKControlModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

juce::CriticalSection VKInstrument::instrumentCreateFinishCS_;

namespace
{
constexpr int midiBytesPerEvent = 9; // the MIDI buffer's own header plus three bytes
constexpr int numPlayedStrings = 9;
// Below this a run is rendered frame by frame: the same frames, with less to set up.
constexpr int minRunFrames = 8;
} // namespace

VKInstrument::VKInstrument (int channels, bool streamed, int bufferFrames, VKSamplePool* pool, VKPluginExtAPI* api,
                            const int32_t* channelTable, int)
    : numChannels (channels), streaming (streamed), streamBufferFrames (bufferFrames), services (api),
      midiChannels (channelTable), audioModule (this, pool)
{
    VKUtility::initPitchTable();

    buses.assign (numBuses, std::vector<std::vector<float>> (2, std::vector<float> (maxChunk, 0.0f)));
    events.resize (maxEventsPerBlock);
    carried.resize (maxCarriedEvents);
    eventOrder.resize (maxEventsPerBlock);
    eventFrameStart.resize (maxChunk + 2);
    eventCursor.resize (maxChunk + 1);
    midiOut.ensureSize ((size_t) (midiBytesPerEvent * maxEventsPerBlock));
    clocks.reserve (maxClocks);

    audioModule.initVoices (streaming);

    const juce::ScopedLock sl (instrumentCreateFinishCS_);
    for (int v = 0; v < 128; ++v)
        velocityTable[v] = (float) v / 127.0f;
    if (services == nullptr || ! services->isMadeOnlyToBeDescribed())
        VKProperty::setKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), "Version", "3.5.0");
}

VKInstrument::~VKInstrument()
{
    GrwLog::info ("~VKInstrument out");

    // Clocks the list was to delete go with it; every other clock belongs to an owner that may
    // already be gone, so it is not touched.
    for (auto& entry : clocks)
        if (entry.ownedByList)
        {
            auto* clock = entry.clock;
            for (auto& other : clocks)
                if (other.clock == clock)
                    other.ownedByList = false;
            delete clock;
        }
    clocks.clear();
}

//==============================================================================
void VKInstrument::setSampleRate (double rate)
{
    sampleRate = rate > 0.0 ? (float) rate : 44100.0f;
    const float attack = 1.0f - std::exp (-2.2f / (0.01f * sampleRate));
    const float release = 1.0f - std::exp (-2.2f / (0.3f * sampleRate));
    levelLeft.attack = levelRight.attack = attack;
    levelLeft.release = levelRight.release = release;
}

void VKInstrument::addMidiEvent (const VKMidiEvent& event)
{
    // Once events wait, later ones wait behind them: a note's end never overtakes its start.
    if (numCarried == 0 && numEvents < maxEventsPerBlock)
        events[(size_t) numEvents++] = event;
    else if (numCarried < maxCarriedEvents)
        carried[(size_t) ((carriedStart + numCarried++) % maxCarriedEvents)] = event;
}

void VKInstrument::clearMidiEvents()
{
    numEvents = 0;
    if (dropWaiting.exchange (false, std::memory_order_acq_rel))
        carriedStart = numCarried = 0;
    for (; numCarried > 0 && numEvents < maxEventsPerBlock; --numCarried)
    {
        auto& event = events[(size_t) numEvents++];
        event = carried[(size_t) carriedStart];
        // Late already: as early as this block allows. A GUI event (frame -1) stays one.
        event.frame = std::min (event.frame, 0);
        carriedStart = (carriedStart + 1) % maxCarriedEvents;
    }
}

//==============================================================================
void VKInstrument::processAudio (float* const* channels, int channelCount, int numFrames)
{
    if (channels == nullptr || (channelCount != 1 && channelCount != 2) || numFrames <= 0)
        return;

    for (int done = 0; done < numFrames; done += maxChunk)
    {
        const int length = std::min (maxChunk, numFrames - done);
        float* chunk[2] = { channels[0] + done, channelCount == 2 ? channels[1] + done : nullptr };
        chunkStart = done;
        processBlock (chunk, channelCount, length);

        // Events that have fired, or never will, are left negative.
        for (int i = 0; i < numEvents; ++i)
            if (events[(size_t) i].frame >= 0)
                events[(size_t) i].frame -= length;
    }
    chunkStart = 0;
}

void VKInstrument::processBlock (float** channels, int channelCount, int numFrames)
{
    const juce::ScopedNoDenormals noDenormals;
    numFrames = std::clamp (numFrames, 0, maxChunk);

    if (controlModule != nullptr)
    {
        controlModule->rebaseSampleCounter (numFrames);
        controlModule->checkAndUpdateRiff();
        controlModule->checkAndUpdatePattern();
    }

    for (int c = 0; c < channelCount; ++c)
        std::fill (channels[c], channels[c] + numFrames, 0.0f);
    auto& bus0 = buses[0];
    std::fill (bus0[0].begin(), bus0[0].end(), 0.0f);
    std::fill (bus0[1].begin(), bus0[1].end(), 0.0f);

    const int eventsThisChunk = numEvents;
    if (controlModule != nullptr && controlModule->modControl != nullptr)
        controlModule->modControl->checkAndUpdate();
    indexEventsByFrame (eventsThisChunk, numFrames);

    // Events and clock actions take effect at their exact frame; between them every voice
    // renders its run in one go.
    {
        const juce::ScopedLock sl (clockLock);
        int runStart = 0;
        // Nothing happens at any frame of the block (an idle instance): the same as the walk
        // below, without it.
        if (eventFrameStart[(size_t) numFrames] == 0 && clocks.empty() && numFrames > 0)
        {
            currentFrame = numFrames - 1;
            // The per-frame count below runs through 0 .. 1000000 and starts again.
            framesSinceNote = (framesSinceNote + numFrames) % 1000001;
            runStart = numFrames;
            renderVoices (0, numFrames, channelCount);
        }
        for (int m = runStart; m < numFrames; ++m)
        {
            const int firstEvent = eventFrameStart[(size_t) m], endEvent = eventFrameStart[(size_t) m + 1];
            if (m > runStart && (firstEvent != endEvent || clocksActOnVoicesAtNextTick()))
            {
                renderVoices (runStart, m, channelCount);
                runStart = m;
            }

            currentFrame = m;
            framesSinceNote = framesSinceNote > 999999 ? 0 : framesSinceNote + 1;

            if (firstEvent != endEvent)
            {
                // Events run outside the clock lock, as they always have: their handlers may
                // wait for other threads that wait for the lock.
                const juce::ScopedUnlock unlocked (clockLock);
                for (int k = firstEvent; k < endEvent; ++k)
                {
                    VKMidiEvent event = events[(size_t) eventOrder[(size_t) k]];
                    VKCtrlMsg msg;
                    if (controlModule != nullptr)
                        controlModule->processMidi (event, msg);
                    convertMessageToMidi (msg);
                    audioModule.configVoices (msg);
                }
            }

            tickClocks();
        }
        renderVoices (runStart, numFrames, channelCount);
    }

    if (configurator != nullptr)
    {
        configurator->configComplementInstFX1 (bus0, channelCount, numFrames, fxModule, 0);
        configurator->configSoundMode (buses, numFrames, fxModule, 0);
    }

    for (int c = 0; c < channelCount; ++c)
        std::copy (bus0[(size_t) c].begin(), bus0[(size_t) c].begin() + numFrames, channels[c]);

    if (configurator != nullptr)
    {
        configurator->configInstAmp (channels, channelCount, numFrames, ampModule);
        configurator->configInstFX1 (channels, channelCount, numFrames, fxModule);
    }

    if (channelCount == 2)
    {
        for (int m = 0; m < numFrames; ++m)
        {
            float l = channels[0][m], r = channels[1][m];
            if (configurator != nullptr)
                configurator->configInstSamples1 (l, r);
            channels[0][m] = l;
            channels[1][m] = r;
            levelLeft.process (l);
            levelRight.process (r);
        }
    }

    activeVoiceCount = (int) audioModule.getActiveVoices().size();
    if (controlModule != nullptr)
        controlModule->sampleCounter += numFrames;
}

void VKInstrument::indexEventsByFrame (int eventCount, int numFrames)
{
    // Counting sort by frame; within a frame the queue order stays.
    std::fill (eventFrameStart.begin(), eventFrameStart.begin() + numFrames + 1, 0);
    for (int i = 0; i < eventCount; ++i)
    {
        const auto f = (uint32_t) events[(size_t) i].frame;
        if (f < (uint32_t) numFrames)
            ++eventFrameStart[(size_t) f + 1];
    }
    for (int m = 0; m < numFrames; ++m)
        eventFrameStart[(size_t) m + 1] += eventFrameStart[(size_t) m];
    std::copy (eventFrameStart.begin(), eventFrameStart.begin() + numFrames, eventCursor.begin());
    for (int i = 0; i < eventCount; ++i)
    {
        const auto f = (uint32_t) events[(size_t) i].frame;
        if (f < (uint32_t) numFrames)
            eventOrder[(size_t) eventCursor[f]++] = i;
    }
}

bool VKInstrument::clocksActOnVoicesAtNextTick() const
{
    for (const auto& entry : clocks)
        if (entry.clock->actsOnVoicesAtNextTick())
            return true;
    return false;
}

void VKInstrument::tickClocks()
{
    for (clockWalkIndex = 0; clockWalkIndex < (int) clocks.size(); ++clockWalkIndex)
    {
        auto* clock = clocks[(size_t) clockWalkIndex].clock;
        clockWalkCurrentRemoved = false;
        const bool finished = clock->tick();
        if (clockWalkCurrentRemoved)
            continue; // removed (and maybe deleted) during its own tick
        if (finished || ! clock->running)
        {
            removeClockEntry (clockWalkIndex);
            clock->turnOff();
            if (retireClock (clock))
                delete clock;
        }
    }
    clockWalkIndex = -1;
}

void VKInstrument::renderVoices (int from, int to, int channelCount)
{
    if (to <= from)
        return;
    auto& active = audioModule.getActiveVoices();
    auto& bus0 = buses[0];
    float* left = bus0[0].data() + from;
    float* right = channelCount == 2 ? bus0[1].data() + from : nullptr;

    // A hook that must see every voice frame in turn gets the frames in their old order, and so
    // do runs too short to be worth setting up (clocks that act at every frame).
    bool inRuns = to - from >= minRunFrames;
    for (size_t v = 0; v < active.size() && inRuns; ++v)
        inRuns = active[v]->rendersInRuns();

    if (inRuns)
    {
        // Summed voice after voice: each frame's sum is built in the same order as frame by frame.
        bool anyEnded = false;
        for (size_t v = 0; v < active.size(); ++v)
        {
            auto* voice = active[v];
            if (! doubling)
                voice->renderRun (left, right, to - from);
            else
                voice->renderRun (voice->getSide() == 0 ? left : right, nullptr, to - from);
            anyEnded = anyEnded || ! voice->isActive();
        }
        if (anyEnded)
            audioModule.removeInactiveVoices();
        return;
    }

    for (int m = from; m < to; ++m)
    {
        float sumLeft = 0.0f, sumRight = 0.0f;
        bool anyEnded = false;
        // By index: a voice's hooks may not reallocate the list, but they may change its length.
        for (size_t v = 0; v < active.size(); ++v)
        {
            auto* voice = active[v];
            float l = 0.0f, r = 0.0f;
            if (voice->processFrame (&l, &r))
            {
                if (! doubling)
                {
                    sumLeft += l;
                    sumRight += r;
                }
                else if (voice->getSide() == 0)
                    sumLeft += l;
                else
                    sumRight += l;
            }
            anyEnded = anyEnded || ! voice->isActive();
        }

        bus0[0][(size_t) m] = sumLeft;
        if (channelCount == 2)
            bus0[1][(size_t) m] = sumRight;

        if (anyEnded)
            audioModule.removeInactiveVoices();
    }
}

//==============================================================================
void VKInstrument::convertMessageToMidi (const VKCtrlMsg& msg)
{
    const auto& ext = msg.ext;
    if (! ext.midiOutNote && ! ext.midiOutExtra)
        return;

    int base = 0;
    if (msg.type == VKCtrlMsgType::NoteOn)
        base = 0x90;
    else if (msg.type == VKCtrlMsgType::NoteOff || msg.type == VKCtrlMsgType::StringChoke)
        base = 0x80;
    else
        return;

    // A string outside the table's nine entries goes out like a note without a table.
    int channel = 1;
    if (midiChannels != nullptr && ext.playedString >= 0 && ext.playedString < numPlayedStrings)
        channel = midiChannels[ext.playedString] + 1;

    int status = base;
    if (channel > 15)
        status = base | 15;
    else if (channel >= 1)
        status = base | (channel - 1);

    const int velocity = ext.forcedVelocity >= 0 ? ext.forcedVelocity : ext.velocity;
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) ((ext.note + ext.pitchOffset) & 0x7F),
                                   (juce::uint8) std::min (127, (int) (juce::uint8) velocity) };
    // Positions count from the start of the rendered block, not of the chunk.
    midiOut.addEvent (bytes, 3, chunkStart + currentFrame);
}

//==============================================================================
bool VKInstrument::addClock (VKClock* clock, double interval, double unit, double* increment, double start,
                             bool fireAtStart, bool deleteWhenRemoved, bool followHost)
{
    if (clock == nullptr)
        return false;

    {
        const juce::ScopedLock sl (clockLock);
        clock->turnOn (interval, unit, increment, start, fireAtStart, deleteWhenRemoved, followHost);
        if ((int) clocks.size() < maxClocks)
        {
            clocks.push_back ({ clock, deleteWhenRemoved });
            return true;
        }
        clock->turnOff();
    }

    if (deleteWhenRemoved)
        delete clock;
    return false;
}

void VKInstrument::removeClock (VKClock* clock)
{
    bool toDelete = false;
    {
        const juce::ScopedLock sl (clockLock);
        for (size_t i = 0; i < clocks.size(); ++i)
            if (clocks[i].clock == clock)
            {
                clock->turnOff();
                removeClockEntry ((int) i);
                toDelete = retireClock (clock);
                break;
            }
    }
    // Other threads wait for the lock while the audio thread ticks: free memory outside it.
    if (toDelete)
        delete clock;
}

int VKInstrument::getNumClocks() const
{
    const juce::ScopedLock sl (clockLock);
    return (int) clocks.size();
}

void VKInstrument::removeClockEntry (int index)
{
    clocks.erase (clocks.begin() + index);

    // Keep a walk in progress on the entry that follows the one it is visiting.
    if (clockWalkIndex >= 0)
    {
        if (index < clockWalkIndex)
            --clockWalkIndex;
        else if (index == clockWalkIndex)
        {
            clockWalkCurrentRemoved = true;
            --clockWalkIndex;
        }
    }
}

bool VKInstrument::retireClock (VKClock* clock)
{
    if (! clock->deleteWhenRemoved)
        return false;

    // A clock added twice must not stay listed once deleted.
    for (int i = (int) clocks.size() - 1; i >= 0; --i)
        if (clocks[(size_t) i].clock == clock)
            removeClockEntry (i);
    return true;
}

//==============================================================================
void VKInstrument::reset()
{
    dropWaitingMidiEvents();
    {
        const juce::ScopedLock sl (clockLock);
        while (! clocks.empty())
        {
            auto* clock = clocks.front().clock;
            removeClockEntry (0);
            clock->turnOff();
            if (retireClock (clock))
                delete clock;
        }
    }

    VKCtrlMsg msg;
    msg.type = VKCtrlMsgType::ReleaseAll;
    if (controlModule != nullptr)
        controlModule->processCtrlMsg (msg);
    convertMessageToMidi (msg);
    audioModule.configVoices (msg);
}

void VKInstrument::setNumPolyphony (int n)
{
    n = std::clamp (n, 2, VKAudioModule::maxVoices);

    if (services != nullptr)
        services->suspendAudioIO (true);
    VKDSHelper::isSuspended_ = true;
    {
        // A refill already under way finishes before the voices go, and none starts until the
        // new ones are in place.
        const VKDSHelper::ScopedPassBlock block;
        polyphony = n;
        audioModule.cutAll();
        audioModule.reInitVoices();
    }
    if (services != nullptr)
        services->suspendAudioIO (false);
    VKDSHelper::isSuspended_ = false;
}
