/*
 * JUCE's plug-in entry point: every call hands the caller a new processor.
 */
#include "core/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GrwAudioProcessor();
}
