/*
 * Measures the equaliser's spectra in two stages. On the audio thread, updateHistory gathers the
 * last fftSize samples of each hop of the first channel, and analyse windows and transforms them
 * and publishes the bin magnitudes to a ring. On the reader's thread, getHistoryData takes the
 * oldest slot per side, spline-interpolates it onto log-spaced display points and smooths it.
 * reDeriveAnalysis rebuilds everything for a new rate under the lock the reader takes.
 */
#include "effects/VKEQHistory.h"
#include "effects/VKEQFilters.h"

#include <boost/math/interpolators/cardinal_cubic_b_spline.hpp>

#include <cmath>

//==============================================================================
FFTResultInterpolator::FFTResultInterpolator (float rate, int points) : sampleRate (rate), numPoints (points)
{
    reInit();
}

void FFTResultInterpolator::reInit()
{
    const auto near = [this] (double r) { return std::abs ((double) sampleRate - r) <= 0.1; };
    // Transform size by rate, within 0.1 Hz: below 44.1 kHz 1024, 44.1 or 48 kHz 2048, 88.2 or 96
    // kHz 4096, any other rate 8192.
    if (sampleRate < 44100.0f && ! near (44100.0))
        fftSize = 1024;
    else if (near (44100.0) || near (48000.0))
        fftSize = 2048;
    else if (near (88200.0) || near (96000.0))
        fftSize = 4096;
    else
        fftSize = 8192;

    fft = std::make_unique<juce::dsp::FFT> ((int) std::lround (std::log2 ((double) fftSize)));
    window = std::make_unique<juce::dsp::WindowingFunction<float>> ((size_t) fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, true);
    binWidth = sampleRate / (float) fftSize;
    binsPerHz = 1.0f / binWidth;

    frequencies.resize ((size_t) std::max (0, numPoints));
    bins.resize (frequencies.size());
    // Display points are evenly spaced in log10 from 20 Hz to 20 kHz: 501 points step 0.006
    // decades.
    const float step = numPoints > 1 ? (EQParamsRange::maxFreqInLog10 - EQParamsRange::minFreqInLog10) / (float) (numPoints - 1) : 0.0f;
    float lg = EQParamsRange::minFreqInLog10;
    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        frequencies[k] = std::pow (10.0f, lg);
        // Points above half the rate (rates below 40 kHz) show the last bin.
        bins[k] = std::min ((int) std::floor (frequencies[k] * (1.0f / binWidth)), fftSize / 2);
        lg += step;
    }
    // Last bin the spline covers: 5000 Hz over 23.4375 Hz bins (48 kHz, 2048 points) truncates to
    // bin 213.
    splineLimitBin = (int) ((float) splineLimitFrequency * binsPerHz);
}

//==============================================================================
SpectrumCollector::SpectrumCollector (float rate, float perSecond, int size)
    : buffer ((size_t) (2 * size), 0.0f), spectraPerSecond (perSecond), hopLength ((int) (rate / perSecond)), fftSize (size)
{
}

//==============================================================================
FFTBuffer::FFTBuffer (int capacity, int length_, double initialValue)
    : fifo (capacity), slots ((size_t) capacity, std::vector<double> ((size_t) length_, initialValue)), length (length_)
{
}

double* FFTBuffer::writeSlot() noexcept
{
    int s1, n1, s2, n2;
    fifo.prepareToWrite (1, s1, n1, s2, n2);
    return n1 > 0 ? slots[(size_t) s1].data() : nullptr;
}

void FFTBuffer::publish() noexcept { fifo.finishedWrite (1); }

const double* FFTBuffer::readSlot() const noexcept
{
    int s1, n1, s2, n2;
    fifo.prepareToRead (1, s1, n1, s2, n2);
    return n1 > 0 ? slots[(size_t) s1].data() : nullptr;
}

void FFTBuffer::release() noexcept { fifo.finishedRead (1); }

int FFTBuffer::getNumReady() const noexcept { return fifo.getNumReady(); }

