// The smaller widgets: velocity-layer handles, level meters, markers, the table rows, the busy
// spinner, the star rating and the animated string.

#include "GuiTestSupport.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKMultipleSliders.h"
#include "gui/widgets/VKPointMarkers.h"
#include "gui/widgets/VKSpinner.h"
#include "gui/widgets/VKStars.h"
#include "gui/widgets/VKString.h"
#include "gui/widgets/VKTableListBox.h"

#include <gtest/gtest.h>

namespace
{
// Counts every change broadcast it hears, so the star test can tell whether a gesture announced a
// new rating or stayed silent.
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// A parent that records what its transparent children hand it, in its own coordinates.
struct Recorder : juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override { events.push_back ("down " + e.getPosition().toString()); }
    void mouseDrag (const juce::MouseEvent& e) override { events.push_back ("drag " + e.getPosition().toString()); }
    void mouseUp (const juce::MouseEvent& e) override { events.push_back ("up " + e.getPosition().toString()); }
    void mouseEnter (const juce::MouseEvent&) override { events.push_back ("enter"); }
    void mouseExit (const juce::MouseEvent&) override { events.push_back ("exit"); }
    // Enter and exit are stored without a position, so a test can drop them by prefix and compare
    // only the press, drag and release lines.
    std::vector<juce::String> events;
};
} // namespace

