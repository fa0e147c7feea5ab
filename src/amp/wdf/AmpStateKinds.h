#pragma once

#include "amp/wdf/AmpStates.h"

#include <functional>
#include <memory>
#include <vector>

// The triode stage kinds that have start-up documents, for the document generator: each builds
// its stage at a rate, lets it settle from zero waves with zero input and describes the result.
namespace AmpStates
{
// Far beyond the longest time constant of any stage (about 0.2 s).
constexpr double settleSeconds = 10.0;

struct Kind
{
    juce::String stageName;
    DocumentNumbers documents;
    std::function<std::unique_ptr<juce::XmlElement> (double sampleRate, double seconds)> settledState;
};

const std::vector<Kind>& kinds();

// The document of one kind for one of the documentRates: its number and its text.
struct Document
{
    int number;
    juce::String text;
};
Document makeDocument (const Kind& kind, double sampleRate, double seconds = settleSeconds);
} // namespace AmpStates
