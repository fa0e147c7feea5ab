/*
 * Declares the pole-zero layouts, the stage cascade that filters with them, and the fixed-size
 * Butterworth design classes that own their storage. A design inherits a storage struct of analog
 * pairs, digital pairs and stages, and passes pointers to it down to its layouts and its Cascade,
 * which never own memory. setup() fills the analog layout, transforms it into the digital one and
 * sets the cascade's stages. process() then runs samples through them with caller-held
 * DirectFormII state and offset.
 */
#pragma once

#include <complex>
#include <vector>

// Butterworth low-, high- and band-pass designs of order 1..6 with a resonance control,
// cascades of second-order stages, and Laguerre's root finder. Nothing here allocates: every
// design object carries storage for its largest order.
namespace Dsp
{
using complex_t = std::complex<double>;

const complex_t& infinity() noexcept;
bool isInfinite (const complex_t& c) noexcept;

// Two poles and two zeros; a pair whose second pole and zero are 0 is a first-order stage.
struct PoleZeroPair
{
    complex_t poles[2] {};
    complex_t zeros[2] {};

    // The comparison with 0 is exact, so only a pair whose second pole and zero are exactly zero
    // counts as first-order.
    bool isSinglePole() const noexcept { return poles[1] == 0.0 && zeros[1] == 0.0; }
};

// An ordered list of poles in borrowed storage, counted in poles but stored two per PoleZeroPair.
// operator[] takes a pair index, so pair i holds poles 2i and 2i + 1. normalW (radians per sample)
// and normalGain tell setLayout() where to normalise and to what gain.
class LayoutBase
{
public:
    LayoutBase (PoleZeroPair* storage, int maxPoles) noexcept : pairs (storage), maxPoles (maxPoles) {}

    void reset() noexcept { numPoles = 0; }
    int getNumPoles() const noexcept { return numPoles; }
    int getMaxPoles() const noexcept { return maxPoles; }

    void add (const complex_t& pole, const complex_t& zero) noexcept;
    void addPoleZeroConjugatePairs (const complex_t& pole, const complex_t& zero) noexcept;
    void add (const PoleZeroPair& pair) noexcept;

    const PoleZeroPair& operator[] (int pairIndex) const noexcept { return pairs[pairIndex]; }

    double normalW = 0.0;
    double normalGain = 1.0;

private:
    PoleZeroPair* pairs;
    int maxPoles;
    int numPoles = 0;
};

struct Stage
{
    // setLayout() sets a0 to 1. The processing code reads only a1, a2, b0, b1 and b2, taking the
    // denominator as 1 + a1 z^-1 + a2 z^-2.
    double a0 = 1, a1 = 0, a2 = 0, b1 = 0, b2 = 0, b0 = 1;
};

struct DirectFormII
{
    // d1 is the newest intermediate w and d2 the one before it.
    double d1 = 0.0, d2 = 0.0;
    void reset() noexcept { d1 = d2 = 0.0; }
};

template <int MaxStages>
struct CascadeStages
{
    struct State
    {
        // Starts at 1e-8. reset() clears only the delays, so the offset keeps its current sign and
        // size.
        double offset = 1e-8;
        DirectFormII stages[MaxStages];

        void reset() noexcept
        {
            for (auto& s : stages)
                s.reset();
        }
    };
};

class Cascade
{
public:
    // Stages live in storage owned by the design; maxStages caps what setLayout() fills.
    Cascade (Stage* storage, int maxStages) noexcept : stages (storage), maxStages (maxStages) {}

    void setLayout (const LayoutBase& layout) noexcept;
    complex_t response (double normalizedFrequency) const noexcept;

    int getNumStages() const noexcept { return numStages; }
    const Stage& getStage (int i) const noexcept { return stages[i]; }
    double getStageGain() const noexcept { return stageGain; }

    // One channel in place. Every sample goes through all stages before the next one starts,
    // with the stages' coefficients and state held in registers for the whole block.
    void process (int numSamples, float* samples, double& offset, DirectFormII* state) const noexcept;
    void process (int numSamples, double* samples, double& offset, DirectFormII* state) const noexcept;

    // Two channels in place in one pass, each with its own offset and state; each channel comes
    // out exactly as process() gives it alone.
    void processStereo (int numSamples, float* left, float* right, double& offsetLeft, DirectFormII* stateLeft,
                        double& offsetRight, DirectFormII* stateRight) const noexcept;

    // StateType needs offset and stages members, as CascadeStages::State has.
    template <typename StateType>
    void process (int numSamples, float* samples, StateType& state) const noexcept
    {
        process (numSamples, samples, state.offset, state.stages);
    }

    template <typename StateType>
    void processStereo (int numSamples, float* left, float* right, StateType& stateLeft, StateType& stateRight) const noexcept
    {
        processStereo (numSamples, left, right, stateLeft.offset, stateLeft.stages, stateRight.offset, stateRight.stages);
    }