TEST (SmallWidgets, VelocityLayerHandles)
{
    // 385 is the 400-pixel control minus the 15-pixel handle image used below; the three default
    // values land 97 pixels apart, and higher values sit further left.
    EXPECT_EQ (VKMultipleSlidersV1::handleX (95, 385), 97);
    EXPECT_EQ (VKMultipleSlidersV1::handleX (63, 385), 194);
    EXPECT_EQ (VKMultipleSlidersV1::handleX (31, 385), 291);
    // Three and four layers both start at 95, while five start at 106, and each list falls from
    // left to right.
    EXPECT_EQ (VKMultipleSlidersV1::defaultsFor (3), (std::vector<int> { 95, 63, 31 }));
    EXPECT_EQ (VKMultipleSlidersV1::defaultsFor (4), (std::vector<int> { 95, 63, 42, 21 }));
    EXPECT_EQ (VKMultipleSlidersV1::defaultsFor (5), (std::vector<int> { 106, 85, 64, 43, 22 }));

    juce::Array<juce::Image> handles;
    for (int i = 0; i < 3; ++i)
        handles.add (juce::Image (juce::Image::ARGB, 15, 30, true));
    VKVelocityLayers layers { 95, 63, 31 };
    GuiTest::DesktopHost window (500, 100);
    VKMultipleSlidersV1 sliders (&layers, handles);
    sliders.setBounds (10, 10, 400, 30);
    window.addAndMakeVisible (sliders);
    GuiTest::deliverPosted();
    GuiTest::Mouse mouse (sliders);
    const auto drag = [&] (int value, float toX) {
        // Adding 7 aims at the middle of the 15-pixel handle, so the press lands on that handle
        // and not on a neighbour.
        const float at = (float) VKMultipleSlidersV1::handleX (value, 385) + 7.0f;
        mouse.hover ({ at, 5 });
        mouse.press ({ at, 5 });
        // Moves one pixel at a time and stops within a pixel of the target, so the widget sees a
        // continuous drag instead of one jump.
        for (float x = at; std::abs (x - toX) > 1.0f; x += (toX > at ? 1.0f : -1.0f))
            mouse.moveTo ({ x, 5 });
        mouse.release ({ toX, 5 });
    };

    // Dragging the leftmost handle to x 0 raises its value to the top of the range, which is 125,
    // and no further.
    drag (95, 0.0f);
    EXPECT_EQ (layers[0], 125) << "the first handle stops at 125";
    drag (31, 399.0f);
    EXPECT_EQ (layers[2], 1) << "the last handle stops at 1";
    drag (63, 0.0f);
    EXPECT_EQ (layers[1], 124) << "a middle handle stops one below its left neighbour";

    // Ctrl-click puts the three layers back to defaultsFor(3), undoing all three drags above.
    mouse.click ({ 300, 25 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (layers.toVector(), (std::vector<int> { 95, 63, 31 }));

    // A control no wider than a handle: handles at the left edge, drags change nothing.
    EXPECT_EQ (VKMultipleSlidersV1::handleX (95, 0), 0);
    VKMultipleSlidersV1 narrow (&layers, handles);
    narrow.setBounds (420, 10, 15, 30);
    window.addAndMakeVisible (narrow);
    GuiTest::Mouse onNarrow (narrow);
    onNarrow.hover ({ 7, 5 });
    onNarrow.press ({ 7, 5 });
    onNarrow.moveTo ({ 2, 5 });
    onNarrow.release ({ 2, 5 });
    EXPECT_EQ (layers.toVector(), (std::vector<int> { 95, 63, 31 }));

    // An empty list ignores the mouse.
    VKVelocityLayers none;
    VKMultipleSlidersV1 empty (&none, handles);
    empty.setBounds (10, 50, 400, 30);
    window.addAndMakeVisible (empty);
    // Ctrl-click would reset a non-empty list, so this checks that an empty one stays empty
    // instead of getting defaults.
    GuiTest::Mouse (empty).click ({ 100, 5 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (none.empty());
    // Detaches the widgets from the window before the test's locals are destroyed.
    window.removeAllChildren();
}

TEST (SmallWidgets, LevelAndGainMeters)
{
    // The bar picture is 201 rows tall, so the -60 to 0 range spans 201 rows: -30 lights 101, any
    // value above -60 lights at least one row, and values outside the range clamp to 0 or 201.
    const juce::Image bar (juce::Image::ARGB, 12, 201, true);
    FXMeter level (bar, -60.0f, 0.0f, -60.0f);
    FXMeter gain (bar, -60.0f, 0.0f, 0.0f);
    // The gain meter counts the rows covered from the top, which is 201 minus the lit rows; NaN
    // gives 0 for both.
    gain.fillFromBottom = false;
    struct Case
    {
        float value;
        int lit, covered;
    };
    const Case cases[] = {
        { -60.0f, 0, 201 },  { -59.9f, 1, 200 }, { -30.0f, 101, 100 }, { 0.0f, 201, 0 },
        { 6.0f, 201, 0 },    { -70.0f, 0, 201 }, { std::nanf (""), 0, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (level.rowsFor (c.value).lit, c.lit) << c.value;
        EXPECT_EQ (gain.rowsFor (c.value).covered, c.covered) << c.value;
    }

    FXMeterH horizontal (juce::Image (juce::Image::ARGB, 150, 8, true), -60.0f, 0.0f, -60.0f);
    // The picture is 150 pixels wide, so -30, halfway through the range, gives 75, and +6 clamps
    // to the full width.
    EXPECT_EQ (horizontal.widthFor (6.0f), 150) << "never wider than the picture";
    EXPECT_EQ (horizontal.widthFor (-30.0f), 75);
    EXPECT_EQ (horizontal.widthFor (-60.0f), 0);
    EXPECT_EQ (horizontal.widthFor (std::nanf ("")), 0);
}

TEST (SmallWidgets, MarkersHandTheMouseToTheirParent)
{
    EXPECT_EQ (FXPointImages::pointColors_.size(), 9u);
    EXPECT_EQ (FXPointImages::getDefault().images.size(), 9u);

    GuiTest::DesktopHost window (300, 200);
    Recorder parent;
    parent.setBounds (0, 0, 300, 200);
    window.addAndMakeVisible (parent);
    FXRoundPoint marker (FXPointImages::getDefault().images[0]);
    parent.addAndMakeVisible (marker);
    marker.setTopLeftPosition (40, 30);
    GuiTest::deliverPosted();

    GuiTest::Mouse mouse (marker);
    // The marker sits at (40, 30) in the parent, so a press at (5, 5) reaches the parent as (45,
    // 35) and x 100 as 140.
    mouse.press ({ 5, 5 });
    mouse.moveTo ({ 100, 5 }); // off the marker: it keeps the mouse
    mouse.release ({ 100, 5 });
    const std::vector<juce::String> handed { "down 45, 35", "drag 140, 35", "up 140, 35" };
    std::vector<juce::String> got;
    // Hovering and leaving the marker can add enter and exit lines, which this check ignores.
    for (const auto& e : parent.events)
        if (! e.startsWith ("enter") && ! e.startsWith ("exit"))
            got.push_back (e);
    EXPECT_EQ (got, handed);

    // The grabbed marker shows its lower frame.
    const auto frames = FXPointImages::getDefault().images[0];
    // The marker image holds two frames stacked vertically, and h is the height of one.
    const int h = frames.getHeight() / 2;
    const auto drawn = [&] {
        return GuiTest::render (marker.getWidth(), marker.getHeight(), juce::Colours::black,
                                [&] (juce::Graphics& g) { marker.paint (g); });
    };
    marker.isActive = false;
    const auto normal = drawn();
    marker.isActive = true;
    const auto active = drawn();
    // Drawing the image h pixels higher shows its lower frame at the top, which is what the active
    // marker should paint.
    const auto lower = GuiTest::render (marker.getWidth(), marker.getHeight(), juce::Colours::black,
                                        [&] (juce::Graphics& g) { g.drawImageAt (frames, 0, -h); });
    int differsFromLower = 0, differsFromNormal = 0;
    // Compares only the rows of one frame, or fewer if the marker is shorter.
    for (int y = 0; y < juce::jmin (h, marker.getHeight()); ++y)
        for (int x = 0; x < marker.getWidth(); ++x)
        {
            differsFromLower += active.getPixelAt (x, y) != lower.getPixelAt (x, y) ? 1 : 0;
            differsFromNormal += active.getPixelAt (x, y) != normal.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (differsFromLower, 0);
    EXPECT_GT (differsFromNormal, 0);
    window.removeAllChildren();
}

TEST (SmallWidgets, TableRowColours)
{
    // With the first argument true the row gets the highlight colour; otherwise row 3 gets the
    // light grey and row 4 gets white.
    EXPECT_EQ (TableRowComp::backgroundFor (true, false, 3), juce::Colour (0xffd0f0fa));
    EXPECT_EQ (TableRowComp::backgroundFor (false, false, 3), juce::Colour (0xfffafafa));
    EXPECT_EQ (TableRowComp::backgroundFor (false, false, 4), juce::Colour (0xffffffff));
}

TEST (SmallWidgets, SpinnerStepsAndResumes)
{
    GuiTest::DesktopHost window (100, 100);
    VKSpinner spinner;
    spinner.setBounds (10, 10, 50, 50);
    // Added hidden and then shown, so the test covers the path where the spinner becomes visible.
    window.addChildComponent (spinner);
    spinner.setVisible (true);
    std::vector<int> indices;
    for (int i = 0; i < 13; ++i)
    {
        spinner.step();
        indices.push_back (spinner.getStepIndex());
    }
    // Twelve steps run the index through 1 to 12, and the thirteenth wraps back to 1.
    EXPECT_EQ (indices, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1 }));
    spinner.setVisible (false);
    // Hiding and showing again does not reset the index: the next step gives 2, not 1.
    spinner.setVisible (true);
    spinner.step();
    EXPECT_EQ (spinner.getStepIndex(), 2) << "showing again continues where it stopped";
    window.removeAllChildren();
}

TEST (SmallWidgets, StarRatingGestures)
{
    struct Drag
    {
        int atPress, d, rating;
    };
    // The cases fit 15 pixels per star (75 / 5) with rounding to the nearest star: +7 from 2 stays
    // 2, +8 gives 3, +30 gives 4, and results clamp to 0 to 5.
    for (const auto& c : { Drag { 5, 100, 5 }, Drag { 2, 7, 2 }, Drag { 2, 8, 3 }, Drag { 2, 30, 4 }, Drag { 4, 10, 5 }, Drag { 3, -100, 0 } })
        EXPECT_EQ (VKStarsV1::ratingAfterDrag (c.atPress, c.d, 75), c.rating) << c.atPress << " + " << c.d;

    GuiTest::DesktopHost window (200, 100);
    Counter counter;
    VKStarsV1 stars (&counter);
    window.addAndMakeVisible (stars);
    stars.setTopLeftPosition (10, 10);
    GuiTest::deliverPosted();
    GuiTest::Mouse mouse (stars);

    stars.rating = 0;
    // Alt-click at rating 0 has nothing to clear, so no change is broadcast.
    mouse.click ({ 20, 10 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (counter.changes, 0) << "nothing to clear";

    stars.rating = 4;
    // A right click clears a rating of 4 to 0 and broadcasts once.
    mouse.click ({ 20, 10 }, {}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (stars.rating, 0);
    EXPECT_EQ (counter.changes, 1);

    // Out and back in one drag: +2, then +1 from the rating at the press.
    stars.rating = 1;
    counter.changes = 0;
    mouse.press ({ 10, 10 });
    mouse.moveTo ({ 40, 10 });
    // Sampled mid-drag, 30 pixels right of the press, which is two stars up from 1.
    const int far = stars.rating;
    mouse.moveTo ({ 20, 10 });
    mouse.release ({ 20, 10 });
    EXPECT_EQ (far, 3);
    EXPECT_EQ (stars.rating, 2);
    // The exact count depends on how many drag events the moves produce, so only at least one is
    // required.
    EXPECT_GE (counter.changes, 1);
    window.removeAllChildren();
}

TEST (SmallWidgets, AnimatedStringFrames)
{
    // The frame cycle below, 0, 1, 2, has length 3, the strip's last argument.
    const GuiTest::Strip strip (40, 6, 3);
    VKString string (strip.data(), strip.size());
    string.setSize (40, 6);
    string.isActive = true;
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i)
    {
        string.tick();
        frames.push_back (string.frame);
    }
    EXPECT_EQ (frames, (std::vector<int> { 1, 2, 0, 1 }));

    string.tick();
    ASSERT_EQ (string.frame, 2);
    // Once inactive, a tick returns the string to frame 0, and further ticks leave it there.
    string.isActive = false;
    string.tick();
    EXPECT_EQ (string.frame, 0);
    string.tick();
    EXPECT_EQ (string.frame, 0);
}
