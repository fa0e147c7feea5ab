/*
 * Converts engine-rate audio to the host's rate through a chain of stages: up to two doublings by
 * paired all-pass branches, then optionally a 2:3 polyphase resampler whose phase outputs pass
 * through a sixth-order Butterworth. The constructor picks the chain from a table keyed by host
 * rate and scales the engine rate to match. Before each process call, computeCounts must run with
 * store set for the same host frame count, which yields both each stage's output count and the
 * number of engine frames to supply.
 */
#include "engine/WavSRC.h"


#include <cmath>

//==============================================================================
const std::vector<float> TwoXInterpolator::coefficients_[2] = { { 0.1108f, 0.6428f }, { 0.3651f, 0.8853f } };

TwoXInterpolator::TwoXInterpolator()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (float a : coefficients_[0])
            branchA[ch].emplace_back (a);
        for (float b : coefficients_[1])
            branchB[ch].emplace_back (b);
    }
}

float TwoXInterpolator::branch (std::vector<AllPassSection>& sections, float x) noexcept
{
    for (auto& s : sections)
        x = s.process (x);
    return x;
}

void TwoXInterpolator::interpolateChannel (int ch, const float* in, int numIn, float* out, int numOut, bool lastChannel)
{
    // The pending flag belongs to the stage; it changes only once every channel has used it.
    // A call for no output (the next stage still had a sample of its own pending) keeps it.
    int o = 0;
    bool stillPending = pending != 0;
    if (pending != 0 && numOut > 0)
    {
        out[o++] = pendingSample[ch];
        --numOut;
        stillPending = false;
    }

    // An odd request, one less than twice the inputs, emits only branch A for the last input and
    // holds its branch B output: with nothing pending, 5 outputs take 3 inputs and leave one held.
    const bool keepLast = numOut == 2 * numIn - 1;
    const int full = keepLast ? numIn - 1 : numIn;
    for (int i = 0; i < full; ++i)
    {
        // Each input yields two outputs, branch A first and then branch B, which doubles the rate.
        out[o++] = branch (branchA[ch], in[i]);
        out[o++] = branch (branchB[ch], in[i]);
    }
    if (keepLast && numIn > 0)
    {
        out[o++] = branch (branchA[ch], in[numIn - 1]);
        pendingSample[ch] = branch (branchB[ch], in[numIn - 1]);
    }
    if (lastChannel)
        pending = (keepLast && numIn > 0) || stillPending ? 1 : 0;
}

void TwoXInterpolator::interpolate (const float* in, int numIn, float* out, int numOut)
{
    interpolateChannel (0, in, numIn, out, numOut, true);
}

void TwoXInterpolator::interpolate (const float** in, int numIn, float** out, int numOut)
{
    interpolateChannel (0, in[0], numIn, out[0], numOut, false);
    interpolateChannel (1, in[1], numIn, out[1], numOut, true);
}

int TwoXInterpolator::getExpectedInputNumber (int numOut) const
{
    // Half the outputs the pending sample does not give, rounded up; none when it gives them all.
    const int n = numOut - pending;
    // With one sample pending, 4 outputs need (3 + 1) / 2 = 2 inputs: the held sample comes first,
    // then both outputs of the first input, then branch A of the second, whose branch B is held
    // again.
    return n > 0 ? (n + 1) / 2 : 0;
}

//==============================================================================
DirectForm::DirectForm (std::vector<float> taps) : c (std::move (taps))
{
    const int n = (int) c.size();
    delay.assign ((size_t) std::max (1, n - 1), 0.0f);
    products.assign ((size_t) std::max (1, n - 1), 0.0f);
    // Any start index gives the same results because the line is zero-filled; the newest past
    // input sits at writePosition and older ones follow at rising indices, wrapping around.
    writePosition = (n - 1) / 2;
}

