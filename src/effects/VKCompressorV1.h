#pragma once

#include "amp/CfAttRelEnvelope.h"
#include "amp/VKLKTable.h"
#include "amp/VKPivotPoint.h"
#include "effects/EnvelopeDetectorV1.h"
#include "effects/VKWaveHistory.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

// Metering of the compressor page: input, output and gain-reduction rings, filled on the audio
// thread only while the page shows (historyEnabled).
class CompHistory
{
public:
    CompHistory();

    void updateHistoryStereo (int n);
    void updateHistoryMono (int n);

    std::atomic<bool> historyEnabled { false };
    VKGRHistory grRing;
    VKWaveHistory inLeft { -70.0f, 75.0f }, inRight { -70.0f, 75.0f };
    VKWaveHistory outLeft { -70.0f, 75.0f }, outRight { -70.0f, 75.0f };
    std::vector<std::pair<float, float>> inSamples, outSamples;
    std::vector<float> gainSamples;
    std::vector<int> positions;
    std::atomic<int> channels { 1 };

    // Reader side: empties the five rings (the page does this when it stops polling).
    void clearRings() noexcept;
};

// The gain computer: level detector, static curve table, gain smoother and make-up. Settings are
// written by the parameter thread and read per frame by the audio thread, each value whole.
class CompCore
{
public:
    CompCore();

    // One frame; v is the detector input (|x| for peak, x^2 for RMS).
    template <bool autoRelease, bool rms>
    double computeGain (double v) noexcept;

    // The detectors and the gain as they start: silence heard so far.
    void clearState() noexcept;

    const LKTable* table = nullptr;
    double tableLowDb = -60.0;
    double gain = 1.0;
    std::atomic<double> makeupGain { 1.0 };
    CfAttRelEnvelope manualSmoother;
    PeakAttRelEnvelope peakDetector;
    AttRelEnvelopeV1 rmsDetector;
    double level = 0.0;
    double meanSquare = 0.0;
    double crestPeak = 0.000001;
    double crestAverage = 0.000001;
    EnvelopeDetectorV1 crestFollower { 50.0 };
    CfAttRelEnvelope autoSmoother;
    float autoReleaseScale = 500.0f;
    AutoGainEnvelope autoGainFollower { 10000.0 };
    std::atomic<double> autoGainReference { 1.0 };
    double autoGainState = 1.0;
    std::atomic<float> ratio { 4.0f };
    std::atomic<float> thresholdDb { -18.0f };
    std::atomic<float> knee { 0.0f };
    std::atomic<float> attackMs { 1.0f };
    std::atomic<float> releaseMs { 10.0f };
    std::atomic<float> makeupDb { 1.0f };
    std::atomic<bool> softKnee { false };
    std::atomic<bool> rmsDetection { false };
    std::atomic<bool> autoGain { false };
    std::atomic<bool> autoRelease { false };
    std::atomic<float> detectorAttackMs { 0.1f };
    std::atomic<float> detectorReleaseMs { 1.0f };
    float sampleRate = 44100.0f;
};

// Feed-forward compressor with one gain for both channels, run in place by the rack.
class VKCompressorV1 : public CompHistory, public CompCore
{
public:
    VKCompressorV1();
    ~VKCompressorV1();

    void setSampleRate (float sr);

    // Parameter operations (indices 45 to 55), any non-audio thread.
    void setAttack (float ms);
    void setRelease (float ms);
    void setSoftKnee (bool on);
    void setThreshold (float db);
    void setRatio (float r);
    void setRMSDetection (bool on) { rmsDetection = on; }
    void setAutoGain (bool on) { autoGain = on; }
    void setAutoRelease (bool on) { autoRelease = on; }
    void setMakeupGain (float db);
    void setDetectorAttack (float ms);
    void setDetectorRelease (float ms);

    // Builds a table from the current curve and hands it to the audio thread (the compressor
    // page does this too).
    void publishTableFromCurve();
    void publishTable (std::unique_ptr<LKTable> table);

    // Audio thread: one chunk of at most 512 frames, in place.
    void processChunk (float* const* channels, int numChannels, int n) noexcept;

    // The static gain of the table in use at a detector level in dB (tests, the page's display).
    static double staticGain (const LKTable& table, double levelDb) noexcept;
    const LKTable* getCurrentTable() const noexcept { return currentTable; }
    bool hasPendingTable() const noexcept { return pendingTable.load() != nullptr; }

    PivotPointCollection curve { -60.0f, 0.0f, -60.0f, 0.0f, 0.05f };
    // Serialises the publishers; the audio thread never takes it.
    juce::CriticalSection curveLock;

private:
    void rebuildCurve();
    void adoptPendingTable() noexcept;
    template <bool autoRelease, bool rms>
    void runChunk (float* const* channels, int numChannels, int n) noexcept;

    LKTable* currentTable = nullptr;
    std::atomic<LKTable*> pendingTable { nullptr };
    // The tables the audio thread stopped using; the next publisher frees them, so the audio
    // thread never releases memory. Two: an adoption under way while a publisher collects fills
    // one, and the table that publisher leaves is still adopted into the other (with one, the last
    // table published could wait for ever for a publisher that never comes).
    std::atomic<LKTable*> retiredTables[2] {};
    // Guards the curve's points against two parameter threads at once.
    juce::CriticalSection pointsLock;
};
