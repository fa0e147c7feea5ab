/*
 * Owns the fixed array of voices and the list of active ones, turns control messages into note
 * starts, releases and chokes, and serves refill requests from streaming voices. initVoices builds
 * either streaming voices carved from one mapped buffer block or memory voices, and deleteVoices
 * and reInitVoices tear them down. configVoices handles each message; a note-on goes through
 * noteOnHelper, which finds a sample with the velocity boundary from lookupBoundary, takes a free
 * voice or steals the oldest, and lets the configurator adjust config and envelope first.
 * requestService sets one bit per voice slot, and refillVoiceBuffers later takes and serves those
 * bits.
 */
#include "engine/VKAudioModule.h"

#include "engine/VKConfigurator.h"
#include "engine/VKDSVoice.h"
#include "engine/VKGroup.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "engine/VKVoiceLog.h"
#include "performance/VKControlModule.h"

#include <algorithm>
#include <sys/mman.h>
#include <cmath>

namespace
{
// The layer list the parameter list normally provides; entries a shorter list lacks come from it.
constexpr int defaultLayers[3] = { 95, 63, 31 };

// Indices past the list's size fall back to the defaults: a list holding only 100 reads as 100,
// 63, 31.
int layerAt (const VKVelocityLayers& layers, int i)
{
    return i < layers.size() ? layers[i] : defaultLayers[i];
}

// NaN and non-positive values give 0, values of 127 or more give 127, and fractions are truncated,
// so 94.5 becomes 94.
int toBoundary (float value)
{
    if (! (value > 0.0f))
        return 0;
    return value >= 127.0f ? 127 : (int) value;
}
} // namespace

VKAudioModule::VKAudioModule (VKInstrument* inst, VKSamplePool* pool) : instrument (inst), samplePool (pool)
{
    // Reserved to maxVoices so that noteOnHelper, which only appends while size is below capacity,
    // never reallocates the list.
    activeVoices.reserve (maxVoices);
}

VKAudioModule::~VKAudioModule()
{
    cutAll();
    deleteVoices();
}

// Slots from voiceCount up stay null, which getAllVoices relies on to stop. Each streaming voice
// gets 2 * frames * channels floats of one shared mapping, so 4096 frames of stereo take 16384
// floats per voice; if the mapping fails, every voice is handed nullptr.
void VKAudioModule::initVoices (bool streaming)
{
    std::fill (std::begin (voices), std::end (voices), nullptr);
    voiceCount = std::clamp (instrument->polyphony, 0, maxVoices);
    const int channels = streaming ? getStreamChannels() : 0;
    const int frames = std::max (1, instrument->getStreamBufferSize());
    const size_t perVoice = 2 * (size_t) frames * (size_t) channels;
    voiceBuffers.release();
    float* storage = streaming && voiceCount > 0 ? voiceBuffers.map (perVoice * (size_t) voiceCount) : nullptr;
    for (int i = 0; i < voiceCount; ++i)
    {
        voices[i] = streaming ? static_cast<VKVoice*> (new VKDSVoice (instrument, this, frames, channels,
                                                                      storage != nullptr ? storage + perVoice * (size_t) i : nullptr))
                              : static_cast<VKVoice*> (new VKMemoryVoice (instrument, this));
        voices[i]->setSlot (i);
    }
    activeVoices.reserve (maxVoices);
}

// Takes the widest channel count in the pool, or 2 when there is no pool or it reports none.
int VKAudioModule::getStreamChannels() const
{
    const int widest = samplePool != nullptr ? samplePool->getWidestChannels() : 0;
    return widest > 0 ? widest : 2;
}

// Pending requests are cleared first so no bit points at a voice about to be deleted.
void VKAudioModule::deleteVoices()
{
    // Requests of the voices that go die with them; the streaming thread is held off meanwhile.
    for (auto& word : serviceRequests)
        word.store (0, std::memory_order_relaxed);

    for (int i = 0; i < maxVoices; ++i)
    {
        // Files the voice let go are closed now: the streaming thread will not see it again.
        if (voices[i] != nullptr)
            voices[i]->closeQueuedFiles();
        delete voices[i];
        voices[i] = nullptr;
    }
    voiceCount = 0;
    voiceBuffers.release();
}

