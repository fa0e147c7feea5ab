#pragma once

#include <juce_core/juce_core.h>

namespace GrwInstall
{
// Streaming buffer size in frames: the memory head each streamed sample keeps and the size of
// each of a voice's two streaming buffers (about 0.19 s at 44.1 kHz). Written by the installation
// and used whenever the "BufSize" setting is missing or 0, which would divide by zero.
constexpr int kDefaultStreamBufferSize = 8192;
// The sizes a stored "BufSize" is held to (the settings window offers no other): below, a voice
// would ask for a refill every few blocks; above, every streamed sample's memory head and every
// voice's buffers grow past what a library's worth of them can take.
constexpr int kMinStreamBufferSize = 1024;
constexpr int kMaxStreamBufferSize = 65536;

// Creates the user's folder tree under LocalAppInfo's maker folder and the initial "info" and
// "inst" settings files of the product. Nothing that already exists is changed, so a user's
// settings survive reinstallation. Returns false with a readable errorText when a folder or
// file cannot be created.
bool ensureUserFolders (juce::String& errorText);
} // namespace GrwInstall
