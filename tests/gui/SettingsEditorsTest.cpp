/*
 * Exercises the settings editors over the suite's shared processor: the ADSR and AHDS envelope
 * curves, the sample editor's table and its window, the table's slider cells, the plugin editor's
 * editor button and the MIDI learn window. Each test gets new RecordingServices, which record the
 * writes the curves make. The curves bind parameters 307–311 and 368–372, and TearDown puts those
 * back to their defaults and clears the question hook in SettingsSeams. Because the processor
 * outlives each test, tests that change `tuneSaved`, the companion count setting or the controller
 * map restore them before they end.
 */
#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "base/VKProperty.h"
#include "engine/VKInstrument.h"
#include "engine/VKSample.h"
#include "gui/PluginEditor.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/settings/SettingsSeams.h"
#include "gui/settings/VKAutomationWindowV1.h"
#include "gui/settings/VKEnvelopeCurves.h"
#include "gui/settings/VKSampleEditor.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "params/VKParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// Clicks and lets the click arrive (the framework posts it).
void clickEditorControl (juce::Button& b)
{
    b.triggerClick();
    GuiTest::deliverPosted();
}

// Builds a synthetic event with one click and zero pressure. It counts as dragged exactly when the
// position differs from the press position.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, at != downAt);
}

// The component point of a handle.
juce::Point<float> handlePoint (const VKEnvelopeCurve& curve, int k)
{
    // Handles are stored 6 pixels left of their drawn position and measured upward from a baseline
    // at 106, so a handle at y 90 sits at component y 16.
    return { curve.handles[(size_t) k].x + 6.0f, 106.0f - curve.handles[(size_t) k].y };
}

struct SettingsEditors : GuiTest::SharedProcessorSuite
{
    void SetUp() override { services = std::make_unique<GuiTest::RecordingServices> (*processor); }
    // Resets every parameter that either curve binds, so a later test starts from defaults.
    void TearDown() override
    {
        auto& list = processor->getParameters();
        for (int i : { 307, 308, 309, 310, 311, 368, 369, 370, 371, 372 })
            list.setParameter (i, list.getDefaultValue (i));
        // Cleared so that no later test answers with this test's hook.
        SettingsSeams::question = {};
    }
    KORParameterList& list() { return processor->getParameters(); }
    std::unique_ptr<GuiTest::RecordingServices> services;
};
} // namespace

