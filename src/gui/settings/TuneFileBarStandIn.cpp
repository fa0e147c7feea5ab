/*
 * Shows the name of the parameter list's current tune file, centred in a fixed 290 by 26 rounded
 * grey box. It also counts how often that name was refreshed.
 */
#include "gui/settings/TuneFileBarStandIn.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "params/KORParameterList.h"

TuneFileBarStandIn::TuneFileBarStandIn (KORParameterList* l, int, VKInstrument* inst, bool) : list (l), instrument (inst)
{
    setSize (290, 26);
}

void TuneFileBarStandIn::updateDisplayedPresetName()
{
    ++updates;
    // With no list the path is empty, so no file exists and the name falls back to "Default".
    // Without a list the unsaved star is never added.
    const juce::File file (list != nullptr ? list->tunePath : juce::String());
    shownName = file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String ("Default");
    if (list != nullptr && ! list->tuneSaved)
        shownName = "*" + shownName;
    repaint();
}

void TuneFileBarStandIn::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xfff2f2f2));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f);
    g.setColour (juce::Colour (0xffc4c4c4));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (VKLookAndFeelWhite::getTextFont());
    g.drawText (shownName, getLocalBounds(), juce::Justification::centred, true);
}