    // The per-sample form of the block runners with the same arithmetic; offset and state advance
    // exactly as one sample of process() advances them.
    double processSample (double x, double& offset, DirectFormII* state) const noexcept
    {
        offset = -offset;
        double in = x + offset;

        for (int s = 0; s < numStages; ++s)
        {
            const auto& st = stages[s];
            auto& d = state[s];
            const double w = in - st.a1 * d.d1 - st.a2 * d.d2;
            const double y = st.b0 * w + st.b1 * d.d1 + st.b2 * d.d2;
            d.d2 = d.d1;
            d.d1 = w;
            in = y;
        }
        return in;
    }

private:
    Stage* stages;
    int maxStages;
    int numStages = 0;
    // The factor setLayout() multiplied into each stage's numerator; it stays 1 when there are no
    // stages.
    double stageGain = 1.0;
};

//==============================================================================
namespace Butterworth
{
class AnalogLowPass : public LayoutBase
{
public:
    AnalogLowPass (PoleZeroPair* storage, int maxPoles) noexcept : LayoutBase (storage, maxPoles) {}
    void design (int order, double q) noexcept;
};

// Analog prototype, digital layout and cascade of one design, sized for its largest order.
template <int MaxAnalogPoles, int MaxDigitalPoles>
struct PoleFilterStorage
{
    // Each array is sized in whole pairs, poles rounded up: 5 poles need 3.
    PoleZeroPair analogPairs[(MaxAnalogPoles + 1) / 2];
    PoleZeroPair digitalPairs[(MaxDigitalPoles + 1) / 2];
    Stage stageStorage[(MaxDigitalPoles + 1) / 2];
};

class PoleFilterBase2 : public Cascade
{
public:
    // The cascade's capacity follows the digital layout, with one stage per two digital poles.
    PoleFilterBase2 (PoleZeroPair* analog, int maxAnalogPoles, PoleZeroPair* digital, int maxDigitalPoles, Stage* stageStorage) noexcept
        : Cascade (stageStorage, (maxDigitalPoles + 1) / 2),
          analogProto (analog, maxAnalogPoles),
          digitalProto (digital, maxDigitalPoles)
    {
    }

    // Copying is deleted because the layouts and cascade point into the owning object's arrays; a
    // copy would still point at the source's storage.
    PoleFilterBase2 (const PoleFilterBase2&) = delete;
    PoleFilterBase2& operator= (const PoleFilterBase2&) = delete;

    std::vector<PoleZeroPair> getPoleZeros() const;
    const LayoutBase& getDigitalLayout() const noexcept { return digitalProto; }

protected:
    AnalogLowPass analogProto;
    LayoutBase digitalProto;
};

class LowPassBase : public PoleFilterBase2
{
public:
    using PoleFilterBase2::PoleFilterBase2;
    void setup (int order, double sampleRate, double cutoffFrequency, double q) noexcept;
};

class HighPassBase : public PoleFilterBase2
{
public:
    using PoleFilterBase2::PoleFilterBase2;
    void setup (int order, double sampleRate, double cutoffFrequency, double q) noexcept;
};

class BandPassBase : public PoleFilterBase2
{
public:
    using PoleFilterBase2::PoleFilterBase2;
    void setup (int order, double sampleRate, double centerFrequency, double widthFrequency) noexcept;
};

namespace Design
{
template <int MaxOrder>
class LowPass : private PoleFilterStorage<MaxOrder, MaxOrder>, public LowPassBase
{
public:
    static constexpr int maxOrder = MaxOrder;
    static constexpr int maxStages = (MaxOrder + 1) / 2;
    static constexpr int kind = 0;
    static constexpr bool isBandPass = false;
    static const char* name() noexcept { return "Butterworth Low Pass"; }

    // The storage base is listed before LowPassBase, so it is constructed before the base that
    // takes its array addresses.
    LowPass() noexcept : LowPassBase (this->analogPairs, MaxOrder, this->digitalPairs, MaxOrder, this->stageStorage) {}
    void setupFromParams (int order, double rate, double frequency, double qOrWidth) noexcept { setup (order, rate, frequency, qOrWidth); }
};

template <int MaxOrder>
class HighPass : private PoleFilterStorage<MaxOrder, MaxOrder>, public HighPassBase
{
public:
    static constexpr int maxOrder = MaxOrder;
    static constexpr int maxStages = (MaxOrder + 1) / 2;
    static constexpr int kind = 1;
    static constexpr bool isBandPass = false;
    static const char* name() noexcept { return "Butterworth High Pass"; }

    HighPass() noexcept : HighPassBase (this->analogPairs, MaxOrder, this->digitalPairs, MaxOrder, this->stageStorage) {}
    void setupFromParams (int order, double rate, double frequency, double qOrWidth) noexcept { setup (order, rate, frequency, qOrWidth); }
};

template <int MaxOrder>
class BandPass : private PoleFilterStorage<MaxOrder, MaxOrder * 2>, public BandPassBase
{
public:
    static constexpr int maxOrder = MaxOrder;
    static constexpr int maxStages = MaxOrder;
    static constexpr int kind = 1;
    static constexpr bool isBandPass = true;
    static const char* name() noexcept { return "Butterworth Band Pass"; }

    // The digital layout holds twice the order, because the band-pass transform turns each analog
    // pole into two. MaxOrder 4 gives 8 digital poles and 4 stages.
    BandPass() noexcept : BandPassBase (this->analogPairs, MaxOrder, this->digitalPairs, MaxOrder * 2, this->stageStorage) {}
    void setupFromParams (int order, double rate, double frequency, double qOrWidth) noexcept { setup (order, rate, frequency, qOrWidth); }
};
} // namespace Design
} // namespace Butterworth

//==============================================================================
class BandPassTransform
{
public:
    // w1 < w2 are the band edges in radians per sample, kept inside (0, π) by
    // BandPassBase::setup().
    BandPassTransform (double w1, double w2) noexcept;
    std::pair<complex_t, complex_t> transform (complex_t c) const noexcept;

private:
    double a, b, a2, b2, ab, ab_2;
};

class RootFinderBase
{
public:
    // Laguerre's method on coefficients[0..degree] (coefficients[degree] leading). x holds the
    // start value and receives the root. Throws std::logic_error "laguerre failed".
    static void laguerre (int degree, const complex_t* coefficients, complex_t& x, int& iterations);
};
} // namespace Dsp
