// The main page's even parts: the on-screen keyboard never shows a key cut at either end of its
// view, however it is scrolled, and the articulation buttons stand evenly in their well.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "KeyboardTestSupport.h"
#include "gui/KORMainPanel.h"
#include "gui/PluginEditor.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKMidiKeyboard.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

namespace
{
// Notes whose key is partly inside and partly outside the view [from, from + width).
std::vector<int> cutKeys (VKMidiKeyboard& keys, int from, int width)
{
    std::vector<int> cut;
    for (int note = keys.getRangeStart(); note <= keys.getRangeEnd(); ++note)
    {
        const float start = keys.getKeyStartPosition (note);
        const float end = start + keys.getKeyPosition (note, keys.getKeyWidth()).getLength();
        const bool overlaps = start < (float) (from + width) && end > (float) from;
        const bool inside = start >= (float) from && end <= (float) (from + width);
        if (overlaps && ! inside)
            cut.push_back (note);
    }
    return cut;
}

struct KeyboardAndArticulation : GuiTest::SharedProcessorSuite
{
};
} // namespace

TEST_F (KeyboardAndArticulation, KeyboardShowsOnlyWholeKeysWhereverItIsScrolled)
{
    GuiTest::KeyboardOnPage board (processor->getKeyboardState());
    auto& skin = board.skin;
    auto* keys = board.keys;
    auto& frame = board.frame;

    for (const int s : { 1, 2, 3 })
    {
        skin = s;
        frame.setSkin (s);
        SCOPED_TRACE ("skin " + juce::String (s));
        const int view = frame.getViewWidth();
        const auto stops = frame.stopPositions();
        ASSERT_GE (stops.size(), 2u);
        EXPECT_EQ (stops.front(), 0);
        EXPECT_EQ (stops.back(), keys->getWidth() - view);
        // It opens on the C of octave 0.
        EXPECT_EQ (frame.getViewPositionX(), juce::roundToInt (keys->getKeyStartPosition (24)));
        for (const int stop : stops)
        {
            frame.setViewPosition (stop, 0);
            EXPECT_TRUE (cutKeys (*keys, frame.getViewPositionX(), view).empty()) << "at " << stop;
        }
        // The first stop shows the lowest key that plays (string 9's key switch) whole.
        frame.setViewPosition (stops.front(), 0);
        EXPECT_GE (keys->getKeyStartPosition (VKMidiKeyboard::lowestNote), 0.0f);
        GuiTest::snapshot (frame, "keyboard-skin" + juce::String (s) + "-scrolled-to-its-start");

        // A wheel or key step goes one stop on or back, from every stop; a position between
        // stops goes to the nearest.
        auto& bar = frame.getHorizontalScrollBar();
        for (size_t i = 0; i + 1 < stops.size(); ++i)
        {
            frame.setViewPosition (stops[i], 0);
            GuiTest::deliverPosted();
            bar.moveScrollbarInSteps (1);
            GuiTest::deliverPosted();
            EXPECT_EQ (frame.getViewPositionX(), stops[i + 1]) << "a step on from " << stops[i];
            bar.moveScrollbarInSteps (-1);
            GuiTest::deliverPosted();
            EXPECT_EQ (frame.getViewPositionX(), stops[i]) << "a step back from " << stops[i + 1];
        }
        frame.scrollBarMoved (&bar, stops[1] + 3.0);
        EXPECT_EQ (frame.getViewPositionX(), stops[1]);
        frame.scrollBarMoved (&bar, stops.front() - 50.0);
        EXPECT_EQ (frame.getViewPositionX(), stops.front());

        GuiTest::Mouse mouse (bar);
        const auto thumbCentre = [&] {
            const double share = (double) frame.getViewPositionX() / (double) (keys->getWidth() - view);
            const double travel = (double) bar.getWidth() * (1.0 - (double) view / (double) keys->getWidth());
            return juce::Point<float> ((float) (share * travel + bar.getWidth() * (double) view / keys->getWidth() * 0.5), bar.getHeight() * 0.5f);
        };
        const auto from = thumbCentre();
        mouse.press (from);
        for (int dx = 4; dx <= 120; dx += 4)
        {
            mouse.moveTo (from.translated ((float) dx, 0.0f));
            GuiTest::deliverPosted();
            const int x = frame.getViewPositionX();
            EXPECT_TRUE (std::find (stops.begin(), stops.end(), x) != stops.end()) << "dragged to " << x;
            EXPECT_TRUE (cutKeys (*keys, x, view).empty()) << "dragged to " << x;
        }
        mouse.release (from.translated (120.0f, 0.0f));
        EXPECT_GT (frame.getViewPositionX(), stops.front());
    }

    // The keys below note 3 only fill out the first octave: plain, and pressing them plays nothing.
    for (int note = VKMidiKeyboard::firstDrawnNote; note < VKMidiKeyboard::lowestNote; ++note)
    {
        EXPECT_EQ (keys->noteColour (note), 5) << note;
        EXPECT_FALSE (keys->mouseDownOnKey (note, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                                                      0.0f, 0.0f, keys, keys, juce::Time(), {}, juce::Time(), 1, false)))
            << note;
    }
    EXPECT_EQ (keys->getRangeStart(), VKMidiKeyboard::firstDrawnNote);
    EXPECT_EQ (VKMidiKeyboard::firstDrawnNote % 12, 0);
}

TEST_F (KeyboardAndArticulation, ArticulationButtonsStandEvenlyInTheirWell)
{
    auto& list = processor->getParameters();
    std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    GuiTest::RecordingServices services (*processor);
    KORMainPanel page (BinaryDataCommon::temp_binary_data_432, BinaryDataCommon::temp_binary_data_432Size, &services, &list, editor.get(),
                       &processor->getInstrument());
    page.setTopLeftPosition (0, 0);

    // The well the page art draws round them.
    const juce::Rectangle<int> well (40, 39, 190, 90);
    const std::vector<juce::Rectangle<int>> bottom { page.susButton->getBounds(), page.pmButton->getBounds(), page.lsButton->getBounds(),
                                                      page.hpButton->getBounds() };
    const std::vector<juce::Rectangle<int>> top { page.nhButton->getBounds(), page.sioButton->getBounds(), page.tapButton->getBounds() };

    const int gap = bottom[1].getX() - bottom[0].getRight();
    EXPECT_GE (gap, 2);
    for (const auto* row : { &bottom, &top })
        for (size_t i = 0; i < row->size(); ++i)
        {
            EXPECT_EQ ((*row)[i].getWidth(), bottom[0].getWidth());
            EXPECT_EQ ((*row)[i].getHeight(), bottom[0].getHeight());
            EXPECT_EQ ((*row)[i].getY(), (*row)[0].getY()) << "a row is not aligned";
            if (i > 0)
            {
                EXPECT_EQ ((*row)[i].getX() - (*row)[i - 1].getRight(), gap) << "uneven gap";
            }
            EXPECT_TRUE (well.contains ((*row)[i]));
        }
    // The rows are as far apart as the buttons in them, each row centred in the well, and the
    // block as a whole centred too.
    EXPECT_EQ (bottom[0].getY() - top[0].getBottom(), gap);
    for (const auto* row : { &bottom, &top })
        EXPECT_NEAR ((row->front().getX() + row->back().getRight()) / 2.0, well.getCentreX(), 1.0);
    EXPECT_NEAR ((top[0].getY() + bottom[0].getBottom()) / 2.0, well.getCentreY(), 1.0);

    processor->editorBeingDeleted (editor.get());
}
