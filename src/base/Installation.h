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
// settings survive reinstallation; another process setting up the same folders at the same time
// is no failure (a settings file appears whole, and only where none is). Returns false with a
// readable errorText when a folder or file cannot be created.
bool ensureUserFolders (juce::String& errorText);

// The set-up of an account's first use, for a plug-in instance being made: ensureUserFolders,
// one thread of the process at a time (instances made at once on several threads find what the
// first made). A failure is written as an error line, once while it stays the same. When
// everything is there it costs a status call for each folder and settings file.
// Not for an audio thread.
bool setUpOnFirstUse();
} // namespace GrwInstall
