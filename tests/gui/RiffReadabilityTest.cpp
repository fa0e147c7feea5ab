// The riff page read at a glance: the tool menu numbered in order with plain key texts, the
// riff's name in sight while a note is selected, a beat ruler a player reads and a grid that
// ends where the riff ends.

#include "RiffTestSupport.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/riff/VKRiffMapV2.h"
#include "gui/widgets/VKLabels.h"

TEST_F (RiffPage, TheToolMenuListsTheToolsByTheirKeys)
{
    map().updatePopupMenu();
    juce::StringArray names, keys;
    for (juce::PopupMenu::MenuItemIterator it (*map().contextMenu); it.next();)
        if (it.getItem().itemID >= 100)
        {
            const auto parts = VKLookAndFeelV1::splitMenuText (it.getItem().text);
            names.add (parts.name);
            keys.add (parts.keys);
        }
    EXPECT_EQ (names, juce::StringArray ({ "Select", "Move", "Split", "Glue", "Erase", "Draw" }));
    EXPECT_EQ (keys, juce::StringArray ({ "1", "2 or hold Shift", "3 or hold Ctrl + Alt", "4", "5", "6 or hold Alt" }));
}

TEST_F (RiffPage, TheTitleStaysInSightClearOfTheNoteFields)
{
    put (0, 3, 2, 4);
    put (4, 5, VKRiff::chordRow);
    put (8, 8, VKRiff::fxRow);
    settle();
    for (auto [step, row] : { std::pair { 0, 2 }, { 4, VKRiff::chordRow }, { 8, VKRiff::fxRow } })
    {
        SCOPED_TRACE (row);
        map().clearSelection();
        map().select (*map().noteAt (step, row));
        page->checkMapStatus();
        const auto& title = *page->riffNameLabel;
        ASSERT_TRUE (title.isVisible());
        EXPECT_EQ (title.getText(), "Test Riff");
        EXPECT_GE (title.getFont().getHeight(), 12.5f);
        for (auto* c : page->getChildren())
        {
            if (c != &title && c->isVisible() && c != page->viewer.get())
            {
                EXPECT_FALSE (c->getBounds().intersects (title.getBounds())) << c->getName() << " " << c->getBounds().toString();
            }
        }
    }
}

TEST_F (RiffPage, TheBeatRulerReadsAndTheGridEndsWithTheRiff)
{
    // One 4/4 measure of sixteenths: 16 steps, 544 pixels of the grid's 1088.
    settle();
    auto& grid = map();
    const auto image = grid.createComponentSnapshot (grid.getLocalBounds(), true, 1.0f);
    GuiTest::save (image, "riff-one-measure-grid");

    // The beat labels ("1-1" over step 0): light ink, 10 rows tall at least, above the top
    // string's notes.
    const auto lightRows = [&] (juce::Rectangle<int> area) {
        int top = 1 << 20, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return std::pair { top, bottom };
    };
    for (int beat = 0; beat < 4; ++beat)
    {
        SCOPED_TRACE (beat);
        const auto [top, bottom] = lightRows ({ 34 * 4 * beat, 29, 34, 16 });
        EXPECT_GE (bottom - top + 1, 10);
        EXPECT_LT (bottom, 44);
    }

    // The string lines run to the measure's bar line and stop there.
    const int topLine = 50, riffEnd = 34 * 16;
    EXPECT_EQ (image.getPixelAt (riffEnd - 10, topLine).getRed(), 0x60);
    for (int x : { riffEnd + 20, 800, 1080 })
        EXPECT_LT (image.getPixelAt (x, topLine).getRed(), 0x40) << x;
}

TEST_F (RiffPage, TheMeasureCountsWordIsClearOfTheJumpButtons)
{
    // However many jump buttons a riff's length brings, no control covers the word under the
    // measure count, and the word stays on the page.
    for (int measures : { 1, 12, 64 })
    {
        SCOPED_TRACE (measures);
        riff().measures = measures;
        riffer().setupGridFromRiff();
        page->riffChanged();
        const auto caption = page->measuresCaptionArea();
        EXPECT_TRUE (page->getLocalBounds().contains (caption));
        for (auto* c : page->getChildren())
            if (c->isVisible())
            {
                EXPECT_FALSE (c->getBounds().intersects (caption)) << c->getName() << " " << c->getBounds().toString();
            }
    }
}
