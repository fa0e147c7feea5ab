/*
 * Builds a settings card with six pages, each added as a hidden child, and six page buttons that
 * switch which one shows. pageFor maps a lit button to its page; buttonClicked hides currentPage
 * and shows that page in its place. paint then names the page that is now open, using pageKey. The
 * close button hides the card and sends a change message, and the destructor releases the pages
 * before the look-and-feel.
 */
#include "gui/settings/VKSettingsPanelV1.h"

#include "base/VKLocalisedStrings.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/settings/SettingsPages.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

// Expands to two arguments, the embedded data pointer and its size, for calls that take an image
// from memory.
#define GRW_PANEL_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

VKSettingsPanelV1::VKSettingsPanelV1 (VKPluginExtAPI* api, KORParameterList* list, VKInstrument* instrument,
                                      KRLocalPluginController* controller)
    : WhiteComponent (nullptr, false)
{
    shadow = juce::DropShadow (juce::Colour (0xff000000), 10, {});
    backgroundColour = juce::Colours::white;
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());

    icon = juce::ImageCache::getFromMemory (GRW_PANEL_IMAGE (477));

    systemPage = std::make_unique<SystemPage> (this, api, list, instrument);
    midiPage = std::make_unique<MidiPage> (this, api, list, instrument);
    samplePage = std::make_unique<SamplePage> (this, api, list, instrument);
    rifferPage = std::make_unique<RifferPage> (this, api, list, controller);
    displayPage = std::make_unique<DisplayPage> (this, api, list, controller);
    aboutPage = std::make_unique<AboutPage> (this, api);
    // addChildComponent leaves each page hidden; buttonClicked is what shows one, so currentPage
    // starts as the System page for it to hide.
    for (juce::Component* page : { (juce::Component*) systemPage.get(), (juce::Component*) midiPage.get(), (juce::Component*) samplePage.get(),
                                   (juce::Component*) rifferPage.get(), (juce::Component*) displayPage.get(), (juce::Component*) aboutPage.get() })
        addChildComponent (page);
    currentPage = systemPage.get();

    // Each entry binds an owning button slot to its image and to an untranslated tooltip key.
    const struct
    {
        std::unique_ptr<VKStateButton>* button;
        const char* data;
        int size;
        const char* tip;
    } buttons[] = {
        { &systemButton, GRW_PANEL_IMAGE (560), "System" },   { &midiButton, GRW_PANEL_IMAGE (557), "MIDI" },
        { &sampleButton, GRW_PANEL_IMAGE (559), "Sample" },   { &rifferButton, GRW_PANEL_IMAGE (558), "Riffer" },
        { &displayButton, GRW_PANEL_IMAGE (555), "Display" }, { &aboutButton, GRW_PANEL_IMAGE (553), "About" },
    };
    // The buttons share radio group 10, so lighting one turns the other five off.
    for (const auto& b : buttons)
    {
        *b.button = std::make_unique<VKStateButton> (this, b.data, b.size, nullptr, -1, nullptr, juce::String());
        addAndMakeVisible (**b.button);
        (*b.button)->setTooltip (GrwText::translate (b.tip));
        (*b.button)->setRadioGroupId (10);
    }
    // Toggles System on with a synchronous notification, after every button exists.
    systemButton->setToggleState (true, juce::sendNotificationSync);

    closeButton = std::make_unique<FXClickButton> (this, GRW_PANEL_IMAGE (503), true);
    closeButton->hoverImage = juce::ImageCache::getFromMemory (GRW_PANEL_IMAGE (463));
    closeButton->setTooltip (GrwText::translate ("CloseC"));
    addAndMakeVisible (*closeButton);

    // With no list the always-on-top state is left as it is.
    if (list != nullptr)
        setAlwaysOnTop (list->alwaysOnTop);
    setSize (620, 605);
}

VKSettingsPanelV1::~VKSettingsPanelV1()
{
    // Pages first: their controls may still point at the buttons' shared skin.
    systemPage.reset();
    midiPage.reset();
    samplePage.reset();
    rifferPage.reset();
    displayPage.reset();
    aboutPage.reset();
    setLookAndFeel (nullptr);
}

