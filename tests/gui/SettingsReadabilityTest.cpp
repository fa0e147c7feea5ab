// The settings pages read at a glance: their captions stand 10 pixels tall (capitals and
// digits), measured from the pages' pixels, and the MIDI page names each channel box's string.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "gui/settings/SettingsPages.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>

namespace
{
struct SettingsReadability : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        panel = std::make_unique<VKSettingsPanelV1> (services.get(), &processor->getParameters(), &processor->getInstrument(),
                                                     &processor->getController());
    }
    void TearDown() override { panel.reset(); }

    // The rows of dark ink in `area` of the page's picture.
    static int inkRows (const juce::Image& image, juce::Rectangle<int> area)
    {
        int top = 1 << 20, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return bottom < top ? 0 : bottom - top + 1;
    }

    std::unique_ptr<GuiTest::RecordingServices> services;
    std::unique_ptr<VKSettingsPanelV1> panel;
};
} // namespace

TEST_F (SettingsReadability, CaptionsStandTenPixelsTall)
{
    // Captions without descenders, in the boxes the pages draw them in.
    struct Case
    {
        juce::Component* page;
        const char* text;
        juce::Rectangle<int> area;
    };
    const Case cases[] = {
        { panel->systemPage.get(), "Path", { 32, 24, 110, 30 } },
        { panel->systemPage.get(), "Master Tune", { 32, 58, 115, 30 } },
        { panel->systemPage.get(), "Hold", { 27 + 7, 328 + 157 - 28, 66, 24 } },
        { panel->aboutPage.get(), "Version", { 23, 52, 110, 30 } },
        { panel->midiPage.get(), "1 E3", { 46, 123, 80, 22 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        c.page->setVisible (true);
        juce::Image image (juce::Image::ARGB, c.page->getWidth(), c.page->getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            c.page->paintEntireComponent (g, true);
        }
        GuiTest::save (image, juce::String ("settings-readability-") + c.text);
        const int rows = inkRows (image, c.area);
        EXPECT_GE (rows, 10);
        EXPECT_LE (rows, 16); // one line of text, nothing else in the box
    }
}

// A button's word stands inside its plate: the descender of "Cycle" a pixel clear of the cyan
// foot and rim under it, the capitals clear of the rim above.
TEST_F (SettingsReadability, TextButtonWordsStandClearOfTheirPlatesRims)
{
    for (auto* button : { panel->samplePage->cycleResetButton.get(), panel->systemPage->browseButton.get(),
                          panel->midiPage->invertButton.get() })
    {
        SCOPED_TRACE (button->getButtonText());
        juce::Image image (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            button->paintButton (g, false, false);
        }
        GuiTest::save (image, "settings-text-button-" + button->getButtonText());
        // Dark grey ink is the word; the rim and foot are cyan.
        int wordTop = 1 << 20, wordBottom = -1, rimBelow = image.getHeight(), rimAbove = -1;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int cyan = 0;
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getSaturation() > 0.3f && c.getBrightness() > 0.4f)
                    ++cyan;
                else if (c.getBrightness() < 0.6f)
                {
                    wordTop = juce::jmin (wordTop, y);
                    wordBottom = juce::jmax (wordBottom, y);
                }
            }
            if (cyan > image.getWidth() / 2)
            {
                if (y < image.getHeight() / 2)
                    rimAbove = y;
                else
                    rimBelow = juce::jmin (rimBelow, y);
            }
        }
        ASSERT_GE (wordBottom, 0);
        EXPECT_LT (wordBottom, rimBelow - 1) << "the word reaches row " << wordBottom << ", the rim begins at " << rimBelow;
        EXPECT_GT (wordTop, rimAbove + 1) << "the word begins at row " << wordTop << ", the rim ends at " << rimAbove;
    }
}

TEST_F (SettingsReadability, ChannelBoxesFollowTheStringsInReadingOrder)
{
    auto& midi = *panel->midiPage;
    for (int s = 1; s <= MidiPage::stringCount; ++s)
    {
        SCOPED_TRACE (s);
        // Selector i belongs to string 9 - i.
        EXPECT_EQ (midi.channelSelectors[MidiPage::stringCount - s]->getBounds(), MidiPage::channelBoxArea (s));
        EXPECT_TRUE (midi.stringCaption (s).startsWith (juce::String (s) + " "));
        if (s > 1)
        {
            const auto before = MidiPage::channelBoxArea (s - 1), now = MidiPage::channelBoxArea (s);
            EXPECT_TRUE (now.getY() > before.getY() || now.getX() > before.getRight()) << now.toString();
        }
    }
}
