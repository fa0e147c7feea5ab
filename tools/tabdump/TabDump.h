#pragma once

#include "tab/VKTabFileReader.h"

// The canonical JSON dump of a song: fixed key order, every field present, texts without their
// leading character, one track, master bar or beat per line (docs/tab-dump.md).
namespace GrwTabDump
{
juce::String toJson (const VKTabReadResult& result);
}