void DirectForm::process (float x) noexcept
{
    const int n = (int) c.size();
    if (n <= 1)
    {
        output = n == 1 ? c[0] * x : 0.0f;
        return;
    }

    const int len = n - 1;
    const int w = writePosition;
    // Products D[(w + j) mod len] * c[j + 1], in two runs around the wrap.
    const int firstRun = len - w;
    juce::FloatVectorOperations::multiply (products.data(), delay.data() + w, c.data() + 1, firstRun);
    if (w > 0)
        juce::FloatVectorOperations::multiply (products.data() + firstRun, delay.data(), c.data() + 1 + firstRun, w);

    // Tap 0 weights the current input before x enters the line, so tap j + 1 weights the input
    // from j + 1 frames back.
    float sum = c[0] * x;
    for (int j = 0; j < len; ++j)
        sum += products[(size_t) j];
    output = sum;

    writePosition = writePosition == 0 ? len - 1 : writePosition - 1;
    delay[(size_t) writePosition] = x;
}

//==============================================================================
// A sixth-order Butterworth low-pass as three biquad sections (bilinear transform), run in
// transposed direct form II in double precision.
struct SRCFilter::Design
{
    struct Section
    {
        double b0, b1, b2, a1, a2;
    };
    Section sections[3];
    double state[2][3][2] {};

    Design (double sampleRate, double cutoff)
    {
        // This is the pre-warped bilinear constant: at 96 kHz with an 18 kHz cutoff, k =
        // tan(0.1875 pi), about 0.668.
        const double k = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        for (int i = 0; i < 3; ++i)
        {
            // The angles 15, 45 and 75 degrees give section Qs of about 1.93, 0.71 and 0.52, the
            // three pole pairs of a sixth-order Butterworth.
            const double theta = juce::MathConstants<double>::pi * (2.0 * i + 1.0) / 12.0;
            const double q = 1.0 / (2.0 * std::sin (theta));
            const double norm = 1.0 / (1.0 + k / q + k * k);
            auto& s = sections[i];
            s.b0 = k * k * norm;
            s.b1 = 2.0 * s.b0;
            s.b2 = s.b0;
            s.a1 = 2.0 * (k * k - 1.0) * norm;
            s.a2 = (1.0 - k / q + k * k) * norm;
        }
    }

    double step (int ch, int s, double x) noexcept
    {
        const auto& sec = sections[s];
        auto& z = state[ch][s];
        const double y = sec.b0 * x + z[0];
        z[0] = sec.b1 * x - sec.a1 * y + z[1];
        z[1] = sec.b2 * x - sec.a2 * y;
        return y;
    }

    void run (int ch, int n, float* data) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            double x = data[i];
            for (int s = 0; s < 3; ++s)
                x = step (ch, s, x);
            data[i] = (float) x;
        }
    }

    // Both channels in one loop: two independent chains keep the processor busy.
    void runStereo (int n, float* left, float* right) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            double l = left[i], r = right[i];
            for (int s = 0; s < 3; ++s)
            {
                l = step (0, s, l);
                r = step (1, s, r);
            }
            left[i] = (float) l;
            right[i] = (float) r;
        }
    }
};

SRCFilter::SRCFilter (double sampleRate) : design (std::make_unique<Design> (sampleRate, 18000.0)) {}
SRCFilter::~SRCFilter() = default;

void SRCFilter::process (int n, float* data) noexcept
{
    design->run (0, n, data);
}

void SRCFilter::process (int n, float* const* channels) noexcept
{
    design->runStereo (n, channels[0], channels[1]);
}

