#pragma once

#include <juce_core/juce_core.h>

namespace GrwFileName
{
// A name taken from a document or a user, made safe to join to a folder: '/', '\' and NUL become
// '_', and a name that is empty, "." or ".." becomes "_", so the result never leaves the folder.
juce::String sanitise (const juce::String& name);
} // namespace GrwFileName
