#pragma once

#include "params/VKAutomationControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace VKGestures
{
// The parameter a bound control shows, or -1 for any other component.
inline int parameterIndexOf (juce::Component* c)
{
    if (auto* control = dynamic_cast<VKAutomationControl*> (c))
        return control->index;
    return -1;
}

// What the typed-value editors of numeric controls accept.
inline constexpr const char* numberCharacters = "-0123456789.";

// The modifier tests of bound controls: alt or the right button asks for the MIDI-controller
// window, ctrl (not command) for the parameter's default.
inline bool wantsLearn (const juce::ModifierKeys& mods) { return (mods.getRawFlags() & 0x24) != 0; }
inline bool wantsReset (const juce::ModifierKeys& mods) { return (mods.getRawFlags() & 0x02) != 0; }

// Truncation toward zero of a parameter value; a value that is not a number (or beyond the int
// range) gives `fallback`, so a bad value keeps what a control shows.
inline int truncated (double value, int fallback)
{
    if (! (value > -2147483648.0 && value < 2147483648.0))
        return fallback;
    return (int) value;
}
// Hover of the dragged value controls: their own cursor while the pointer is over them, the
// parent's again when it leaves; a repaint shows the hover look.
inline void hoverCursor (juce::Component& c, bool entering, juce::MouseCursor::StandardCursorType over)
{
    if (entering)
        c.setMouseCursor (over);
    else
        c.setMouseCursor (c.getParentComponent() != nullptr ? c.getParentComponent()->getMouseCursor()
                                                            : juce::MouseCursor (juce::MouseCursor::NormalCursor));
    c.repaint();
}
} // namespace VKGestures
