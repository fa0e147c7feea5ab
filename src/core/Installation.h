#pragma once

#include <juce_core/juce_core.h>

namespace GrwInstall
{
// Streaming buffer size in frames, used whenever the "BufSize" setting is missing or 0: a size
// of 0 would later divide by zero in the streaming code.
constexpr int kDefaultStreamBufferSize = 32768;

// Creates the user's folder tree under LocalAppInfo's maker folder and the initial "info" and
// "inst" settings files of the product. Nothing that already exists is changed, so a user's
// settings survive reinstallation. Returns false with a readable errorText when a folder or
// file cannot be created.
bool ensureUserFolders (juce::String& errorText);
} // namespace GrwInstall
