#pragma once

#include "params/VKParam.h"

#include <juce_core/juce_core.h>
#include <vector>

// One row of the instrument's parameter table: what `assignParam` receives for that index.
struct KORParameterDeclaration
{
    int index = 0;
    juce::String name;
    VKParam::Kind kind = VKParam::kindFloat;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
    bool resettable = true;
    // Title, optionally followed by "\n*" and the help text.
    juce::String longName;
};

// The instrument's 373 parameter rows and the rule that publishes 204 of them to the host.
class KORParameterTable
{
public:
    static constexpr int numParams = 373;
    // Index of the "Num Host Params" marker: only indices below it may be published.
    static constexpr int numHostCandidates = 312;

    // Every row, in index order.
    static const std::vector<KORParameterDeclaration>& rows();

    static bool isPublished (int index);
};