//==============================================================================
PolyphaseDecimator::PolyphaseDecimator (int up, int down, const std::vector<float>& taps, std::shared_ptr<SRCFilter> f)
    : L (up), M (down), filter (std::move (f))
{
    // The taps are dealt out by phase, so phase p takes taps p, p + L, p + 2L and so on; with four
    // taps and L = 2 each phase gets two, which selects the two-tap filter type.
    const int tapsPerPhase = (int) taps.size() / L;
    for (int p = 0; p < L; ++p)
    {
        std::vector<float> phaseTaps;
        for (int t = 0; t < tapsPerPhase; ++t)
            phaseTaps.push_back (taps[(size_t) (p + t * L)]);

        for (int ch = 0; ch < 2; ++ch)
        {
            if (tapsPerPhase == 2)
                twoTapPhases[ch].emplace_back (phaseTaps.front(), phaseTaps.back());
            else
                phases[ch].push_back (std::make_unique<DirectForm> (phaseTaps));
        }
    }

    std::vector<float> q ((size_t) L);
    phaseOffsets.resize ((size_t) L);
    int s = 0;
    // phaseOffsets records the running position s in 1/L input frames, and q counts the whole
    // inputs each step of M crosses: for L = 2 and M = 3 the offsets are 0 and 1 and q is 1, then
    // 2.
    for (int p = 0; p < L; ++p)
    {
        phaseOffsets[(size_t) p] = (float) s;
        s += M;
        int k = 0;
        while (s >= L)
        {
            s -= L;
            ++k;
        }
        q[(size_t) p] = (float) k;
    }
    inputsPerOutput.resize ((size_t) L);
    // The counts are rotated by one, so each entry gives the inputs to feed before that phase is
    // read: phase 0 needs 2 and phase 1 needs 1, three inputs for every two outputs.
    inputsPerOutput[0] = q[(size_t) (L - 1)];
    for (int p = 1; p < L; ++p)
        inputsPerOutput[(size_t) p] = q[(size_t) (p - 1)];

    for (auto& outputs : phaseOutputs)
        outputs.assign ((size_t) L, 0.0f);
}

namespace
{
// The two-tap filter is final: called through its own type, nothing is looked up per sample.
DirectFormO1& phaseFilter (DirectFormO1& f) noexcept { return f; }
DirectFormBase& phaseFilter (std::unique_ptr<DirectFormBase>& f) noexcept { return *f; }
} // namespace

template <class Phase>
void PolyphaseDecimator::feed (std::vector<Phase>& filters, float x, float* outputs) noexcept
{
    for (size_t j = 0; j < filters.size(); ++j)
    {
        auto& phase = phaseFilter (filters[j]);
        phase.process (x);
        outputs[j] = phase.getOutput();
    }
}

template <class Phase>
void PolyphaseDecimator::run (std::vector<Phase>* filters, const float* const* in, int numChannels, int numIn,
                              float* const* out, int numOut)
{
    float* const channels[2] = { phaseOutputs[0].data(), phaseOutputs[1].data() };
    int consumed = 0;
    for (int o = 0; o < numOut; ++o)
    {
        // Every input passes through all phase filters, and the Butterworth then runs over the L
        // phase outputs as L consecutive samples, that is, at L times the input rate.
        const int needed = (int) inputsPerOutput[(size_t) phaseIndex];
        for (int i = 0; i < needed && consumed < numIn; ++i, ++consumed)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                feed (filters[ch], in[ch][consumed], channels[ch]);
            if (numChannels == 2)
                filter->process (L, channels);
            else
                filter->process (L, channels[0]);
        }
        for (int ch = 0; ch < numChannels; ++ch)
            out[ch][o] = phaseOutputs[(size_t) ch][(size_t) phaseIndex];
        phaseIndex = (phaseIndex + 1) % L;
    }
}

void PolyphaseDecimator::interpolate (const float* in, int numIn, float* out, int numOut)
{
    const float* const input[1] = { in };
    float* const output[1] = { out };
    if (! twoTapPhases[0].empty())
        run (twoTapPhases, input, 1, numIn, output, numOut);
    else
        run (phases, input, 1, numIn, output, numOut);
}

void PolyphaseDecimator::interpolate (const float** in, int numIn, float** out, int numOut)
{
    if (! twoTapPhases[0].empty())
        run (twoTapPhases, in, 2, numIn, out, numOut);
    else
        run (phases, in, 2, numIn, out, numOut);
}

int PolyphaseDecimator::getExpectedInputNumber (int numOut) const
{
    if (numOut <= 0)
        return 0;
    // Counts 1/L steps up to the last output's final input and converts them back to frames: at
    // phase 0, 2 outputs give t = 3 + 4 - 2 = 5 and 5 / 2 + 1 = 3 inputs, while at phase 1 one
    // output gives t = 1 and needs 1 input.
    const float t = (float) (numOut - 1) * (float) M + inputsPerOutput[(size_t) phaseIndex] * (float) L
                    - ((float) L - phaseOffsets[(size_t) phaseIndex]);
    return (int) t / L + 1;
}

