/*
 * Keeps the processor's shared description-only flag raised for this object's lifetime, then puts
 * back the value it found, so nested scopes unwind correctly.
 */
#include "plugin/DescriptionOnly.h"

#include "plugin/PluginProcessor.h"

namespace GrwPlugin
{
ScopedDescriptionOnly::ScopedDescriptionOnly()
    : wasDescribing (GrwAudioProcessor::constructForDescriptionOnly)
{
    GrwAudioProcessor::constructForDescriptionOnly = true;
}

ScopedDescriptionOnly::~ScopedDescriptionOnly()
{
    GrwAudioProcessor::constructForDescriptionOnly = wasDescribing;
}
} // namespace GrwPlugin
