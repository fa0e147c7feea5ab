#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FXClickButton;
class FXComboBox;
class KORParameterList;
class VKPluginExtAPI;
class VKRiffer;

// The ring of the twelve pitch classes the dice may use, C at the top and clockwise; a press
// toggles the segment at its angle (the distance from the centre does not matter).
class VKCircle : public juce::Component, public juce::ChangeBroadcaster
{
public:
    VKCircle (VKRiffer& riffer, int numSegments, double segmentAngle);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The segment a press at (x, y) of the ring toggles.
    int segmentAt (int x, int y) const;

private:
    juce::Image ringImage, segmentImages;
    VKRiffer& riffer;
    int numSegments;
    double segmentAngle;
};

// The dice pop-up: note count, key, template, style and velocity range for the riff generator,
// the key ring, and the roll button in the ring's hole. A borderless window of its own, moved by
// dragging its face.
class VKRiffDicePanelV3 : public juce::Component,
                          public juce::ChangeListener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener
{
public:
    static const juce::StringArray numberNames_, styleNames_, velVarNames_;

    VKRiffDicePanelV3 (VKPluginExtAPI* extAPI, KORParameterList* parameterList, VKRiffer& riffer, juce::Component* riffPage,
                       std::unique_ptr<VKRiffDicePanelV3>* ownerSlot);
    ~VKRiffDicePanelV3() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::Image panelImage;
    std::unique_ptr<FXComboBox> noteCountBox, scaleKeyBox, scaleBox, styleBox, velocityVariationBox;
    std::unique_ptr<VKCircle> keyRing;
    std::unique_ptr<FXClickButton> rollButton, closeButton;
    // Called right after a roll replaced the riff, so the page forgets the notes it named.
    std::function<void()> onRolled;

private:
    std::unique_ptr<VKRiffDicePanelV3>* ownerSlot;
    VKPluginExtAPI* extAPI;
    KORParameterList* parameterList;
    VKRiffer& riffer;
    juce::Component* riffPage;
    juce::ComponentDragger dragger;
};