TEST_F (SettingsEditors, EnvelopeHandlePositions)
{
    // This curve covers parameters 307 to 311, one per handle, with handle k bound to parameter
    // 307 + k.
    VKADSRCurve adsr (services.get(), &list(), 307, 311, true);
    VKAHDSCurve ahds (services.get(), &list(), 368, 372, true);
    struct Case
    {
        VKEnvelopeCurve* curve;
        int index;
        float value;
        int handle;
        float x;     // relative to the handle before (to the origin for handle 0)
        float y[2];  // y of the sustain handle and the one before it, when checked (else -1)
    };
    // An attack value of 1 lies 15 pixels from the start, and 9000 is held at 120. Handle 0 stays
    // within 6..120 even for an out-of-range 80. A sustain at -99 dB or 0 % puts both compared
    // handles at y 0, while 0 dB or 100 % puts them at 90.
    const Case cases[] = {
        { &adsr, 308, 1.0f, 1, 15.0f, { -1, -1 } },     { &adsr, 308, 9000.0f, 1, 120.0f, { -1, -1 } },
        { &adsr, 307, 0.0f, 0, 6.0f, { -1, -1 } },      { &adsr, 307, 50.0f, 0, 120.0f, { -1, -1 } },
        { &adsr, 307, 80.0f, 0, 120.0f, { -1, -1 } },   // out of range: at the edge, never beyond
        { &adsr, 310, -99.0f, 3, 15.0f, { 0.0f, 0.0f } }, { &adsr, 310, 0.0f, 3, 15.0f, { 90.0f, 90.0f } },
        { &ahds, 372, 0.0f, 4, 15.0f, { 0.0f, 0.0f } },   { &ahds, 372, 100.0f, 4, 15.0f, { 90.0f, 90.0f } },
        { &ahds, 370, 10.0f, 2, 15.0f, { -1, -1 } },
    };
    for (const auto& c : cases)
    {
        auto* curve = c.curve;
        // The handle comes from the parameter index less the curve's first index; for example 308
        // − 307 gives handle 1.
        curve->handles[(size_t) (c.index - curve->first)].value = c.value;
        curve->updatePositionFromValue();
        // x is checked as the gap from the previous handle, so each case stands apart from the
        // handles before it.
        const float before = c.handle == 0 ? 0.0f : curve->handles[(size_t) c.handle - 1].x;
        EXPECT_FLOAT_EQ (curve->handles[(size_t) c.handle].x - before, c.x) << c.index << " = " << c.value;
        if (c.y[0] >= 0.0f)
        {
            EXPECT_FLOAT_EQ (curve->handles[(size_t) curve->sustainIndex()].y, c.y[0]) << c.index;
            EXPECT_FLOAT_EQ (curve->handles[(size_t) curve->sustainIndex() - 1].y, c.y[1]) << c.index;
        }
        curve->update();
    }

    // The curve passes through every handle within a pixel.
    for (auto* curve : { (VKEnvelopeCurve*) &adsr, (VKEnvelopeCurve*) &ahds })
    {
        // A mid-height sustain, so the curve has slopes on both sides of that handle.
        curve->handles[(size_t) curve->sustainIndex()].value = curve == &adsr ? -6.0f : 50.0f;
        const auto points = curve->curvePoints();
        // Handle 0 is not checked.
        for (int k = 1; k < VKEnvelopeCurve::numHandles; ++k)
        {
            const auto at = handlePoint (*curve, k);
            bool met = false;
            for (const auto& p : points)
                met = met || (std::abs (p.x - std::trunc (at.x)) <= 1.0f && std::abs (p.y - at.y) <= 1.0f);
            float nearest = 1e9f;
            for (const auto& p : points)
                if (std::abs (p.x - std::trunc (at.x)) <= 1.0f)
                    nearest = juce::jmin (nearest, std::abs (p.y - at.y));
            EXPECT_TRUE (met) << "handle " << k << (curve == &adsr ? " adsr" : " ahds") << " at " << at.x << "," << at.y << " off by " << nearest;
        }
    }
}

