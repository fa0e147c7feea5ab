/*
 * Checks the value label coupled to a knob, the combos and labels drawn from frame strips, and the
 * editor layout of the white text field. Coupled ties a label to a knob of 0..20, stepped by 0.5
 * and holding 3 with a " dB" suffix. Its accepts() commits typed text through editorValueChanged
 * and tells whether the editor kept the text or was reset. The frame checks paint each widget over
 * black and compare one corner pixel with GuiTest::expected for a frame, -1 meaning none. The
 * owner test expects label and knob to clear each other's pointer when either is destroyed.
 */
#include "GuiTestSupport.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"

#include <gtest/gtest.h>

using GuiTest::Strip;

namespace
{
// A knob of range 0..20 at 3 with a unit, coupled to the label.
struct Coupled
{
    // The suffix and the 0.5 step make the label read "3.0 dB"; setOwner comes last so the label
    // takes the finished value.
    Coupled()
    {
        knob.setRange (0.0, 20.0, 0.5);
        knob.setValue (3.0, juce::dontSendNotification);
        knob.setTextValueSuffix (" dB");
        label.setOwner (&knob);
    }
    // What the label does with `typed` when it is committed: the editor keeps it or falls back.
    bool accepts (const juce::String& typed)
    {
        // A fresh editor on each call, so no earlier text affects the result.
        juce::TextEditor editor;
        editor.setText (typed, false);
        label.editorValueChanged (editor);
        return editor.getText() == typed;
    }
    VKKnob knob { nullptr, 0.5, nullptr, -1, nullptr, -1 };
    VKSliderAndKnobLabel label { {}, {}, nullptr, -1 };
};
} // namespace

TEST (ValueLabels, EdgeCasesOfTypedValues)
{
    Coupled c;
    // A lone "-" reads as 0, which lies in range. Typing the current value 3 is refused like a
    // malformed one. A refused text resets the editor to "3.0 dB". The editor opens with the bare
    // "3.0" selected as 0..3, and it filters "1a2b" to "12".
    GuiTest::runChecks ({
        { "12.5 for a knob of 0..20 at 3 passes", [&] { return c.accepts ("12.5"); } },
        { "a lone minus reads as 0, inside the range", [&] { return c.accepts ("-"); } },
        { "two points are refused", [&] { return ! c.accepts ("1.2.3"); } },
        { "two minus signs are refused", [&] { return ! c.accepts ("--2"); } },
        { "a minus after a digit is refused", [&] { return ! c.accepts ("2-1"); } },
        { "a leading point is refused", [&] { return ! c.accepts (".5"); } },
        { "a trailing point is refused", [&] { return ! c.accepts ("5."); } },
        { "25 above the range is refused, not clamped", [&] { return ! c.accepts ("25"); } },
        { "the current value again is refused", [&] { return ! c.accepts ("3"); } },
        { "a refused text falls back to the label's text", [&] {
              juce::TextEditor editor;
              editor.setText ("25", false);
              c.label.editorValueChanged (editor);
              return editor.getText() == c.label.getText() && c.label.getText() == "3.0 dB";
          } },
        { "the editor opens with the bare number, all of it selected", [&] {
              juce::TextEditor editor;
              c.label.editorShown (&editor);
              return editor.getText() == "3.0" && editor.getHighlightedRegion() == juce::Range<int> (0, 3);
          } },
        { "letters never get into the editor", [&] {
              juce::TextEditor editor;
              c.label.editorShown (&editor);
              editor.setText ({}, false);
              editor.insertTextAtCaret ("1a2b");
              return editor.getText() == "12";
          } },
    });
}

TEST (ValueLabels, OwnersChangeAndNeitherSideDangles)
{
    // Two knobs with different steps and ranges, so a change of owner shows in the label text, "42
    // ms" with no decimals.
    VKKnob a (nullptr, 0.01, nullptr, -1, nullptr, -1), b (nullptr, 1.0, nullptr, -1, nullptr, -1);
    a.setRange (0.0, 1.0, 0.01);
    b.setRange (0.0, 100.0, 1.0);
    b.setValue (42.0, juce::dontSendNotification);
    b.setTextValueSuffix (" ms");

    VKSliderAndKnobLabel label ({}, {}, nullptr, -1);
    label.setOwner (&a);
    // Having an owner makes the label editable on a single click.
    EXPECT_TRUE (label.isEditableOnSingleClick());
    label.setOwner (&b);
    // Changing owner clears the old knob's pointer back to the label.
    EXPECT_EQ (a.valueLabel, nullptr);
    EXPECT_EQ (b.valueLabel, &label);
    EXPECT_EQ (label.getText(), "42 ms");
    b.setValue (43.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "43 ms");

    // A knob destroyed first leaves the label without an owner, and the other way round.
    {
        VKKnob gone (nullptr, 1.0, nullptr, -1, nullptr, -1);
        // The knob is destroyed at the end of this scope while the label lives on, and the label's
        // owner must then read null.
        label.setOwner (&gone);
    }
    EXPECT_EQ (label.owner, nullptr);
    {
        VKSliderAndKnobLabel goneLabel ({}, {}, nullptr, -1);
        goneLabel.setOwner (&b);
    }
    EXPECT_EQ (b.valueLabel, nullptr);
    // b's valueLabel is null here, so the setValue must update nothing.
    b.setValue (44.0, juce::sendNotificationSync); // writes into no label
}

