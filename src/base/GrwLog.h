#pragma once

#include <juce_core/juce_core.h>

// The product's diagnostic lines, all through one place. They go to standard error, never to
// standard output: a plug-in shares the host's stdout, and a tool's stdout carries its results.
//
// Errors always appear. Everything else stays quiet unless asked for: the environment variable
// GRW_LOG ("1", "on", "true", "debug"; "0", "off", "false" silences even the setting) or the
// setting "DiagnosticLog" of section "info" set to "true".
namespace GrwLog
{
enum class Level
{
    error, // something the user must hear about: shown always
    info   // what the product is doing: only when asked for
};

// Any thread but an audio thread. Lines the audio threads queued are written first.
void write (Level level, const juce::String& line);
inline void error (const juce::String& line) { write (Level::error, line); }
inline void info (const juce::String& line) { write (Level::info, line); }

// Whether info lines are written.
bool isVerbose() noexcept;
void setVerbose (bool verbose) noexcept;

// Turns the info lines on when the "DiagnosticLog" setting asks for them, unless GRW_LOG decides.
// Processors call it when they are made, so a changed setting counts from the next instance on.
void applySetting();

// The audio threads' entry: copies the text (cut at maxQueuedText bytes) and, when given, one
// number into a fixed lock-free queue. Never blocks, allocates or writes a file. Returns false when
// the line was dropped (quiet level, or the queue is full; drops are counted and reported).
constexpr int maxQueuedText = 111;
bool post (Level level, const char* text) noexcept;
bool post (Level level, const char* text, double value) noexcept;

// Writes what the audio threads queued. Any thread but an audio thread: the controller's timer,
// the tools between blocks, a processor going away.
void drain();

// Where lines go instead of standard error, for tests; nullptr for standard error again.
using Sink = void (*) (const juce::String& line);
void setSink (Sink sink);
} // namespace GrwLog
