#pragma once

#include "effects/EnvelopeDetectorV1.h"
#include "effects/VKWaveHistory.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// One point of a drawn spectrum: x is the reader's, y the smoothed linear magnitude.
struct EQHistoryData
{
    float x = 0.0f;
    float y = 0.0f;
};

// Transform size, window and display grid for one sample rate.
class FFTResultInterpolator
{
public:
    FFTResultInterpolator (float sampleRate, int numPoints);
    void reInit();

    float sampleRate;
    int numPoints;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
    std::vector<float> frequencies;
    std::vector<int> bins;
    int splineLimitFrequency = 5000;
    int splineLimitBin = 0;
    float binsPerHz = 0.0f;
    float binWidth = 0.0f;
    int fftSize = 2048;
};

// Gathers the samples of one analysis window per period.
struct SpectrumCollector
{
    SpectrumCollector (float sampleRate, float spectraPerSecond, int fftSize);

    std::vector<float> buffer;
    float spectraPerSecond;
    int hopLength;
    int count = 0;
    int fftSize;
};

// Single-writer, single-reader ring of fixed-length spectra.
class FFTBuffer
{
public:
    FFTBuffer (int capacity, int length, double initialValue);

    // Writer: a free slot to fill, or null when full; then publish().
    double* writeSlot() noexcept;
    void publish() noexcept;
    // Reader: the oldest waiting slot, or null; then release().
    const double* readSlot() const noexcept;
    void release() noexcept;
    int getNumReady() const noexcept;
    int getLength() const noexcept { return length; }

private:
    juce::AbstractFifo fifo;
    std::vector<std::vector<double>> slots;
    int length;
};

// Spectra of the equaliser's input and output, and the output's peak levels, for its editor.
// The audio thread windows and transforms each period and publishes the raw bin magnitudes; the
// reader interpolates them onto the display grid and smooths them, so the audio thread neither
// allocates nor meets a spline that rejects non-finite data.
class VKEQHistory
{
public:
    VKEQHistory();
    virtual ~VKEQHistory() = default;

    // Audio thread.
    void updateHistory (const juce::dsp::AudioBlock<float>& block, bool isInput) noexcept;

    // Reader: at most one spectrum per side into y of the first numPoints entries. True when a
    // side delivered one. transformLength, when given, receives the length of the transform
    // the delivered magnitudes come from (it follows the rate).
    bool getHistoryData (std::vector<EQHistoryData>& input, std::vector<EQHistoryData>& output,
                         int* transformLength = nullptr);
    // Reader: the transform length of the current rate.
    int getTransformLength() const;
    // Reader: drops the spectra waiting to be read.
    void drainSpectra();

    // Set-up side (no block running): everything for a new rate. A reader may be delivering on
    // another thread meanwhile; both hold readerLock, which the audio thread never takes.
    void reDeriveAnalysis (float rate);

    float historyRate = 50.0f;
    std::atomic<bool> levelsEnabled { true };
    std::atomic<bool> spectrumEnabled { true };
    float spectraPerSecond = 15.0f;
    int numPoints = 501;
    std::unique_ptr<SpectrumCollector> inputCollector, outputCollector;
    std::vector<double> inputSmoothed, outputSmoothed;
    std::unique_ptr<FFTBuffer> inputSpectra, outputSpectra;
    FFTResultInterpolator interpolator { 44100.0f, 501 };
    VKWaveHistory outputLevelLeft { -70.0f, 50.0f }, outputLevelRight { -70.0f, 50.0f };
    EnvelopeDetectorV1 riseDetector { 0.01 }, fallDetector { 0.2 };
    std::vector<double> interpolated;

    // The display points' spectrum from one set of bin magnitudes (reader side); false when the
    // data cannot be interpolated.
    bool interpolate (const double* magnitudes, std::vector<double>& out) const;

private:
    // Last in the engine's lock order (plugin/PluginProcessor.h): nothing is taken while it is held.
    mutable std::mutex readerLock;
    void analyse (SpectrumCollector& c, FFTBuffer& ring) noexcept;
    bool deliver (FFTBuffer& ring, std::vector<double>& smoothed, std::vector<EQHistoryData>& out);
    void makeRings();
};