TEST_F (SettingsEditors, EnvelopeDragsAndResets)
{
    VKADSRCurve adsr (services.get(), &list(), 307, 311, true);
    VKAHDSCurve ahds (services.get(), &list(), 368, 372, true);
    // A real size, which the drags below rely on.
    adsr.setSize (515, 157);
    ahds.setSize (515, 157);

    // Hover, then drag: returns the value the parameter took.
    const auto drag = [&] (VKEnvelopeCurve& curve, int k, juce::Point<float> by) {
        const auto start = handlePoint (curve, k);
        curve.mouseMove (mouseAt (curve, start, start));
        // Hovering must pick the handle before the drag.
        EXPECT_EQ (curve.hovered, k);
        curve.mouseDrag (mouseAt (curve, start + by, start));
        curve.mouseUp (mouseAt (curve, start + by, start));
        // The value read back is the parameter bound to the dragged handle.
        return list().getParameter (curve.first + k);
    };

    // The sustain handle: the baseline is -99 dB or 0 %, never beyond; the top is 0 dB or 100 %.
    EXPECT_FLOAT_EQ (drag (adsr, 3, { 0.0f, 200.0f }), -99.0f);
    EXPECT_FLOAT_EQ (drag (adsr, 3, { 0.0f, -300.0f }), 0.0f);
    EXPECT_FLOAT_EQ (drag (ahds, 4, { 0.0f, -300.0f }), 100.0f);
    EXPECT_FLOAT_EQ (drag (ahds, 4, { 0.0f, 300.0f }), 0.0f);

    // The attack handle takes the later handles along; their values stay.
    adsr.update();
    adsr.updatePositionFromValue();
    const float decay = list().getParameter (309), release = list().getParameter (311);
    const float decayX = adsr.handles[2].x, releaseX = adsr.handles[4].x, attackX = adsr.handles[1].x;
    // Moving the attack handle 30 pixels right must shift decay and release by the same amount
    // within 0.5, while their values stay unchanged.
    drag (adsr, 1, { 30.0f, 0.0f });
    adsr.updatePositionFromValue();
    const float moved = adsr.handles[1].x - attackX;
    EXPECT_GT (moved, 20.0f);
    EXPECT_NEAR (adsr.handles[2].x - decayX, moved, 0.5f);
    EXPECT_NEAR (adsr.handles[4].x - releaseX, moved, 0.5f);
    EXPECT_EQ (list().getParameter (309), decay);
    EXPECT_EQ (list().getParameter (311), release);

    // A drag event at the grab position changes nothing.
    services->writes.clear();
    const auto at = handlePoint (adsr, 2);
    adsr.mouseMove (mouseAt (adsr, at, at));
    adsr.mouseDrag (mouseAt (adsr, at, at));
    // A drag at the grab point records no write.
    EXPECT_TRUE (services->writes.empty());

    // Ctrl-click on a handle resets it alone; away from every handle, all five.
    list().setParameter (308, 4000.0f);
    list().setParameter (309, 4000.0f);
    adsr.update();
    adsr.updatePositionFromValue();
    const auto onDecay = handlePoint (adsr, 2);
    adsr.mouseMove (mouseAt (adsr, onDecay, onDecay));
    adsr.mouseDown (mouseAt (adsr, onDecay, onDecay, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (list().getParameter (309), list().getDefaultValue (309));
    EXPECT_EQ (list().getParameter (308), 4000.0f);
    // (500, 10) is away from every handle, so nothing is hovered and ctrl-click resets 307 to 311.
    const juce::Point<float> away (500.0f, 10.0f);
    adsr.mouseMove (mouseAt (adsr, away, away));
    EXPECT_EQ (adsr.hovered, -1);
    adsr.mouseDown (mouseAt (adsr, away, away, juce::ModifierKeys::ctrlModifier));
    for (int i = 307; i <= 311; ++i)
        EXPECT_EQ (list().getParameter (i), list().getDefaultValue (i)) << i;

    // A value set elsewhere moves its handle at the next refresh pass.
    const float x = adsr.handles[2].x;
    // A change from the audio side reaches the curve through `refreshBoundControls`. 9000 puts
    // decay 120 pixels after attack, the same limit seen above.
    processor->setParameterFromAudio (309, 9000.0f);
    list().refreshBoundControls();
    adsr.updatePositionFromValue();
    EXPECT_FLOAT_EQ (adsr.handles[2].x - adsr.handles[1].x, 120.0f);
    EXPECT_NE (adsr.handles[2].x, x);
}

TEST_F (SettingsEditors, SampleEditorTable)
{
    // Starts saved, so the tune edit below must mark the file unsaved.
    list().tuneSaved = true;
    VKSampleEditor editor (nullptr, &list(), &processor->getInstrument());
    // The steps below use rows 0 to 5.
    ASSERT_GT (editor.getNumRows(), 6);

    // Only the three articulation runs show; the pitch filter lists 25..88.
    for (const auto& row : editor.rows)
        EXPECT_GE (VKSampleEditor::groupClassOf (row.second->sampleInfo.groupID), 0);
    // Item index k from 1 upward shows note 24 + k under id k + 1; for example index 36 is C3(60)
    // and index 64 is E5(88).
    EXPECT_EQ (editor.pitchBox->getNumItems(), 65);
    EXPECT_EQ (editor.pitchBox->getItemText (64), "E5(88)");
    EXPECT_EQ (editor.pitchBox->getItemId (64), 65);
    editor.pitchBox->setSelectedId (editor.pitchBox->getItemId (36), juce::sendNotificationSync); // C3(60)
    EXPECT_EQ (editor.pitchBox->getText(), "C3(60)");
    for (const auto& row : editor.rows)
        EXPECT_EQ (row.second->sampleInfo.rootNote, 60);
    // Id 1 goes back to the first item before the later steps use the whole table.
    editor.pitchBox->setSelectedId (1, juce::sendNotificationSync);

    // Frets: harmonics by their interval, fretted notes by their distance (negative allowed).
    struct FretCase
    {
        int code, root, fret;
    };
    // Code 24: natural harmonic on string 6 (open 40); 40: palm mute on string 4 (open 50).
    for (const auto& c : { FretCase { 24, 40 + 19, 3 }, FretCase { 24, 40 + 5, -1 }, FretCase { 24, 40, 12 },
                           FretCase { 138, 24, -1 }, FretCase { 138, 30, 5 }, FretCase { 40, 55, 5 }, FretCase { 40, 45, -5 },
                           FretCase { 60, 60, -1 } })
        EXPECT_EQ (VKSampleEditor::fretOf (c.code, c.root), c.fret) << c.code << " " << c.root;

    // Column widths at 916 x 792.
    const int widths[] = { 162, 111, 95, 90, 104, 94, 102, 116 };
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ (editor.table->getHeader().getColumnWidth (k), widths[k - 1]) << k;

    // Three selected rows at 95, 0 and -20; the second one's cell dragged by +10, then +20.
    auto tuneOf = [&] (int r) { return editor.rows[(size_t) r].second->sampleInfo.tune; };
    const int saved[] = { tuneOf (0), tuneOf (1), tuneOf (2), tuneOf (3) };
    editor.rows[0].second->sampleInfo.tune = 95;
    editor.rows[1].second->sampleInfo.tune = 0;
    editor.rows[2].second->sampleInfo.tune = -20;
    // Rows 0 to 2 are selected, and the dragged cell belongs to row 1.
    editor.table->selectRangeOfRows (0, 2);
    std::unique_ptr<juce::Component> cellOwner (editor.refreshComponentForCell (1, 7, true, nullptr));
    auto* cell = dynamic_cast<RowTextSlider*> (cellOwner.get());
    ASSERT_NE (cell, nullptr);
    editor.sliderDragStarted (cell);
    // Each step is added to the values held when the drag started and then held to ±100. At +10
    // the rows read 105→100, 10 and −10; at +20 they read 100, 20 and 0.
    for (const auto& [step, expected] : { std::pair<int, std::array<int, 3>> { 10, { 100, 10, -10 } }, { 20, { 100, 20, 0 } } })
    {
        cell->lastChange = step;
        cell->setValue (step, juce::dontSendNotification);
        editor.sliderValueChanged (cell);
        EXPECT_EQ (tuneOf (0), expected[0]) << step;
        EXPECT_EQ (tuneOf (1), expected[1]) << step;
        EXPECT_EQ (tuneOf (2), expected[2]) << step;
    }
    // Ending the drag marks the tunings unsaved, and the file bar shows the name starting with
    // "*".
    editor.sliderDragEnded (cell);
    EXPECT_FALSE (list().tuneSaved);
    const auto shownName = editor.tuneFileBar->nameButton->getButtonText();
    EXPECT_TRUE (shownName.startsWith ("*")) << shownName;

    // An unselected row's cell changes that row alone; later edits leave the bar alone.
    editor.table->selectRangeOfRows (1, 2);
    // Row 3 is not selected, so only its gain changes.
    std::unique_ptr<juce::Component> gainOwner (editor.refreshComponentForCell (3, 8, false, nullptr));
    auto* gainCell = dynamic_cast<RowTextSlider*> (gainOwner.get());
    ASSERT_NE (gainCell, nullptr);
    const float gain1 = editor.rows[1].second->sampleInfo.gain;
    editor.sliderDragStarted (gainCell);
    gainCell->lastChange = 0.5;
    gainCell->setValue (1.5, juce::dontSendNotification);
    editor.sliderValueChanged (gainCell);
    editor.sliderDragEnded (gainCell);
    EXPECT_FLOAT_EQ (editor.rows[3].second->sampleInfo.gain, 1.5f);
    EXPECT_FLOAT_EQ (editor.rows[1].second->sampleInfo.gain, gain1);
    // The name was already marked, so it stays exactly as it was.
    EXPECT_EQ (editor.tuneFileBar->nameButton->getButtonText(), shownName);

    // Typing 300 (%) into a selected row's gain at 1: the row is clamped to 2, the others move
    // by +2.
    editor.rows[1].second->sampleInfo.gain = 0.0f;
    editor.rows[2].second->sampleInfo.gain = 1.0f;
    std::unique_ptr<juce::Component> typedOwner (editor.refreshComponentForCell (2, 8, true, nullptr));
    auto* typed = dynamic_cast<RowTextSlider*> (typedOwner.get());
    // 300 % is 3, which sets row 2 to its top of 2; the step of +2 from its old 1 moves row 1 from
    // 0 to 2.
    typed->getEditorLabel().setText ("300", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor.rows[2].second->sampleInfo.gain, 2.0f);
    EXPECT_FLOAT_EQ (editor.rows[1].second->sampleInfo.gain, 2.0f);

    // Companion libraries follow, matched by articulation, root, layer and cycle.
    VKSample companion;
    companion.sampleInfo = editor.rows[0].second->sampleInfo;
    companion.sampleInfo.tune = 0;
    editor.companionLists = { { &companion } };
    // The index must be rebuilt after the companion lists change.
    editor.rebuildCompanionIndex();
    // Row 0's Tune set to 42 carries over to the matching companion sample.
    editor.setSampleInfo (42.0, 0, 7);
    EXPECT_EQ (companion.sampleInfo.tune, 42);

    // Sorting by Tune, then by Pitch: pitch order, rising tune among equal pitches.
    editor.sortOrderChanged (7, true);
    editor.sortOrderChanged (2, true);
    for (size_t r = 1; r < editor.rows.size(); ++r)
    {
        const auto& a = editor.rows[r - 1].second->sampleInfo;
        const auto& b = editor.rows[r].second->sampleInfo;
        ASSERT_LE (a.rootNote, b.rootNote);
        if (a.rootNote == b.rootNote)
        {
            ASSERT_LE (a.tune, b.tune) << r;
        }
    }

    // The played sample's row is selected alone.
    editor.table->selectRangeOfRows (0, 3);
    // Selecting the played sample clears the selection of rows 0 to 3.
    editor.selectSample (editor.rows[5].second);
    EXPECT_EQ (editor.table->getNumSelectedRows(), 1);
    EXPECT_TRUE (editor.table->isRowSelected (5));

    companion.sampleInfo.tune = 0;
    // Drops the companion list and rebuilds the index so the shared instrument is left without it.
    editor.companionLists.clear();
    editor.rebuildCompanionIndex();
    for (auto& row : editor.rows)
    {
        row.second->sampleInfo.gain = 1.0f;
        row.second->sampleInfo.tune = 0;
    }
    juce::ignoreUnused (saved);
    list().tuneSaved = true;
}

TEST_F (SettingsEditors, SampleEditorHoldsTheCompanionCountToItsRange)
{
    // Nothing writes "NumComs": a hand-edited count once had the window build a list per
    // companion library up to two thousand million of them.
    const auto settings = VKProperty::getSettingsFile ("info", "GRW");
    // The settings file is kept whole and written back at the end.
    const auto saved = settings.loadFileAsString();
    struct Case
    {
        const char* stored;
        int lists;
    };
    // Each count is held to its range: 2 is kept, INT_MAX becomes `maxCompanions`, and −3 becomes
    // 0.
    for (const auto c : { Case { "2", 2 }, Case { "2147483647", VKSampleEditor::maxCompanions }, Case { "-3", 0 } })
    {
        VKProperty::setKey ("info", "GRW", "NumComs", c.stored);
        VKSampleEditor editor (nullptr, &list(), &processor->getInstrument());
        EXPECT_EQ ((int) editor.companionLists.size(), c.lists) << c.stored;
    }
    ASSERT_TRUE (settings.replaceWithText (saved));
}

TEST_F (SettingsEditors, CellDragsAndTyping)
{
    RowTextSlider tune (nullptr, 1.0);
    tune.setValueRange (-100.0, 100.0, 1.0);
    RowTextSlider gain (nullptr, (double) 0.1f);
    gain.setValueRange (0.0, 2.0, (double) 0.1f);
    for (auto [cell, expected] : { std::pair<RowTextSlider*, double> { &tune, 100.0 }, { &gain, 1.0 } })
    {
        cell->setSize (60, 20);
        cell->setValue (0.0, juce::dontSendNotification);
        const juce::Point<float> down (30.0f, 10.0f);
        cell->mouseDown (mouseAt (*cell, down, down));
        // A 50-pixel drag upward takes tune from 0 to 100 and gain from 0 to 1.0, within 1e-6.
        cell->mouseDrag (mouseAt (*cell, down.translated (0.0f, -50.0f), down));
        cell->mouseUp (mouseAt (*cell, down.translated (0.0f, -50.0f), down));
        EXPECT_NEAR (cell->getValue(), expected, 1e-6);
    }
    // A typed 150 is held to the tune cell's top of 100.
    tune.getEditorLabel().setText ("150", juce::sendNotificationSync);
    EXPECT_EQ (tune.getValue(), 100.0);
}

TEST_F (SettingsEditors, SampleEditorWindowAsksBeforeLosingEdits)
{
    struct Case
    {
        bool saved;
        int answer; // -1: no question expected
        bool closes;
    };
    // Saved closes without asking. Unsaved with answer 0 stays open and calls `onKeptOpen`.
    // Unsaved with answer 1 closes and marks the tunings saved.
    for (const auto& c : { Case { true, -1, true }, Case { false, 0, false }, Case { false, 1, true } })
    {
        list().tuneSaved = c.saved;
        int questions = 0;
        SettingsSeams::question = [&] (const juce::String& message, const juce::String& confirm, std::function<void (int)> done) {
            ++questions;
            EXPECT_EQ (message, GrwText::translate ("EditUnsavedWarning"));
            EXPECT_EQ (confirm, "Discard");
            // Answers at once, so the outcome is known after the posted messages run.
            done (c.answer);
        };
        VKSampleEditorWindowV1 window ("Edit", &list());
        struct Listener : juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
            int changes = 0;
        } listener;
        window.addChangeListener (&listener);
        bool kept = false;
        window.onKeptOpen = [&] { kept = true; };
        window.closeButtonPressed();
        GuiTest::deliverPosted();
        EXPECT_EQ (questions, c.answer < 0 ? 0 : 1);
        // Closing is counted through the window's change message, which is sent once.
        EXPECT_EQ (listener.changes, c.closes ? 1 : 0);
        EXPECT_EQ (kept, ! c.closes);
        EXPECT_EQ (list().tuneSaved, c.closes);
        window.removeChangeListener (&listener);
    }
    list().tuneSaved = true;
}

TEST_F (SettingsEditors, EditorButtonKeepsTheWindowWhenTheAnswerIsNo)
{
    std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    // Flips the toggle without notification and then calls the handler, the way a real click would
    // reach it.
    auto press = [&] {
        editor->editorButton->setToggleState (! editor->editorButton->getToggleState(), juce::dontSendNotification);
        editor->buttonClicked (editor->editorButton.get());
        GuiTest::deliverPosted();
    };
    press();
    ASSERT_NE (editor->sampleEditorWindow, nullptr);
    auto* constrainer = editor->sampleEditorWindow->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The opened window is named "Edit" and cannot be resized below 550 by 300.
    EXPECT_EQ (constrainer->getMinimumWidth(), 550);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (editor->sampleEditorWindow->getName(), "Edit");

    list().tuneSaved = false;
    int answer = 0;
    SettingsSeams::question = [&] (const juce::String&, const juce::String&, std::function<void (int)> done) { done (answer); };
    press();
    // With unsaved edits and the answer 0, the window stays and the toggle goes back on.
    EXPECT_NE (editor->sampleEditorWindow, nullptr);
    EXPECT_TRUE (editor->editorButton->getToggleState());
    answer = 1;
    press();
    // With the answer 1, the window closes, the toggle goes off and the tunings count as saved.
    EXPECT_EQ (editor->sampleEditorWindow, nullptr);
    EXPECT_FALSE (editor->editorButton->getToggleState());
    EXPECT_TRUE (list().tuneSaved);
    // Tells the processor the editor is going before the unique pointer destroys it.
    processor->editorBeingDeleted (editor.get());
}

TEST_F (SettingsEditors, LearnWindow)
{
    const auto& texts = VKAutomationContentV1::controllerTexts_;
    // There are 132 texts, indexed by source code; several are pinned by their exact wording.
    ASSERT_EQ (texts.size(), 132);
    const std::pair<int, const char*> named[] = {
        { 0, "Note On Velocity" }, { 3, "Bender" }, { 10, "6 - Data Entry (unavailable)" }, { 102, "98 (unavailable)" },
        { 103, "98/99 - NRPN (unavailable)" }, { 131, "127 - Polyphonic" }, { 7, "3" },
    };
    for (const auto& [code, text] : named)
        EXPECT_EQ (texts[code], text) << code;
    // A bracket stands a space after the word before it.
    for (const auto& text : texts)
        EXPECT_FALSE (text.contains ("(") && ! text.contains (" (")) << text;

    auto& map = list().midiControllerMap;
    int saved[VKParameterList::numMidiSources];
    // The shared controller map is copied here and restored at the end.
    std::copy (std::begin (map), std::end (map), std::begin (saved));
    const int p = 40;
    for (auto& entry : map)
        entry = -1;
    // Parameter 40 is mapped from sources 10 and 40, and parameter 41 from source 20.
    map[10] = p;
    map[40] = p;
    map[20] = 41;

    {
        // Opening selects the last source; the delete key clears the first only.
        VKAutomationWindowV1 window (&list(), p);
        // The window opens on row 40, the last source mapped to parameter 40.
        EXPECT_EQ (window.content->table->getSelectedRow(), 40);
        clickEditorControl (*window.content->clearButton);
        // Clear removes only source 10; source 40 keeps parameter 40.
        EXPECT_EQ (map[10], -1);
        EXPECT_EQ (map[40], p);
    }
    {
        // The tick with row 3 selected replaces the parameter's source; taking code 20 from
        // another parameter takes it over.
        VKAutomationWindowV1 window (&list(), p);
        window.content->table->selectRow (20);
        clickEditorControl (*window.content->assignButton);
        // Assign drops parameter 40's old source 40 and takes source 20 away from parameter 41.
        EXPECT_EQ (map[40], -1);
        EXPECT_EQ (map[20], p);
    }
    {
        VKAutomationWindowV1 window (&list(), 41);
        window.content->table->selectRow (3);
        // Handed back to 41, because the block before gave source 20 to parameter 40.
        map[20] = 41;
        clickEditorControl (*window.content->assignButton);
        EXPECT_EQ (map[20], -1);
        // Assigning row 3 frees source 20 and maps source 3 to parameter 41.
        EXPECT_EQ (map[3], 41);
    }
    {
        // Plus arms learning; the window's own close button changes nothing.
        VKAutomationWindowV1 window (&list(), 5);
        clickEditorControl (*window.content->learnButton);
        EXPECT_EQ (list().learnParameter, 5);
        // Cleared so the next check can see that closing arms nothing.
        list().learnParameter = -1;
        int before[VKParameterList::numMidiSources];
        std::copy (std::begin (map), std::end (map), std::begin (before));
        VKAutomationWindowV1 other (&list(), 41);
        other.closeButtonPressed();
        // Closing another window leaves the map and the learn parameter unchanged.
        EXPECT_TRUE (std::equal (std::begin (map), std::end (map), std::begin (before)));
        EXPECT_EQ (list().learnParameter, -1);
    }
    std::copy (std::begin (saved), std::end (saved), std::begin (map));
}
