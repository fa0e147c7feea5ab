#pragma once

#include "gui/lookandfeel/WhiteComponent.h"

#include <memory>

// The MIDI-controller assignment window ("CPC", 460 x 600, centred on the main display, always on
// top), built hidden. VKAutomationControl::popUpAutomationWindow shows it modally.
std::unique_ptr<VKWindowWhite> createAutomationWindow();