TEST (PlainCombosAndLabels, EdgeCasesOfFramesAndEditors)
{
    const Strip two (60, 20, 2), three (60, 20, 3), one (60, 20, 1);
    GuiTest::DesktopHost host;
    // The two combos differ only in the number of frames in their strips.
    VKSimpleComboBox combo2 (nullptr, two.data(), two.size()), combo3 (nullptr, three.data(), three.size());
    for (auto* c : { &combo2, &combo3 })
    {
        c->addItem ("one", 1);
        c->addItem ("two", 2);
        host.addAndMakeVisible (c);
    }
    combo2.setBounds (10, 10, 60, 20);
    combo3.setBounds (100, 10, 60, 20);
    FXLabel label2 (two.data(), two.size(), "two"), label1 (one.data(), one.size(), "one"), label3 (three.data(), three.size(), "three");
    // Only label3 can be edited, so showEditor can open an editor on it.
    label3.setEditable (true);
    for (auto* l : { &label2, &label1, &label3 })
        host.addAndMakeVisible (l);
    label2.setBounds (10, 60, 60, 20);
    label1.setBounds (100, 60, 60, 20);
    label3.setBounds (190, 60, 60, 20);
    GuiTest::deliverPosted();

    const auto probe = [] (juce::Component& c) {
        return GuiTest::render (c.getWidth(), c.getHeight(), juce::Colours::black, [&] (juce::Graphics& g) { c.paint (g); })
            .getPixelAt (2, 2);
    };
    // A tolerance of 3 per channel absorbs rounding in the rendered colour.
    const auto is = [] (juce::Colour got, int frame) { return GuiTest::near (got, GuiTest::expected (frame, 1.0f), 3); };
    const auto mouseTo = [] (juce::Component& c, juce::Point<float> p) { GuiTest::Mouse (c).hover (p); };

    // A two-frame combo draws nothing when idle, frame 0 when hovered and frame 1 when hovered
    // with its list open. A three-frame combo with its list open shows frame 0 while the mouse is
    // over the list. A label over a two-frame strip draws nothing; over one frame, it always
    // draws; over three frames, while editing, it shows frame 2.
    GuiTest::runChecks ({
        { "two-frame combo: no background away from the mouse", [&] { mouseTo (host, { 390, 290 }); return is (probe (combo2), -1); } },
        { "two-frame combo: frame 0 under the mouse", [&] { mouseTo (combo2, { 5, 5 }); return is (probe (combo2), 0); } },
        { "two-frame combo: frame 1 under the mouse with the list open", [&] {
              combo2.showPopup();
              GuiTest::deliverPosted();
              mouseTo (combo2, { 5, 5 });
              const bool open = is (probe (combo2), 1);
              juce::PopupMenu::dismissAllActiveMenus();
              GuiTest::deliverPosted();
              return open;
          } },
        { "three-frame combo with its list open and the mouse over the list shows frame 0", [&] {
              combo3.showPopup();
              GuiTest::deliverPosted();
              mouseTo (host, { 390, 290 });
              const bool idle = is (probe (combo3), 0);
              juce::PopupMenu::dismissAllActiveMenus();
              GuiTest::deliverPosted();
              return idle;
          } },
        { "a label over a two-frame strip draws no background", [&] { return is (probe (label2), -1); } },
        { "a label over a one-frame strip always draws it", [&] { mouseTo (host, { 390, 290 }); return is (probe (label1), 0); } },
        { "a label being edited shows frame 2 with the mouse away", [&] {
              label3.showEditor();
              mouseTo (host, { 390, 290 });
              const bool editing = is (probe (label3), 2);
              label3.hideEditor (true);
              return editing;
          } },
    });

    // The white field centres one line by indents: 16-pixel font in 24 pixels gives 8 and 4,
    // a 13.5-pixel font 6 and 5; typed text keeps black and the editor font.
    struct FontOfTheLabel : VKLookAndFeelWhite
    {
        // Returns the label's own font, so setFont on the field decides the editor's font and
        // therefore its indents.
        juce::Font getLabelFont (juce::Label& l) override { return l.getFont(); }
    } skin;
    FXLabelWhite field (nullptr, nullptr, -1);
    field.setLookAndFeel (&skin);
    struct IndentCase
    {
        float height;
        int left, top;
    };
    // The top indent is half the spare height: (24 - 16) / 2 = 4, and (24 - 13.5) / 2 = 5.25,
    // which becomes 5.
    for (const auto& c : { IndentCase { 16.0f, 8, 4 }, IndentCase { 13.5f, 6, 5 } })
    {
        field.setFont (juce::Font (c.height));
        juce::TextEditor editor;
        // 24 pixels high, the height the indents are computed against.
        editor.setSize (200, 24);
        field.editorShown (&editor);
        EXPECT_EQ (editor.getLeftIndent(), c.left) << c.height;
        EXPECT_EQ (editor.getTopIndent(), c.top) << c.height;
        editor.insertTextAtCaret ("abc");
        EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::black);
    }
    // Detaches the local look-and-feel from the field.
    field.setLookAndFeel (nullptr);
    host.removeAllChildren();
}
