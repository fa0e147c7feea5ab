#pragma once

#include "EditorShots.h"

// The settings window's pages, the sample editor (its table and its unsaved question) and the
// MIDI-controller assignment window.
namespace GrwShots
{
void addSettingsShots (std::vector<Shot>& list);
} // namespace GrwShots
