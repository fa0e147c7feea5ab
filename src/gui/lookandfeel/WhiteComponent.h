#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component that moves a chosen component (itself, its window, the panel it belongs to) when
// dragged. The dragged component always keeps part of its top band on the screen (or inside its
// parent), so a pop-up can never be lost off-screen.
class DraggableComponent : public juce::Component
{
public:
    explicit DraggableComponent (juce::Component* componentToDrag);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    juce::ComponentDragger dragger;
    juce::Component* componentToDrag;

private:
    juce::ComponentBoundsConstrainer keepTitleVisible;
};

// The white card of every pop-up: soft shadow, rounded body, a grey gradient title band and an
// optional footer band. Subclasses draw their icon, title and contents after calling paint().
class WhiteComponent : public DraggableComponent
{
public:
    WhiteComponent (juce::Component* componentToDrag, bool hasFooter);
    ~WhiteComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The title band of a card (or alert box) of width w: one pixel inside the body, upper
    // corners rounded to follow it.
    static juce::Path titleBandPath (float w);
    // The card's body rectangle for a component of w x h.
    static juce::Rectangle<float> bodyRectangle (int w, int h);

    juce::DropShadow shadow { juce::Colour (0xff000000), 10, { 0, 0 } };
    bool hasFooter;
    juce::Path titlePath;
    juce::Path footerPath;
    juce::Colour backgroundColour { 0xffffffff };
};

// The transparent, borderless, resizable desktop window on the white skin that hosts a card.
// Closing hides it (and ends its modal state with 0); it is not deleted.
class VKWindowWhite : public juce::DocumentWindow
{
public:
    VKWindowWhite (const juce::String& title, bool, bool);
    ~VKWindowWhite() override;

    juce::BorderSize<int> getBorderThickness() override { return { 0, 0, 11, 11 }; }
    juce::BorderSize<int> getContentComponentBorder() override { return {}; }
    void closeButtonPressed() override;
    void resized() override;
};