//==============================================================================
VKEQHistory::VKEQHistory()
{
    // Collectors start at 44.1 kHz to match the interpolator's first rate, so hopLength is 44100 /
    // 15 = 2940 samples.
    inputCollector = std::make_unique<SpectrumCollector> (44100.0f, spectraPerSecond, interpolator.fftSize);
    outputCollector = std::make_unique<SpectrumCollector> (44100.0f, spectraPerSecond, interpolator.fftSize);
    riseDetector.setSampleRate (44100.0);
    fallDetector.setSampleRate (44100.0);
    interpolated.resize ((size_t) numPoints);
    inputSmoothed.assign ((size_t) numPoints, 0.0);
    outputSmoothed.assign ((size_t) numPoints, 0.0);
    makeRings();
}

void VKEQHistory::makeRings()
{
    // A slot holds bins 0 to fftSize/2, 1025 for 2048 points; each ring has 32 slots primed with a
    // tiny non-zero magnitude.
    const int bins = interpolator.fftSize / 2 + 1;
    inputSpectra = std::make_unique<FFTBuffer> (32, bins, 1e-12);
    outputSpectra = std::make_unique<FFTBuffer> (32, bins, 1e-12);
}

void VKEQHistory::reDeriveAnalysis (float rate)
{
    const std::lock_guard<std::mutex> lock (readerLock);
    // Interpolator and rings are rebuilt only for a new rate; the collectors are always replaced,
    // which restarts each hop from count 0.
    if (interpolator.sampleRate != rate)
    {
        interpolator.sampleRate = rate;
        interpolator.reInit();
        makeRings();
    }
    inputCollector = std::make_unique<SpectrumCollector> (rate, spectraPerSecond, interpolator.fftSize);
    outputCollector = std::make_unique<SpectrumCollector> (rate, spectraPerSecond, interpolator.fftSize);
    riseDetector.setSampleRate (rate);
    fallDetector.setSampleRate (rate);
}

void VKEQHistory::updateHistory (const juce::dsp::AudioBlock<float>& block, bool isInput) noexcept
{
    const int n = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();
    if (n <= 0 || channels <= 0)
        return;

    // Output meters only, at most two channels; the left meter's tick decides when both insert, so
    // the two stay in step.
    if (levelsEnabled.load (std::memory_order_relaxed) && ! isInput && channels <= 2)
    {
        const float* l = block.getChannelPointer (0);
        const float* r = channels > 1 ? block.getChannelPointer (1) : nullptr;
        for (int i = 0; i < n; ++i)
        {
            outputLevelLeft.fold (l[i]);
            if (r != nullptr)
                outputLevelRight.fold (r[i]);
            if (outputLevelLeft.tick())
            {
                outputLevelLeft.insert();
                if (r != nullptr)
                    outputLevelRight.insert();
            }
        }
    }

    if (! spectrumEnabled.load (std::memory_order_relaxed))
        return;

    auto& c = isInput ? *inputCollector : *outputCollector;
    auto& ring = isInput ? *inputSpectra : *outputSpectra;
    const float* x = block.getChannelPointer (0);
    // e is where the window starts in each hop, the window being the last fftSize samples before
    // the hop ends; count is the position reached in the hop.
    const int e = c.hopLength - c.fftSize;
    const int total = c.count + n;
    if (total - e <= 0)
    {
        c.count = total;
        return;
    }
    // The block crosses the end of the hop: the k samples just before the end fill the window's
    // tail, the over samples after it begin the next hop, and the window is analysed.
    if (total > c.hopLength)
    {
        const int over = total - c.hopLength;
        const int k = std::min (n - over, c.fftSize);
        c.count = over < c.hopLength ? over : 0;
        if (k > 0)
            std::copy (x + (n - over - k), x + (n - over), c.buffer.begin() + (c.fftSize - k));
        analyse (c, ring);
        return;
    }
    // The block ends inside the hop: its last k samples land in the window up to position total -
    // e. With hop 2940 and window 2048 (e 892), count 800 and 512 samples give total 1312, so
    // samples 92..511 fill window positions 0..419.
    const int k = std::min (total - e, n);
    const bool complete = total == c.hopLength;
    c.count = complete ? 0 : total;
    if (k > 0)
        std::copy (x + (n - k), x + n, c.buffer.begin() + (total - e - k));
    if (complete)
        analyse (c, ring);
}

