#pragma once

#include "amp/VKBuffer.h"
#include "effects/VKWaveHistory.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include "effects/FxMutex.h"

#include <mutex>
#include <vector>

// One tap of the delay: a stereo feedback line whose length is a whole number of grid units at
// the host tempo, with low- and high-cut filters on what leaves it.
class VKDelayCore
{
public:
    // Longest line a tap holds. The lines are allocated to this length off the audio thread, so a
    // tempo change on the audio thread only moves the end of the line.
    static constexpr float maxDelaySeconds = 12.0f;

    static const std::array<double, 18> vecCoeffDelay_;
    static const char* const slapNames[18];

    VKDelayCore();

    // Set-up side; allocates the lines for the rate when `allocate` (the tap is in use or may be).
    void setSampleRate (double rate);
    // Audio or set-up side (the unit's mutex held): never allocates.
    void setBPM (double bpm, int beatUnit) noexcept;
    void setSlaps (int n) noexcept;
    void setGrid (int index) noexcept;

    // Filter designs: the caller holds the unit's mutex, so a running tap never sees them change
    // halfway.
    void initLowCutFilter();
    void initHighCutFilter();

    // One frame in place.
    void process (float* left, float* right) noexcept;
    // The left half of a frame (mono chunks).
    float processLeft (float in) noexcept;

    void setFeedback (float percent) noexcept;
    void setPan (float percent) noexcept;
    void setVolumeGain (float db) noexcept;
    void setLowCutEnabled (bool on) noexcept { lowCutOn = on; }
    void setHighCutEnabled (bool on) noexcept { highCutOn = on; }

    // Lines at full length for the current rate (off the audio thread).
    void ensureLines();
    // Silence in the lines and the cut filters; the unit's mutex held.
    void clearLines() noexcept;
    bool hasLines() const noexcept { return ! lineL.empty(); }
    // Nothing has run through the lines since they were made or cleared: clearing has nothing to do.
    bool linesClean = true;

    int writePos = 0;
    int lengthSamples = 1;
    double bpm = 60.0;
    int beatUnit = 1;
    float delaySeconds = 0.0f;
    std::atomic<float> feedbackGain { 0.5f };
    std::atomic<float> wetGain { 1.0f };
    std::vector<float> lineL, lineR;
    float sampleRate = 0.0f;
    std::atomic<float> panGainL { 1.0f }, panGainR { 1.0f };
    float panValue = 0.0f;
    juce::dsp::IIR::Filter<float> lowCutL, lowCutR, highCutL, highCutR;
    float highCutHz = 3000.0f;
    float lowCutHz = 150.0f;
    float feedbackPercent = 50.0f;
    float volumeDb = 0.0f;
    float panPercent = 0.0f;
    int slaps = 2;
    int gridIndex = 1;
    bool enabled = false;
    std::atomic<bool> lowCutOn { false };
    std::atomic<bool> highCutOn { false };
    bool activated = false;

private:
    void recomputeLines() noexcept;
    int capacity() const noexcept { return (int) lineL.size(); }
};

// The delay's meters: dry input, wet output with its send gain, and the reverb send, per channel.
class VKDelayHistory
{
public:
    VKDelayHistory();

    void updateHistoryStereo (float inL, float inR, float wetL, float wetR, float sendL, float sendR, float gain) noexcept;
    void updateHistoryMono (float in, float wet, float send, float gain) noexcept;
    void clear() noexcept;

    VKWaveHistory inLeft { -200.0f, 50.0f }, inRight { -200.0f, 50.0f };
    VKWaveSend wetLeft, wetRight;
    VKWaveHistory sendLeft { -200.0f, 50.0f }, sendRight { -200.0f, 50.0f };
};

// Up to six taps side by side; their sum goes to the rack's output and to the reverb.
class VKDelayV1
{
public:
    static constexpr int numTaps = 6;

    VKDelayV1();
    ~VKDelayV1();

    void setSampleRate (float rate);
    void updateBPM (double bpm, int beatUnit) noexcept;

