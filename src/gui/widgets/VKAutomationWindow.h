#pragma once

#include "gui/lookandfeel/WhiteComponent.h"

#include <memory>

class VKParameterList;

// The MIDI-controller assignment window ("CPC", 460 x 600, centred on the main display, always on
// top) for parameter `index` of `list`, built hidden. VKAutomationControl::popUpAutomationWindow
// shows it modally.
std::unique_ptr<VKWindowWhite> createAutomationWindow (VKParameterList* list = nullptr, int index = -1);

// Closes every assignment window open on this list (its editor is closing).
void closeAutomationWindows (VKParameterList* list);