// An anonymous private mapping, so its pages start zero-filled; on failure it returns nullptr with
// the block already empty, since release ran first.
float* VKAudioModule::BufferBlock::map (size_t floats)
{
    release();
    const size_t wanted = floats * sizeof (float);
    void* p = ::mmap (nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    base = p;
    bytes = wanted;
    return static_cast<float*> (p);
}

void VKAudioModule::BufferBlock::release() noexcept
{
    if (base != nullptr)
        ::munmap (base, bytes);
    base = nullptr;
    bytes = 0;
}

// With the default layers 95, 63, 31: groups 37 to 45 give trunc(62 + 31 * 65 / 62) = 94, groups
// 130 to 138 give 95, and any other group gives trunc(32 / 64 * 127 + 1) - 1 = 63.
int VKAudioModule::lookupBoundary (int g, const VKVelocityLayers& layers)
{
    const float l0 = (float) layerAt (layers, 0);
    const float l1 = (float) layerAt (layers, 1);
    const float l2 = (float) layerAt (layers, 2);

    if (g >= 37 && g <= 45)
        return toBoundary (std::trunc (62.0f + l2 * 65.0f / (l1 - 1.0f)));
    // This case returns the layer value as it is, without the 0..127 clamp of toBoundary.
    if (g >= 130 && g <= 138)
        return (int) l0;
    return toBoundary (std::trunc ((l0 - l1) / (127.0f - l1) * 127.0f + 1.0f) - 1.0f);
}

// A voice matches only while active and only on the same group, key and semitone offset, so the
// same key at another offset is a different voice.
bool VKAudioModule::matches (const VKVoice* v, const VKCtrlMsg& msg) const
{
    return v->isActive() && v->getSample() != nullptr
           && v->getSample()->sampleInfo.groupID == msg.ext.sampleGroup
           && v->getConfig().key == msg.ext.note
           && v->getConfig().semitoneOffset == msg.ext.pitchOffset;
}

// Returns the first hit in active-list order; with notReleasing, voices already releasing are
// passed over.
VKVoice* VKAudioModule::findMatching (const VKCtrlMsg& msg, int side, int bus, bool notReleasing) const
{
    for (auto* v : activeVoices)
        if (matches (v, msg) && v->getSide() == side && v->getBus() == bus && ! (notReleasing && v->isReleasing()))
            return v;
    return nullptr;
}

// Matches on group, side and bus only, ignoring the note, so it gathers every voice of that group;
// out must hold maxVoices pointers.
int VKAudioModule::findVoicesOnString (const VKCtrlMsg& msg, bool side, int bus, VKVoice** out) const
{
    int n = 0;
    for (auto* v : activeVoices)
        if (n < maxVoices && v->isActive() && v->getSample() != nullptr
            && v->getSample()->sampleInfo.groupID == msg.ext.sampleGroup
            && v->getSide() == (side ? 1 : 0) && v->getBus() == bus)
            out[n++] = v;
    return n;
}

void VKAudioModule::normalRelease (VKVoice* v)
{
    v->startNormalRelease();
}

// The logged frame is the instrument's current frame plus the control module's counter when there
// is one.
void VKAudioModule::logMessage (const VKCtrlMsg& msg, bool started) const
{
    // The control module counts the frames of every chunk rendered so far.
    int64_t frame = instrument->currentFrame;
    if (auto* control = instrument->controlModule)
        frame += control->sampleCounter;

    VKVoiceLog::Entry entry;
    entry.frame = frame;
    entry.kind = msg.type;
    entry.group = msg.ext.sampleGroup;
    entry.string = msg.ext.string;
    entry.fret = msg.ext.fret;
    entry.note = msg.ext.note;
    entry.pitchOffset = msg.ext.pitchOffset;
    entry.velocity = msg.ext.velocity;
    entry.started = started;
    voiceLog->record (entry);
}

void VKAudioModule::configVoices (VKCtrlMsg& msg)
{
    // Message types after NoteOn up to StopAll are logged before they are handled, with started
    // false; a NoteOn is logged after, with whether a sample was found.
    if (voiceLog != nullptr && msg.type > VKCtrlMsgType::NoteOn && msg.type <= VKCtrlMsgType::StopAll)
        logMessage (msg, false);

    auto* configurator = instrument->configurator;
    const bool doubling = instrument->doubling;
    // The bus of the doubled voices; without doubling or a configurator every voice runs on bus 0.
    const int c = (doubling && configurator != nullptr) ? configurator->getDoublingComplementIndex() : 0;

    switch (msg.type)
    {
        case VKCtrlMsgType::NoteOn:
        {
            auto* sample = noteOnHelper (msg.ext, 0, 0, nullptr);
            // The doubled side is only started when the main side found a sample, and it gets that
            // sample to pair with.
            if (sample != nullptr && doubling)
                noteOnHelper (msg.ext, 1, c, sample);
            if (voiceLog != nullptr)
                logMessage (msg, sample != nullptr);
            return;
        }

        case VKCtrlMsgType::NoteOff:
            if (auto* v = findMatching (msg, 0, c, true))
                normalRelease (v);
            if (doubling)
                if (auto* v = findMatching (msg, 1, c, true))
                    normalRelease (v);
            break;

        // A held note-off does not release: it marks the voice held and leaves the release to the
        // configurator.
        case VKCtrlMsgType::NoteOffHeld:
            for (int side = 0; side < (doubling ? 2 : 1); ++side)
                if (auto* v = findMatching (msg, side, c, true))
                {
                    v->getConfig().held = true;
                    if (configurator != nullptr)
                        configurator->onVoiceStartRelease (v);
                }
            break;

        // A choke only acts on a side where this exact note sounds; then it fast-releases every
        // voice of the group on that side and bus, whatever their notes.
        case VKCtrlMsgType::StringChoke:
            for (int side = 0; side < (doubling ? 2 : 1); ++side)
            {
                if (findMatching (msg, side, c, false) == nullptr)
                    continue;
                const int n = findVoicesOnString (msg, side == 1, c, scratch);
                for (int i = 0; i < n; ++i)
                    scratch[i]->startFastRelease();
            }
            break;

        // ReleaseAll passes over voices already releasing, while StopAll fast-releases every
        // listed voice, releasing or not.
        case VKCtrlMsgType::ReleaseAll:
            for (size_t i = 0; i < activeVoices.size(); ++i)
                if (activeVoices[i]->isActive() && ! activeVoices[i]->isReleasing())
                    normalRelease (activeVoices[i]);
            break;

        case VKCtrlMsgType::StopAll:
            for (size_t i = 0; i < activeVoices.size(); ++i)
                activeVoices[i]->startFastRelease();
            break;

        default:
            break;
    }
}

// Returns the sample it started or queued, or nullptr when no pool, sample, group or voice was
// found.
VKSample* VKAudioModule::noteOnHelper (VKCtrlExt& ext, int side, int bus, VKSample* mainSample)
{
    if (samplePool == nullptr)
        return nullptr;

    const int boundary = lookupBoundary (ext.sampleGroup, instrument->velocityLayers);
    VKGroup* group = nullptr;
    auto* sample = samplePool->findSample (instrument->currentDBName, ext.sampleGroup, ext.note, ext.velocity,
                                           &boundary, 1, group, instrument->cycleMode, cycleCounter, side == 1,
                                           mainSample, -1);
    if (sample == nullptr || group == nullptr)
        return nullptr;
    // Only the main side records the last tunable sample.
    if (side == 0 && sample->sampleInfo.tuningEnabled)
        instrument->lastTunableSample.store (sample, std::memory_order_relaxed);

    VKVoice* voice = nullptr;
    // A free voice is only taken while fewer voices are active than the polyphony allows.
    if ((int) activeVoices.size() < instrument->polyphony)
        for (int i = 0; i < voiceCount && voice == nullptr; ++i)
            if (! voices[i]->isActive())
                voice = voices[i];

    const bool stealing = voice == nullptr;
    // When stealing, the voice with the smallest start stamp among the active ones is
    // fast-released and given the new note with setPendingNote instead of prepare.
    if (stealing)
    {
        for (auto* v : activeVoices)
            if (voice == nullptr || v->getStartStamp() < voice->getStartStamp())
                voice = v;
        // No free voice and an empty active list, as with a polyphony of 0, starts nothing.
        if (voice == nullptr)
            return nullptr;

        voice->renewStartStamp();
        voice->setQuickFastRelease();
        voice->startFastRelease();
    }

    VKVoice::VoiceConfig config;
    config.key = ext.note;
    config.velocity = (float) ext.velocity;
    config.semitoneOffset = ext.pitchOffset;
    config.startPosition = 0.0;
    config.followsPitchBend = ext.followsBend;
    config.vibrato = ext.vibrato;
    config.releasable = ext.releasable;
    config.gainDivisor = 1.0f;
    config.held = false;
    // A copy, so the configurator's changes stay with this note and leave the group's envelope as
    // it was.
    VKEnvelopeConfig envelope = group->envelope;

    if (auto* configurator = instrument->configurator)
        configurator->configVoicePreparation (config, sample, envelope, ext, voice, bus);

    if (stealing)
    {
        voice->setPendingNote (sample, config, envelope, side, bus);
    }
    else if (voice->prepare (sample, config, envelope, side, bus))
    {
        // Added once, and only while capacity remains, so the list never holds more than maxVoices
        // entries.
        if (std::find (activeVoices.begin(), activeVoices.end(), voice) == activeVoices.end()
            && activeVoices.size() < activeVoices.capacity())
            activeVoices.push_back (voice);
    }
    return sample;
}

void VKAudioModule::removeInactiveVoices()
{
    activeVoices.erase (std::remove_if (activeVoices.begin(), activeVoices.end(),
                                        [] (const VKVoice* v) { return ! v->isActive(); }),
                        activeVoices.end());
}

// Slot 70 sets bit 6 of word 1; slots outside 0..maxVoices-1 are ignored.
void VKAudioModule::requestService (int slot) const noexcept
{
    if (slot >= 0 && slot < maxVoices)
        serviceRequests[slot / 64].fetch_or (uint64_t { 1 } << (slot % 64), std::memory_order_release);
}

void VKAudioModule::refillVoiceBuffers()
{
    const bool streaming = instrument->isStreaming();
    for (int w = 0; w < requestWords; ++w)
    {
        // Taken over before serving: a request made meanwhile waits for the next pass.
        for (uint64_t bits = serviceRequests[w].exchange (0, std::memory_order_acq_rel); bits != 0; bits &= bits - 1)
        {
            // The lowest set bit gives the slot, and bits &= bits - 1 clears it: bits 0b1010 in
            // word 0 serve slots 1 and then 3.
            const int i = w * 64 + __builtin_ctzll (bits);
            if (i >= voiceCount || voices[i] == nullptr)
                continue;
            // Only active voices are refilled, and only in streaming mode, where every voice is a
            // VKDSVoice; queued files are closed for each requested slot either way.
            if (streaming && voices[i]->isActive())
                static_cast<VKDSVoice*> (voices[i])->refill();
            voices[i]->closeQueuedFiles();
        }
    }
}

void VKAudioModule::closeQueuedFiles()
{
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i] != nullptr)
            voices[i]->closeQueuedFiles();
}

// The pending note is dropped first, so a voice stolen for a new note does not start it after this
// reset.
void VKAudioModule::cut (VKVoice* v)
{
    v->dropPendingNote();
    v->renewStartStamp();
    v->setQuickFastRelease();
    v->reset();
}

void VKAudioModule::cutAll()
{
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i] != nullptr && voices[i]->isActive())
            cut (voices[i]);
    activeVoices.clear();
}

// Voices are cut and deleted before the configurator resets, and are rebuilt for the current
// streaming mode only after it.
void VKAudioModule::reInitVoices()
{
    cutAll();
    deleteVoices();
    if (auto* configurator = instrument->configurator)
        configurator->configuratorInitOrReset();
    initVoices (instrument->isStreaming());
}

// Stops at the first null slot; initVoices fills the slots from 0 without gaps.
int VKAudioModule::getAllVoices (VKVoice** out) const
{
    int n = 0;
    while (n < maxVoices && voices[n] != nullptr)
    {
        out[n] = voices[n];
        ++n;
    }
    return n;
}

void VKAudioModule::onVoiceReset (VKVoice* voice)
{
    if (auto* configurator = instrument->configurator)
        configurator->onVoiceReset (voice);
}