    void setGrid (int index);
    void setTapSlaps (int tap, int n);
    // Set-up side: a tap that joins while the delay is switched on gets its lines here.
    void setTapActivated (int tap, bool on);
    // The delay's switch. Lines are made only for activated taps of a delay that is switched on
    // (twelve seconds a channel each, so a delay that is off holds none); a delay on its own is
    // on. Set-up side: switching on makes the lines the activated taps lack, and the taps join
    // once they have them.
    void setSwitchedOn (bool on);
    // Whether switching on (tap -1) or activating the tap would make lines: a live audio thread
    // leaves that to the message thread, and the delay lets its input pass until then.
    bool wouldMakeLines (int tap) const noexcept;
    void setTapEnabled (int tap, bool on);
    void setSendLevel (float db) noexcept;
    void setReverbSendLevel (float db) noexcept;
    void setSendLocked (bool b) noexcept { sendLocked = b; }
    void setHistoryEnabled (bool b) noexcept { historyEnabled = b; }
    // Taps' filters and levels; tap 0..5. Filter designs take the mutex.
    void setTapFeedback (int tap, float percent) noexcept;
    void setTapPan (int tap, float percent) noexcept;
    void setTapVolume (int tap, float db) noexcept;
    void setTapLowCutEnabled (int tap, bool on) noexcept;
    void setTapHighCutEnabled (int tap, bool on) noexcept;
    void setTapLowCutFrequency (int tap, float hz);
    void setTapHighCutFrequency (int tap, float hz);

    // Caller holds the mutex.
    void updateInstanceNumber_();
    // Lines at full length for a tap that has none, allocated outside the mutex (the tap is not in
    // use while it has none); handing them over counts the taps in use again.
    void makeLines (VKDelayCore& t);

    // Every tap's line and filters, and the spread line, back to silence.
    void clearLines() noexcept;

    // Audio thread: renders the taps in use from the chunk (1 or 2 channels) into the two
    // buffers from frame 0, their sum scaled by one over the taps it ran, then meters. Takes the
    // mutex for the rendering only.
    void render (const float* const* in, int numChannels, int n, float* const* wet, float* const* send) noexcept;

    // The gains the render puts on the sum of that many taps for the output and for the reverb,
    // from the latest levels: levels and taps change on their own threads, so nothing derived
    // from them is stored.
    float sendGainOver (int numTaps) const noexcept { return linear (sendDb.load()) * tapNorm (numTaps); }
    float reverbSendGainOver (int numTaps) const noexcept { return linear (reverbSendDb.load()) * tapNorm (numTaps); }
    // The same for the taps in use now.
    float getSendGain() const noexcept { return sendGainOver (getInUseCount()); }
    float getReverbSendGain() const noexcept { return reverbSendGainOver (getInUseCount()); }

    int getInUseCount() const noexcept { return inUseCount.load (std::memory_order_acquire); }
    // Audio side: the longest line of the taps the last render ran, in frames.
    int getLongestLine() const noexcept { return longestLine; }
    VKDelayCore& getTap (int tap) noexcept { return *taps[(size_t) tap]; }

    VKDelayHistory history;
    std::atomic<bool> historyEnabled { false };
    mutable FxMutex mutex;
    std::array<std::unique_ptr<VKDelayCore>, numTaps> taps;
    std::array<VKDelayCore*, numTaps> activeTaps {};
    std::atomic<int> activatedCount { 0 };
    std::atomic<int> inUseCount { 0 };
    std::atomic<bool> sendLocked { false };
    CircularBufferMono spreadLine { 0.007f, 0.007f };
    float sampleRate = 0.0f;
    // Written by send-level automation, which may come on the audio thread.
    std::atomic<float> sendDb { -9.0f };
    std::atomic<float> reverbSendDb { -9.0f };
    // The tempo the taps run at, kept for taps whose lines are allocated later.
    double lastBpm = 60.0;
    int lastBeatUnit = 1;
    int longestLine = 0;
    // Under the mutex; see setSwitchedOn.
    bool switchedOn = true;

    static float linear (float db) noexcept;
    // One over that many taps; no taps add up to nothing.
    static float tapNorm (int numTaps) noexcept { return numTaps > 0 ? (float) (1.0 / (double) numTaps) : 0.0f; }
};