//==============================================================================
const std::vector<float> WavSRC::coefficients2x_ = { 0.1108f, 0.3651f, 0.6428f, 0.8853f };

namespace
{
struct Plan
{
    int hostRate, engineRate, numTwoX;
    bool decimate;
    double filterRate;
};

// Each row gives the host rate, the engine rate, the number of doublings, whether the 2:3 stage
// follows, and the rate its filter runs at; 32 kHz, for instance, runs the engine at 48 kHz and
// resamples straight down.
constexpr Plan plans[] = {
    { 32000, 48000, 0, true, 96000.0 },  { 44100, 44100, 0, false, 0.0 },     { 48000, 48000, 0, false, 0.0 },
    { 64000, 48000, 1, true, 192000.0 }, { 88200, 44100, 1, false, 0.0 },     { 96000, 48000, 1, false, 0.0 },
    { 176400, 44100, 2, false, 0.0 },    { 192000, 48000, 2, false, 0.0 },
};

// Hosts at rates without a plan of their own take the stages of the nearest plan, with the engine
// running at the rate those stages turn into the host's (100 kHz: 50 kHz and one doubling), so
// that pitch and tempo stay right.
const Plan& planFor (int rate)
{
    const Plan* best = &plans[0];
    for (const auto& p : plans)
        if (std::abs (p.hostRate - rate) < std::abs (best->hostRate - rate))
            best = &p;
    return *best;
}
} // namespace

WavSRC::WavSRC (int requestedRate)
{
    const int rate = juce::jlimit (32000, 192000, requestedRate);
    const auto& plan = planFor (rate);
    hostRate = rate;
    // The engine rate is scaled by the plan's own ratio: 60 kHz takes the 64 kHz plan and runs the
    // engine at lround(60000 * 48000 / 64000) = 45000.
    engineRate = (int) std::lround ((double) rate * plan.engineRate / plan.hostRate);
    // The filter rate scales the same way, to 180 kHz in that example.
    const double filterRate = plan.filterRate * rate / plan.hostRate;

    for (int i = 0; i < plan.numTwoX; ++i)
        stages.push_back (std::make_unique<TwoXInterpolator>());
    if (plan.decimate)
        stages.push_back (std::make_unique<PolyphaseDecimator> (2, 3, coefficients2x_,
                                                                std::make_shared<SRCFilter> (filterRate)));

    // Only the 64 kHz plan doubles to more frames than the host gets, 3 / 2 as many, so its
    // buffers are sized for that.
    for (auto& b : intermediate)
        b.setSize (2, plan.hostRate == 64000 ? chunkSize * 3 / 2 : chunkSize);
}

int WavSRC::computeCounts (int numHostFrames, bool store)
{
    // Walks from the host end back to the engine: at 64 kHz, 512 host frames need 768 frames into
    // the resampler and so 384 engine frames, and with no stages the count comes back unchanged.
    int c = numHostFrames;
    for (int k = (int) stages.size() - 1; k >= 0; --k)
    {
        if (store)
            outputCounts[k] = c;
        c = stages[(size_t) k]->getExpectedInputNumber (c);
    }
    return c;
}

void WavSRC::process (const float** input, int numChannels, int numEngineFrames, float** output)
{
    const float* in[2] = { input[0], numChannels > 1 ? input[1] : nullptr };
    int numIn = numEngineFrames;
    const int last = (int) stages.size() - 1;

    for (int k = 0; k <= last; ++k)
    {
        float* out[2];
        if (k == last)
        {
            out[0] = output[0];
            out[1] = numChannels > 1 ? output[1] : nullptr;
        }
        else
        {
            out[0] = intermediate[k].getWritePointer (0);
            out[1] = intermediate[k].getWritePointer (1);
        }

        auto& stage = *stages[(size_t) k];
        if (numChannels > 1)
            stage.interpolate (in, numIn, out, outputCounts[k]);
        else
            stage.interpolate (in[0], numIn, out[0], outputCounts[k]);

        in[0] = out[0];
        in[1] = out[1];
        numIn = outputCounts[k];
    }
}
