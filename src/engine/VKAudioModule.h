#pragma once

#include "base/VKCtrlMsg.h"
#include "engine/VKVelocityLayers.h"
#include "engine/VKVoice.h"

#include <atomic>
#include <cstdint>
#include <vector>

class VKInstrument;
class VKSamplePool;
class VKVoiceLog;
class VKSample;

// The voice pool of one instrument: turns control messages into voice actions, finds a free
// voice or steals one for each note, and keeps the ordered list of sounding voices that the
// render loop mixes. Audio thread, except the rebuild (audio suspended) and the close-queue
// drain of the disk-streaming thread.
class VKAudioModule : public VKVoice::Listener
{
public:
    static constexpr int maxVoices = 256;

    VKAudioModule (VKInstrument* instrument, VKSamplePool* pool);
    ~VKAudioModule() override;

    void initVoices (bool streaming);

    // Acts on message kinds 0..5; others are ignored.
    void configVoices (VKCtrlMsg& msg);

    // Starts, or queues on a stolen voice, one voice for the note. The sample it plays, or null
    // when the library has none and nothing started.
    VKSample* noteOnHelper (VKCtrlExt& ext, int side, int bus, VKSample* mainSample);

    // Sounding voices of the message's sample group on the given side and bus, in list order.
    // Writes at most maxVoices pointers to out and returns their number.
    int findVoicesOnString (const VKCtrlMsg& msg, bool side, int bus, VKVoice** out) const;

    // Streaming thread: refills what the voices asked for and closes the files they let go.
    void refillVoiceBuffers();

    // Any thread, lock-free: the voice in the slot wants the streaming thread's next pass, to
    // refill its buffers or to close the files it let go. Passes visit only such voices.
    void requestService (int slot) const noexcept;

    // Channels of the streaming buffers the voices are built with: the widest sample of the
    // loaded databases, or stereo while none is loaded (every load builds the voices again).
    int getStreamChannels() const;

    // Closes the files every voice let go, on the calling thread. Only while the streaming thread
    // is held off (VKDSHelper::ScopedPassBlock).
    void closeQueuedFiles();

    // Cuts every voice and builds the pool again for the instrument's polyphony. Only while the
    // audio thread is kept out.
    void reInitVoices();

    // Quick 1 ms stop of a sounding voice, dropping any pending note.
    void cut (VKVoice* voice);

    // Cuts every sounding voice and empties the active list.
    void cutAll();

    int getAllVoices (VKVoice** out) const;
    int getVoiceCount() const noexcept { return voiceCount; }
    VKSamplePool* getSamplePool() const noexcept { return samplePool; }
    VKVoice* getVoice (int index) const noexcept { return index >= 0 && index < voiceCount ? voices[index] : nullptr; }

    // The render loop walks this list by index; it never reallocates.
    std::vector<VKVoice*>& getActiveVoices() noexcept { return activeVoices; }

    // Drops the voices that went idle, keeping the order of the others.
    void removeInactiveVoices();

    void onVoiceReset (VKVoice* voice) override;

    // The one velocity boundary a note of this sample group looks its layer up with.
    static int lookupBoundary (int sampleGroup, const VKVelocityLayers& velocityLayers);

    int cycleCounter = 0;

    // When set, every message acted on is recorded there (offline renders, tests).
    VKVoiceLog* voiceLog = nullptr;

private:
    void logMessage (const VKCtrlMsg& msg, bool started) const;

    bool matches (const VKVoice* voice, const VKCtrlMsg& msg) const;
    VKVoice* findMatching (const VKCtrlMsg& msg, int side, int bus, bool notReleasing) const;
    void normalRelease (VKVoice* voice);
    void deleteVoices();

    static constexpr int requestWords = maxVoices / 64;
    mutable std::atomic<uint64_t> serviceRequests[requestWords] {};
    VKVoice* voices[maxVoices] {};
    // The streaming voices' buffers in one mapping of zero pages: only the buffers of voices that
    // have played become resident, and all of it goes back to the system with the voices.
    struct BufferBlock
    {
        BufferBlock() = default;
        BufferBlock (const BufferBlock&) = delete;
        BufferBlock& operator= (const BufferBlock&) = delete;
        ~BufferBlock() { release(); }
        // Space for `floats` floats, or null when the system has none (the voices then allocate
        // their own).
        float* map (size_t floats);
        void release() noexcept;
        void* base = nullptr;
        size_t bytes = 0;
    };
    BufferBlock voiceBuffers;
    int voiceCount = 0;
    std::vector<VKVoice*> activeVoices;
    VKInstrument* instrument;
    VKSamplePool* samplePool;
    VKVoice* scratch[maxVoices] {};
};