juce::Component* VKSettingsPanelV1::pageFor (juce::Button* button) const
{
    if (button == systemButton.get()) return systemPage.get();
    if (button == midiButton.get()) return midiPage.get();
    if (button == sampleButton.get()) return samplePage.get();
    if (button == rifferButton.get()) return rifferPage.get();
    if (button == displayButton.get()) return displayPage.get();
    if (button == aboutButton.get()) return aboutPage.get();
    return nullptr;
}

void VKSettingsPanelV1::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        setVisible (false);
        sendChangeMessage();
        return;
    }
    // Only the button that is now lit switches: its radio partner going dark reports too.
    if (! button->getToggleState())
        return;
    // pageFor returns null for a button it does not know, and then nothing changes.
    if (auto* page = pageFor (button))
    {
        if (currentPage != nullptr)
            currentPage->setVisible (false);
        currentPage = page;
        currentPage->setVisible (true);
        // Only the name area is repainted, because the page text there is the one painted part
        // that changes.
        repaint (pageNameArea);
    }
}

void VKSettingsPanelV1::paint (juce::Graphics& g)
{
    WhiteComponent::paint (g);
    g.setColour (juce::Colours::white);
    // A 1-pixel white rule at y 583: from x 11 to 609, it leaves an 11-pixel margin on each side
    // of the 620-wide card.
    g.fillRect (11, 583, 598, 1);
    g.drawImageAt (icon, 22, 21);
    g.setColour (VKLookAndFeelWhite::titleColour_);
    // When langType_ is 1 the CN title font is used; any other value uses the EN font.
    g.setFont (VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::titleCNFontInfo_.getFont() : VKLookAndFeelWhite::titleENFontInfo_.getFont());
    g.drawText (GrwText::translate ("Settings"), juce::Rectangle<int> (59, 26, 200, 16), juce::Justification::centredLeft, true);
    // The icons alone do not say which page is open: its name stands after them.
    g.setColour (VKLookAndFeelWhite::titleColour_.withAlpha (0.75f));
    g.setFont (SettingsPageDrawing::captionFont());
    // pageKey returns an untranslated key, so the name is translated here just as the tooltips
    // are.
    g.drawText (GrwText::translate (pageKey()), pageNameArea, juce::Justification::centredLeft, true);
}

// Matches currentPage against each page in turn; when none matches, as with a null currentPage, it
// returns "".
const char* VKSettingsPanelV1::pageKey() const
{
    const std::pair<const juce::Component*, const char*> names[] = {
        { systemPage.get(), "System" }, { midiPage.get(), "MIDI" },       { samplePage.get(), "Sample" },
        { rifferPage.get(), "Riffer" }, { displayPage.get(), "Display" }, { aboutPage.get(), "About" },
    };
    for (const auto& [page, key] : names)
        if (page == currentPage)
            return key;
    return "";
}

void VKSettingsPanelV1::resized()
{
    WhiteComponent::resized();
    const juce::Rectangle<int> pageArea (11, 60, 598, 493);
    // System is 30 pixels taller than the other pages: 60 + 523 ends at 583, the rule painted in
    // paint, while the others end at 553.
    systemPage->setBounds (pageArea.withHeight (523));
    for (auto* page : { (juce::Component*) midiPage.get(), (juce::Component*) samplePage.get(), (juce::Component*) rifferPage.get(),
                        (juce::Component*) displayPage.get(), (juce::Component*) aboutPage.get() })
        page->setBounds (pageArea);
    VKStateButton* buttons[] = { systemButton.get(), midiButton.get(), sampleButton.get(), rifferButton.get(), displayButton.get(), aboutButton.get() };
    // Buttons are 47 pixels apart, so the sixth starts at 129 + 235 = 364 and ends at 391, before
    // the page name area at x 410.
    for (int i = 0; i < 6; ++i)
        buttons[i]->setBounds (129 + 47 * i, 22, 27, 27);
    closeButton->setBounds (580, 23, 26, 26);
}
