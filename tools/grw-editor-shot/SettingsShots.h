#pragma once

#include "EditorShots.h"

// The settings window's pages, the sample editor (its table and its unsaved question) and the
// MIDI-controller assignment window.
namespace GrwShots
{
void addSettingsShots (std::vector<Shot>& list);
// Opens the editor's settings window and sample editor window, as their header buttons do.
void openSettingsPopups (juce::AudioProcessorEditor* editor);
} // namespace GrwShots