void VKEQHistory::analyse (SpectrumCollector& c, FFTBuffer& ring) noexcept
{
    double* slot = ring.writeSlot();
    // A full ring drops the spectrum; so does a collector sized for another transform than the
    // interpolator's.
    if (slot == nullptr || c.fftSize != interpolator.fftSize)
        return;
    interpolator.window->multiplyWithWindowingTable (c.buffer.data(), (size_t) c.fftSize);
    interpolator.fft->performRealOnlyForwardTransform (c.buffer.data(), true);
    // Bin 0 becomes a tiny real value, so its magnitude is 1e-14 whatever the input's offset.
    c.buffer[0] = 1e-14f;
    c.buffer[1] = 0.0f;
    const int numBins = c.fftSize / 2 + 1;
    for (int j = 0; j < numBins; ++j)
    {
        const double m = std::hypot ((double) c.buffer[(size_t) (2 * j)], (double) c.buffer[(size_t) (2 * j + 1)]);
        // A non-finite input sample spoils the whole spectrum: drop it, keep the ring clean.
        if (! std::isfinite (m))
            return;
        slot[j] = m;
    }
    ring.publish();
}

bool VKEQHistory::interpolate (const double* m, std::vector<double>& out) const
{
    out.resize ((size_t) interpolator.numPoints);
    const int limit = interpolator.splineLimitBin;
    try
    {
        // A cubic B-spline through bins 0..limit, binWidth apart from 0 Hz; Boost throws on data
        // it cannot fit, which turns into false.
        boost::math::interpolators::cardinal_cubic_b_spline<double> spline (m, m + limit + 1, 0.0, (double) interpolator.binWidth);
        const double end = (double) limit * (double) interpolator.binWidth;
        for (size_t k = 0; k < out.size(); ++k)
        {
            const float f = interpolator.frequencies[k];
            // Points up to 5000 Hz are read from the spline, clamped to its last knot and rounded
            // to float precision; higher points take their bin's magnitude directly.
            out[k] = f <= (float) interpolator.splineLimitFrequency ? (double) (float) spline (std::min ((double) f, end))
                                                                   : m[interpolator.bins[k]];
        }
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool VKEQHistory::deliver (FFTBuffer& ring, std::vector<double>& smoothed, std::vector<EQHistoryData>& out)
{
    const double* m = ring.readSlot();
    if (m == nullptr)
        return false;
    const bool ok = interpolate (m, interpolated);
    // Released whether or not interpolation succeeded, so a bad spectrum is dropped instead of
    // holding the ring.
    ring.release();
    if (! ok)
        return false;
    const double rise = riseDetector.getCoeff(), fall = fallDetector.getCoeff();
    for (size_t i = 0; i < smoothed.size() && i < interpolated.size(); ++i)
    {
        // One-pole smoothing with the rise detector's coefficient when the value goes up and the
        // fall detector's when it goes down: with c 0.3, a smoothed 1.0 and a new 2.0 give 1.3.
        const double c = interpolated[i] > smoothed[i] ? rise : fall;
        smoothed[i] = interpolated[i] * c + smoothed[i] * (1.0 - c);
    }
    const size_t count = std::min (out.size(), smoothed.size());
    for (size_t i = 0; i < count; ++i)
        out[i].y = (float) smoothed[i];
    return true;
}

bool VKEQHistory::getHistoryData (std::vector<EQHistoryData>& input, std::vector<EQHistoryData>& output,
                                  int* transformLength)
{
    const std::lock_guard<std::mutex> lock (readerLock);
    if (transformLength != nullptr)
        *transformLength = interpolator.fftSize;
    // Both sides are tried on each call, at most one spectrum each, so a reader calling less often
    // than spectraPerSecond leaves spectra waiting.
    const bool a = deliver (*inputSpectra, inputSmoothed, input);
    const bool b = deliver (*outputSpectra, outputSmoothed, output);
    return a || b;
}

int VKEQHistory::getTransformLength() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return interpolator.fftSize;
}

void VKEQHistory::drainSpectra()
{
    const std::lock_guard<std::mutex> lock (readerLock);
    for (auto* ring : { inputSpectra.get(), outputSpectra.get() })
        if (ring != nullptr)
            while (ring->readSlot() != nullptr)
                ring->release();
}
