#pragma once

#include "performance/VKRiff.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FXClickButton;

// The bend-curve editor: the selected note's bend points over its length, dragged in time and,
// where the bend type allows, in height. A borderless window of its own; its lower strip moves it.
// A moved point is announced once the drag ends, so one drag is one undo step.
class VKBendMap : public juce::Component, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    // The note is looked up through `noteSource` at every use: a riff row may move its notes in
    // memory, and a note may go; null shows an empty graph.
    using NoteSource = std::function<VKRiffNote*()>;

    VKBendMap (NoteSource noteSource, std::unique_ptr<VKBendMap>* ownerSlot);
    ~VKBendMap() override;

    void setNoteSource (NoteSource source);
    VKRiffNote* getNote() const { return source ? source() : nullptr; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    static int xOf (double position) { return 34 + (int) (340.0 * position); }
    static int yOf (int value) { return 151 - 26 * value; }

    juce::Image mapImage;
    std::unique_ptr<FXClickButton> closeButton;
    int draggedPoint = -1;
    bool movingWindow = false;

private:
    NoteSource source;
    std::unique_ptr<VKBendMap>* ownerSlot;
    juce::ComponentDragger dragger;
    bool changedInDrag = false;
};
