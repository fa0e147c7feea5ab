/*
 * Converts filter parameters between their native values and a 0..1 control value, formats them as
 * text, and holds the Butterworth parameter table plus two Filter helpers built on getNumParams
 * and getParamInfo. Each conversion dispatches on the scale or text kind stored in the ParamInfo.
 * The table is what FilterDesignBase returns for every index.
 */
#include "amp/DspFilter.h"

#include <cmath>

namespace Dsp
{
namespace
{
constexpr double ln1_5 = 0.4054651081081644;
constexpr double ln2 = 0.6931471805599453;

// The base cancels out in Log_toControlValue, so base 1.5 gives the same mapping as any other
// base; the Pow2 pair needs log2_ to be an exact base-two log because its minimum and maximum hold
// exponents.
double log1_5 (double x) { return std::log (x) / ln1_5; }
double log2_ (double x) { return std::log (x) / ln2; }
} // namespace

double ParamInfo::Log_toControlValue (double v) const
{
    // The result is v's position between the logs of minimum and maximum. For Fc (10 to 22040 Hz)
    // the default 2000 gives ln 200 / ln 2204, about 5.30 / 7.70 = 0.69.
    const double l0 = log1_5 (minimum), l1 = log1_5 (maximum);
    return (log1_5 (v) - l0) / (l1 - l0);
}

double ParamInfo::Log_toNativeValue (double c) const
{
    const double l0 = log1_5 (minimum), l1 = log1_5 (maximum);
    // Inverse of Log_toControlValue: 0 gives minimum and 1 gives maximum.
    return std::pow (1.5, (l1 - l0) * c + l0);
}

double ParamInfo::Pow2_toControlValue (double v) const
{
    // Here minimum and maximum are powers of two, not native values: Q's range -4..4 covers 1/16
    // to 16, and its default 1 maps to (0 + 4) / 8 = 0.5.
    return (log2_ (v) - minimum) / (maximum - minimum);
}

double ParamInfo::Pow2_toNativeValue (double c) const
{
    return std::pow (2.0, (maximum - minimum) * c + minimum);
}

juce::String ParamInfo::Int_toString (double v) { return juce::String (static_cast<int> (v)); }
juce::String ParamInfo::Hz_toString (double v) { return juce::String (static_cast<int> (v)) + " Hz"; }
juce::String ParamInfo::Real_toString (double v) { return juce::String (v, 3); }

double ParamInfo::toControlValue (double v) const
{
    switch (scale)
    {
        case Scale::integer: return Int_toControlValue (v);
        case Scale::linear: return Real_toControlValue (v);
        case Scale::logarithmic: return Log_toControlValue (v);
        case Scale::powerOfTwo: return Pow2_toControlValue (v);
    }
    // Reached only for a scale outside the enumerators, and the value then passes through
    // unchanged.
    return v;
}

double ParamInfo::toNativeValue (double c) const
{
    switch (scale)
    {
        case Scale::integer: return Int_toNativeValue (c);
        case Scale::linear: return Real_toNativeValue (c);
        case Scale::logarithmic: return Log_toNativeValue (c);
        case Scale::powerOfTwo: return Pow2_toNativeValue (c);
    }
    return c;
}

juce::String ParamInfo::toString (double v) const
{
    switch (text)
    {
        case Text::hz: return Hz_toString (v);
        case Text::integer: return Int_toString (v);
        case Text::real: return Real_toString (v);
    }
    return {};
}

//==============================================================================
ParamInfo butterworthParamInfo (int index, int maxOrder, bool isBandPass)
{
    using S = ParamInfo::Scale;
    using T = ParamInfo::Text;

    // The index is the Params slot that setupDesign reads (0 rate, 1 order, 2 frequency, 3 Q or
    // bandwidth), not the ParamId, whose numbers differ.
    switch (index)
    {
        case 0: return { idSampleRate, "Fs", "Sample Rate", 11025, 192000, 44100, S::linear, T::hz };
        case 1: return { idOrder, "Order", "Order", 1, (double) maxOrder, 2, S::integer, T::integer };
        case 2: return { idFrequency, "Fc", isBandPass ? "Center Frequency" : "Cutoff Frequency", 10, 22040, 2000, S::logarithmic, T::hz };
        case 3:
            if (isBandPass)
                return { idBandwidthHz, "BW", "Bandwidth (Hz)", 10, 22040, 1720, S::logarithmic, T::hz };
            return { idQ, "Q", "Resonance", -4, 4, 1, S::powerOfTwo, T::real };
        default: break;
    }
    return ParamInfo(); // throws
}

Params Filter::getDefaultParams() const
{
    Params p;
    // Slots from getNumParams up to 7 keep the zero initialisation of Params.
    for (int i = 0; i < getNumParams(); ++i)
        p[i] = getParamInfo (i).getDefaultValue();
    return p;
}

int Filter::findParamIndex (int paramId) const
{
    // Searches from the last index down, so with duplicate ids the highest index wins.
    for (int i = getNumParams(); --i >= 0;)
        if (getParamInfo (i).getId() == paramId)
            return i;
    return -1;
}
} // namespace Dsp
