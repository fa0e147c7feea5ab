#include "RiffTestSupport.h"

#include "gui/riff/VKBendMap.h"
#include "gui/riff/VKRiffDicePanelV3.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKTextSlider.h"
#include "performance/KRTRiffer.h"

#include <tuple>


//==============================================================================
TEST_F (RiffPage, GridSizesToTheRiffAndDrawsNotesMarksAndLabels)
{
    EXPECT_EQ (map().getWidth(), 1088); // one 4/4 measure is the minimum width
    riff().measures = 2;
    riff().timeSignature = 9; // 8/4: 64 steps
    riffer().setupGridFromRiff();
    page->riffChanged();
    EXPECT_EQ (map().getWidth(), 2177);
    riff().measures = 1;
    riff().timeSignature = 2;
    riffer().setupGridFromRiff();

    // Row 8's boxes at y 45, row 0's at 141, FX at 153; velocity 127 red-dominant, 0 pure blue.
    put (0, 0, 8, 0, 127);
    put (2, 2, 0, 0, 0);
    put (4, 4, VKRiff::fxRow, 0, 64);
    // Three notes with one articulation at steps 0, 2 and 4 of row 3: one icon and a dashed run.
    for (int s : { 6, 8, 10 })
        put (s, s, 3).articulation = 1;
    settle();
    const auto image = GuiTest::snapshot (map(), "riff-grid-probes");
    // Probed right of the note names, which take the left part of a one-step box.
    const auto rowEight = image.getPixelAt (29, 50), rowZero = image.getPixelAt (34 * 2 + 29, 146);
    EXPECT_EQ (rowEight.getRed(), 254);
    EXPECT_EQ (rowEight.getBlue(), 1);
    EXPECT_EQ (rowZero.getRed(), 0);
    EXPECT_EQ (rowZero.getGreen(), 0x17);
    EXPECT_EQ (rowZero.getBlue(), 255);
    EXPECT_GT (image.getPixelAt (34 * 4 + 15, 158).getBlue(), 100); // the FX box
    // Dash from (34*6 + 20, 22) to (34*10 + 28, 22), through the middle of the 12-pixel marks
    // (y 16 to 28); tick at 34*10 + 30.
    EXPECT_GT (image.getPixelAt (34 * 6 + 21, 22).getBrightness(), 0.5f);
    EXPECT_GT (image.getPixelAt (34 * 10 + 30, 25).getBrightness(), 0.5f);
    EXPECT_LT (image.getPixelAt (34 * 6 + 20 + 6, 22).getBrightness(), 0.5f) << "dashes: 5 on, 3 off";
}

TEST_F (RiffPage, HoverTheNoteTextsAndTheScrollRule)
{
    auto& n = put (0, 0, 0, 0);
    n.velocity = 100;
    auto& strum = put (8, 8, VKRiff::chordRow);
    strum.chordRoot = 0;
    strum.chordType = 0;
    settle();
    list().riffNoteDisp = 2;
    // Note texts: "Pitch & Fret" adds the fret to longer notes; a strum names its chord, or "X"
    // over no string note.
    auto twoSteps = n;
    twoSteps.end = 1;
    EXPECT_EQ (map().noteLabel (n, 0), "C#0");
    EXPECT_EQ (map().noteLabel (twoSteps, 0), "C#0,0");
    EXPECT_EQ (map().noteLabel (strum, -1), "X");
    put (8, 8, 3);
    EXPECT_EQ (map().noteLabel (*map().noteAt (8, VKRiff::chordRow), -1), "C");
    // Beat labels: 4/4 beats of four steps, triplet beats of three.
    struct Beat
    {
        int step, length, perMeasure;
        const char* text;
    };
    for (const auto& b : { Beat { 0, 4, 4, "1-1" }, Beat { 4, 4, 4, "1-2" }, Beat { 16, 4, 4, "2-1" }, Beat { 0, 3, 4, "1-1" }, Beat { 3, 3, 4, "1-2" },
                           Beat { 6, 3, 4, "1-3" }, Beat { 9, 3, 4, "1-4" } })
        EXPECT_EQ (Grid::beatLabel (b.step, b.length, b.perMeasure), b.text) << b.step;

    // The viewer's string labels: dots at (35, 49) .. (35, 145).
    const auto frame = page->viewer->createComponentSnapshot (page->viewer->getLocalBounds(), true, 1.0f);
    for (int y : { 49, 61, 145 })
        EXPECT_GT (frame.getPixelAt (36, y + 1).getBrightness(), 0.5f) << y;

    // The scroll rule: 40 pixels from either edge.
    riff().measures = 8;
    riffer().setupGridFromRiff();
    page->riffChanged();
    auto& vp = page->viewer->getViewport();
    put (40, 40, 2);
    map().select (*map().noteAt (40, 2));
    map().updatePlaying();
    EXPECT_EQ (vp.getViewPositionX(), 34 * 40 - vp.getViewWidth() / 2);
    list().riffAutoScroll = false;
    vp.setViewPosition (0, 0);
    map().updatePlaying();
    EXPECT_EQ (vp.getViewPositionX(), 0);
    list().riffAutoScroll = true;
}

//==============================================================================
TEST_F (RiffPage, ToolGesturesTakeOneSnapshotEach)
{
    GuiTest::Mouse mouse (map());
    const auto history = [] { return riffer().getHistorySize(); };

    // A click on a note, and a drag that comes back, take no snapshot.
    put (2, 3, 4, 5);
    settle();
    mouse.click (cell (2, 4) + juce::Point<float> (10, 0));
    EXPECT_EQ (history(), 1);

    // Value drag: 20 px up raises the fret one step, 4 px with Ctrl; frets stop at 24 and 0.
    const auto body = cell (2, 4) + juce::Point<float> (17, 0);
    mouse.press (body);
    mouse.moveTo (body - juce::Point<float> (0, 20));
    mouse.release (body - juce::Point<float> (0, 20));
    EXPECT_EQ (map().noteAt (2, 4)->fret, 6);
    EXPECT_EQ (history(), 2);
    mouse.press (body, juce::ModifierKeys::ctrlModifier);
    mouse.moveTo (body - juce::Point<float> (0, 8));
    mouse.release (body - juce::Point<float> (0, 8));
    EXPECT_EQ (map().noteAt (2, 4)->fret, 8);
    mouse.press (body);
    mouse.moveTo (body - juce::Point<float> (0, 20 * 30));
    mouse.release (body - juce::Point<float> (0, 20 * 30));
    EXPECT_EQ (map().noteAt (2, 4)->fret, 24);
    mouse.press (body);
    mouse.moveTo (body + juce::Point<float> (0, 20 * 30));
    mouse.release (body + juce::Point<float> (0, 20 * 30));
    EXPECT_EQ (map().noteAt (2, 4)->fret, 0);

    // Double click: a note on an empty cell with Select only, one snapshot.
    const auto doubleClick = [&mouse] (juce::Point<float> at) {
        mouse.click (at);
        GuiTest::Mouse::time -= 950; // the second press 50 ms after the first
        mouse.click (at);
    };
    const int beforeDouble = history();
    doubleClick (cell (12, 6));
    ASSERT_NE (map().noteAt (12, 6), nullptr);
    EXPECT_EQ (history(), beforeDouble + 1);
    map().selectedTool = Grid::Erase;
    map().checkEditToolState();
    doubleClick (cell (14, 6));
    EXPECT_EQ (map().noteAt (14, 6), nullptr);
    map().selectedTool = Grid::Select;
    map().checkEditToolState();

    // Draw tool: a new note with the row's last fret and the insert velocity, one snapshot.
    const int before = history();
    map().selectedTool = Grid::Draw;
    map().checkEditToolState();
    mouse.click (cell (8, 1));
    ASSERT_NE (map().noteAt (8, 1), nullptr);
    EXPECT_EQ (map().noteAt (8, 1)->velocity, riffer().insertVelocity.load());
    EXPECT_EQ (history(), before + 1);

    // Erase removes it with a snapshot of its own.
    map().selectedTool = Grid::Erase;
    map().checkEditToolState();
    mouse.click (cell (8, 1));
    EXPECT_EQ (map().noteAt (8, 1), nullptr);
    EXPECT_EQ (history(), before + 2);
}

TEST_F (RiffPage, ModifiersPickTheEffectiveTool)
{
    put (4, 6, 4);
    settle();
    GuiTest::Mouse mouse (map());
    struct Case
    {
        juce::ModifierKeys mods;
        juce::Point<float> at;
        int tool;
    };
    const auto mid = cell (5, 4);
    const Case cases[] = {
        { juce::ModifierKeys::altModifier, cell (10, 4), Grid::Draw },
        { juce::ModifierKeys::altModifier, mid, Grid::CopyMove },
        { juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier), mid, Grid::Split },
        { juce::ModifierKeys::shiftModifier, mid, Grid::Move },
        { {}, cell (4, 4) - juce::Point<float> (14, 0), Grid::LengthDrag }, // the note's first 12 pixels
        { {}, mid, Grid::Select },
    };
    for (const auto& c : cases)
    {
        mouse.hover (c.at);
        map().modifierKeysChanged (c.mods);
        EXPECT_EQ (map().currentTool, c.tool) << c.mods.getRawFlags();
    }
    map().modifierKeysChanged ({});
}

TEST_F (RiffPage, MovesKeepPitchAndRefuseCollisions)
{
    put (3, 3, 0, 5);
    put (6, 6, 0, 0);
    settle();
    GuiTest::Mouse mouse (map());
    const auto press = cell (3, 0);
    map().selectedTool = Grid::Move;
    map().checkEditToolState();

    // Row 0 (open 25) fret 5 to row 1 (open 30): fret 0.
    mouse.press (press);
    mouse.moveTo (cell (3, 1));
    mouse.release (cell (3, 1));
    ASSERT_NE (map().noteAt (3, 1), nullptr);
    EXPECT_EQ (map().noteAt (3, 1)->fret, 0);
    EXPECT_EQ (riffer().getHistorySize(), 2);

    // To row 8 (open 64) the pitch needs fret -34: the lowest fret of its pitch class, 2.
    mouse.press (cell (3, 1));
    mouse.moveTo (cell (3, 8));
    mouse.release (cell (3, 8));
    ASSERT_NE (map().noteAt (3, 8), nullptr);
    EXPECT_EQ (map().noteAt (3, 8)->fret, 2);

    // Onto an unselected note, or past the last step: refused, nothing moves, no snapshot.
    put (9, 9, 0);
    const int history = riffer().getHistoryIndex();
    mouse.press (cell (9, 0));
    mouse.moveTo (cell (6, 0));
    mouse.moveTo (juce::Point<float> (34 * 16 + 5, cell (6, 0).y));
    mouse.release (cell (6, 0));
    EXPECT_EQ (notesOf (0), (std::vector<std::pair<int, int>> { { 6, 6 }, { 9, 9 } }));
    EXPECT_EQ (riffer().getHistoryIndex(), history);

    // A move dragged back to its start takes no snapshot.
    map().selectedTool = Grid::Select;
    map().checkEditToolState();
    const int h = riffer().getHistoryIndex();
    mouse.press (cell (9, 0), juce::ModifierKeys::shiftModifier);
    mouse.moveTo (cell (11, 0));
    mouse.moveTo (cell (9, 0));
    mouse.release (cell (9, 0));
    EXPECT_EQ (riffer().getHistoryIndex(), h);
    EXPECT_EQ (notesOf (0), (std::vector<std::pair<int, int>> { { 6, 6 }, { 9, 9 } }));

    // Copy move keeps the original and adds the copy; dragging back removes nothing.
    mouse.press (cell (9, 0), juce::ModifierKeys::altModifier);
    mouse.moveTo (cell (12, 0));
    mouse.moveTo (cell (9, 0));
    mouse.release (cell (9, 0));
    EXPECT_EQ (notesOf (0), (std::vector<std::pair<int, int>> { { 6, 6 }, { 9, 9 }, { 12, 12 } }));
    EXPECT_EQ (riffer().getHistoryIndex(), h + 1);
}

TEST_F (RiffPage, StretchSplitGlueAndLasso)
{
    put (4, 6, 2);
    put (9, 10, 2);
    settle();
    GuiTest::Mouse mouse (map());

    // Right end into the next note is refused; up to it is fine.
    const auto rightEnd = juce::Point<float> (34 * 6 + 30, cell (6, 2).y);
    mouse.press (rightEnd);
    mouse.moveTo (juce::Point<float> (34 * 9 + 10, rightEnd.y));
    mouse.moveTo (juce::Point<float> (34 * 8 + 10, rightEnd.y));
    mouse.release (juce::Point<float> (34 * 8 + 10, rightEnd.y));
    EXPECT_EQ (notesOf (2), (std::vector<std::pair<int, int>> { { 4, 8 }, { 9, 10 } }));

    // Split at step 6 leaves 4..5 and 6..8; splitting at the begin step does nothing.
    map().selectedTool = Grid::Split;
    map().checkEditToolState();
    mouse.click (cell (6, 2));
    EXPECT_EQ (notesOf (2), (std::vector<std::pair<int, int>> { { 4, 5 }, { 6, 8 }, { 9, 10 } }));
    mouse.click (cell (9, 2));
    EXPECT_EQ (notesOf (2).size(), 3u);
    // A strum splits the string notes under it too (Ctrl keeps the strum in the selection).
    put (12, 15, VKRiff::chordRow);
    put (12, 15, 5);
    put (12, 15, 6);
    map().clearSelection();
    map().select (*map().noteAt (12, VKRiff::chordRow));
    mouse.click (cell (14, 5), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (notesOf (VKRiff::chordRow), (std::vector<std::pair<int, int>> { { 12, 13 }, { 14, 15 } }));
    EXPECT_EQ (notesOf (5), (std::vector<std::pair<int, int>> { { 12, 13 }, { 14, 15 } }));
    EXPECT_EQ (notesOf (6), (std::vector<std::pair<int, int>> { { 12, 13 }, { 14, 15 } }));
    map().editOperation (Grid::Undo);
    map().clearSelection();

    // Glue one note: it absorbs the next; then three notes into one.
    map().selectedTool = Grid::Glue;
    map().checkEditToolState();
    mouse.click (cell (4, 2));
    EXPECT_EQ (notesOf (2), (std::vector<std::pair<int, int>> { { 4, 8 }, { 9, 10 } }));
    put (12, 12, 2);
    put (14, 15, 2);
    map().selectAll (0);
    mouse.click (cell (12, 2), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (notesOf (2), (std::vector<std::pair<int, int>> { { 4, 15 } }));

    // Lasso from string row 5 into the FX row: rows 0..5 and the FX row.
    map().selectedTool = Grid::Select;
    map().checkEditToolState();
    put (1, 1, 7);
    put (1, 1, 0);
    put (2, 2, VKRiff::fxRow);
    map().clearSelection();
    mouse.press (juce::Point<float> (5, (float) cell (0, 5).y));
    mouse.moveTo (juce::Point<float> (34 * 3, 157));
    mouse.release (juce::Point<float> (34 * 3, 157));
    std::vector<int> rows;
    for (auto* n : map().selectedNotes())
        rows.push_back (n->row);
    EXPECT_EQ (rows, (std::vector<int> { 0, VKRiff::fxRow })) << "row 7 lies above the lasso";
}

//==============================================================================
TEST_F (RiffPage, CommandsUndoPasteDuplicateLegatoRestrict)
{
    // Undo at the oldest entry and redo at the newest play the alert and change nothing.
    map().editOperation (Grid::Undo);
    EXPECT_EQ (alerts, 1);
    put (0, 1, 3);
    put (2, 3, 4);
    riffer().riffModified();
    map().editOperation (Grid::Redo);
    EXPECT_EQ (alerts, 2);
    map().editOperation (Grid::Undo);
    EXPECT_TRUE (notesOf (3).empty());
    map().editOperation (Grid::Redo);
    EXPECT_EQ (notesOf (3).size(), 1u);

    // Copy, then paste with the pointer over step 8.
    map().selectAll (0);
    map().editOperation (Grid::Copy);
    map().hoverStep = 8;
    map().editOperation (Grid::Paste);
    EXPECT_EQ (notesOf (3), (std::vector<std::pair<int, int>> { { 0, 1 }, { 8, 9 } }));
    EXPECT_EQ (notesOf (4), (std::vector<std::pair<int, int>> { { 2, 3 }, { 10, 11 } }));
    // Out of range: alert, nothing added.
    map().hoverStep = 15;
    map().editOperation (Grid::Paste);
    EXPECT_EQ (alerts, 3);
    EXPECT_EQ (notesOf (3).size(), 2u);
    // Pasting over a note that began earlier shortens it; the pasted note ends where it ended.
    map().hoverStep = 9;
    map().editOperation (Grid::Paste);
    EXPECT_EQ (notesOf (3), (std::vector<std::pair<int, int>> { { 0, 1 }, { 8, 8 }, { 9, 9 } }));

    // Duplicate of notes ending at step 7 places the copy at 8.
    map().editOperation (Grid::ClearAll);
    put (6, 7, 1);
    map().selectAll (0);
    map().editOperation (Grid::Duplicate);
    EXPECT_EQ (notesOf (1), (std::vector<std::pair<int, int>> { { 6, 7 }, { 8, 9 } }));

    // Legato: up to the next note, or to the measure's end; restrict cuts at another string's begin.
    map().editOperation (Grid::ClearAll);
    put (2, 3, 1);
    put (9, 9, 1);
    map().selectAll (0);
    map().editOperation (Grid::Legato);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (2, 8));
    map().editOperation (Grid::ClearAll);
    put (2, 3, 1);
    map().selectAll (0);
    map().editOperation (Grid::Legato);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (2, 15));
    map().editOperation (Grid::ClearAll);
    put (0, 7, 1);
    put (4, 4, 5);
    map().select (*map().noteAt (0, 1));
    map().editOperation (Grid::Restrict);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (0, 3));

    // NewRiff: empty, one measure, "Untitled Riff", history of one.
    map().editOperation (Grid::NewRiff);
    EXPECT_EQ (riff().name, "Untitled Riff");
    EXPECT_EQ (riff().measures, 1);
    EXPECT_EQ (riffer().getHistorySize(), 1);
    EXPECT_TRUE (notesOf (1).empty());
}

TEST_F (RiffPage, UndoForgetsSelectionAndBendEditorAtOnce)
{
    put (2, 5, 3).setBendType (1);
    settle();
    map().selectAll (0);
    page->checkMapStatus();
    page->openBendEditorButton->triggerClick();
    GuiTest::deliverPosted();
    ASSERT_NE (page->bendEditor, nullptr);
    map().editOperation (Grid::Delete);
    EXPECT_EQ (page->bendEditor, nullptr) << "the bend editor closes with its note";
    map().editOperation (Grid::Undo);
    EXPECT_EQ (map().firstSelected(), nullptr);
    EXPECT_EQ (notesOf (3).size(), 1u);
}

TEST_F (RiffPage, MenuTextsKeysAndAudition)
{
    put (2, 2, 4, 7, 90);
    settle();
    // The menu's Select All word follows the hovered row.
    map().hoverRow = 3;
    map().updatePopupMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (map().editMenu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("Select All Notes (Ctrl + A)"));
    EXPECT_TRUE (texts.contains ("Undo (Ctrl + Z)"));
    EXPECT_TRUE (texts.contains ("Clear All (Ctrl + Delete)"));
    map().hoverRow = VKRiff::fxRow;
    map().updatePopupMenu();
    texts.clear();
    for (juce::PopupMenu::MenuItemIterator it (map().editMenu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("Select All FX (Ctrl + A)"));

    // Keys: the grid never consumes; the page consumes only what it handles.
    EXPECT_FALSE (map().keyPressed (juce::KeyPress ('5')));
    EXPECT_EQ (map().selectedTool, Grid::Erase);
    map().keyPressed (juce::KeyPress ('1'));
    // Each digit, on the main keys or the keypad, with or without command, picks its tool.
    const struct
    {
        int code;
        juce::ModifierKeys mods;
        int tool;
    } toolKeys[] = {
        { '2', {}, Grid::Move },
        { '3', {}, Grid::Split },
        { '4', {}, Grid::Glue },
        { '6', {}, Grid::Draw },
        { juce::KeyPress::numberPad0 + 5, {}, Grid::Erase },
        { juce::KeyPress::numberPad0 + 1, {}, Grid::Select },
        { '6', juce::ModifierKeys::commandModifier, Grid::Draw },
        { '2', juce::ModifierKeys::commandModifier, Grid::Move },
        { '1', juce::ModifierKeys::commandModifier, Grid::Select },
    };
    for (const auto& k : toolKeys)
    {
        EXPECT_FALSE (map().keyPressed (juce::KeyPress (k.code, k.mods, 0)));
        EXPECT_EQ (map().selectedTool, k.tool) << "key " << k.code << " command " << k.mods.isCommandDown();
    }
    EXPECT_FALSE (map().keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a')));
    EXPECT_EQ (map().selectedNotes().size(), 1u);
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('q')));
    // Shift + V gives the selected notes the insert velocity.
    map().selectAll (0);
    page->checkMapStatus();
    page->insertVelocitySlider->setValue (33, juce::sendNotificationSync);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('V', juce::ModifierKeys::shiftModifier, 'V')));
    GuiTest::pumpUntil ([&] { return map().noteAt (2, 4)->velocity == 33; });
    // With Command held, a key that is no file command still plays or fixes the velocity; others
    // go on to the host.
    page->insertVelocitySlider->setValue (44, juce::sendNotificationSync);
    const auto commandShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('V', commandShift, 'V')));
    GuiTest::pumpUntil ([&] { return map().noteAt (2, 4)->velocity == 44; });
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 'q')));
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('n', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier), 'N')));
    EXPECT_EQ (riff().name, "Untitled Riff");

    // Files: .MID accepted while stopped; the measure under the pointer is the drop's.
    EXPECT_TRUE (map().isInterestedInFileDrag ({ "/tmp/song.MID" }));
    EXPECT_FALSE (map().isInterestedInFileDrag ({ "/tmp/song.wav" }));
    map().fileDragMove ({ "/tmp/song.mid" }, 34 * 16 * 2 + 5, 60);
    EXPECT_EQ (map().dropMeasure, -1) << "beyond the riff's one measure";
    riff().measures = 4;
    riffer().setupGridFromRiff();
    page->riffChanged();
    map().fileDragMove ({ "/tmp/song.mid" }, 34 * 16 * 2 + 5, 60);
    EXPECT_EQ (map().dropMeasure, 2);
    map().fileDragMove ({ "/tmp/song.mid" }, 34 * 16 * 2 + 5, 30);
    EXPECT_EQ (map().dropTarget, -1) << "above the rows";
    map().fileDragExit ({});

    // Articulations keep to their tables: string notes to the page's list, FX notes to 0..10.
    put (2, 2, 4);
    put (5, 5, VKRiff::fxRow);
    map().selectAll (0);
    map().setAttribute (VKRiffNote::attrArticulation, 99, false);
    ASSERT_NE (map().noteAt (2, 4), nullptr);
    EXPECT_EQ (map().noteAt (2, 4)->articulation, KRTRiffer::articulationNames_.size() - 1);
    EXPECT_EQ (map().noteAt (5, VKRiff::fxRow)->articulation, 10);
}

namespace
{
// Every field of a note description, in record order.
auto riffFieldsOf (const VKCtrlExt& e)
{
    return std::make_tuple (e.sampleGroup, e.spareInt1, e.note, e.inputKey, e.velocity, e.forcedVelocity, e.pitchOffset,
                            e.string, e.fret, e.playedString, e.playedFret, e.midiOutNote, e.midiOutExtra, e.followsBend,
                            e.vibrato, e.spareBool2, e.spareBool3, e.noteFlagA, e.noteFlagA2, e.startOffset, e.releasable,
                            e.tabBar, e.tabBeat, e.spareInt2, e.spareInt3, e.spareFloat1, e.spareBool1, e.spareFloat2,
                            e.spareFloat3, e.spareFloat4, e.noteFlagB);
}

} // namespace

TEST_F (RiffPage, AuditionFollowsTheFeedbackParameter)
{
    QueueProbe probe (processor());
    GuiTest::DesktopHost side (1200, 200);
    VKRiffViewerV2 viewer (nullptr, riffer(), &probe, list(), {});
    side.addAndMakeVisible (viewer);
    auto& grid = *viewer.getMap();
    put (2, 2, 4, 7, 90).offVelocity = 40;
    put (6, 6, VKRiff::fxRow, 0, 70).articulation = 1;
    settle();
    GuiTest::Mouse mouse (grid);

    // Off: a click sends nothing, a value drag still lets the old fret go.
    mouse.click (cell (2, 4));
    EXPECT_TRUE (probe.messages().empty());
    EXPECT_TRUE (probe.events().empty());
    mouse.press (cell (2, 4));
    mouse.moveTo (cell (2, 4) + juce::Point<float> (0, -20));
    mouse.release (cell (2, 4) + juce::Point<float> (0, -20));
    auto off = probe.messages();
    ASSERT_EQ (off.size(), 1u);
    EXPECT_EQ (off[0].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (off[0].ext.velocity, 40);
    EXPECT_EQ (off[0].ext.string, 4);
    EXPECT_EQ (off[0].ext.fret, 7);

    // On: key-switch tap and the note, then "stop all" at the release; whole records.
    processor().setParameterFromGUI (18, 1.0f, nullptr);
    mouse.click (cell (2, 4));
    const auto events = probe.events();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].status, 0x90);
    EXPECT_EQ (events[1].status, 0x80);
    EXPECT_EQ (events[0].data1, riffer().getArticulationKeyswitch (0, false, false));
    EXPECT_EQ (events[0].data2, 80);
    EXPECT_EQ (events[0].channel, 0);
    EXPECT_EQ (events[0].byteCount, 3);
    const auto on = probe.messages();
    ASSERT_EQ (on.size(), 2u);
    VKCtrlMsg expected;
    expected.type = VKCtrlMsgType::NoteOn;
    expected.ext.velocity = 90;
    expected.ext.string = 4;
    expected.ext.fret = 8;
    EXPECT_EQ (riffFieldsOf (on[0].ext), riffFieldsOf (expected.ext));
    EXPECT_EQ (on[0].type, expected.type);
    EXPECT_FALSE (on[0].skipControlModule);
    EXPECT_EQ (on[1].type, VKCtrlMsgType::StopAll);
    EXPECT_EQ (on[1].ext.string, -1);

    // An FX note: its key off then on at its velocity, off again at the release.
    mouse.click (cell (6, VKRiff::fxRow) + juce::Point<float> (0, 0));
    const auto fx = probe.events();
    ASSERT_EQ (fx.size(), 3u);
    const int key = riffer().getFxNote (1);
    EXPECT_EQ (fx[0].status, 0x80);
    EXPECT_EQ (fx[1].status, 0x90);
    EXPECT_EQ (fx[2].status, 0x80);
    for (const auto& e : fx)
    {
        EXPECT_EQ (e.data1, key);
        EXPECT_EQ (e.data2, 70);
    }
    processor().setParameterFromGUI (18, 0.0f, nullptr);
}

//==============================================================================
TEST_F (RiffPage, EditorsFollowTheSelectionClass)
{
    put (0, 3, 2, 4);
    put (4, 4, 5);
    put (4, 5, VKRiff::chordRow);
    put (8, 8, VKRiff::fxRow).articulation = 3;
    settle();
    struct Case
    {
        int step, row;
        bool pitch, velocity, strumTime, fx, chord, bend;
        int articulationX, legatoX;
    };
    const Case cases[] = {
        { -1, -1, false, false, false, false, false, false, -1, -1 },
        { 0, 2, true, true, false, false, false, true, 510, 640 },
        { 4, 5, true, false, false, false, false, false, -1, 219 },
        { 8, VKRiff::fxRow, false, true, false, true, false, false, -1, -1 },
        { 4, VKRiff::chordRow, false, true, true, false, true, false, 413, 543 },
    };
    map().clearSelection();
    page->checkMapStatus();
    const auto titleBounds = page->riffNameLabel->getBounds();
    const float titleHeight = page->riffNameLabel->getFont().getHeight();
    for (const auto& c : cases)
    {
        map().clearSelection();
        if (c.step >= 0)
        {
            map().select (*map().noteAt (c.step, c.row));
            page->checkMapStatus();
        }
        SCOPED_TRACE (c.row);
        // The name always shows, in one size and place whatever is selected.
        EXPECT_TRUE (page->riffNameLabel->isVisible());
        EXPECT_EQ (page->riffNameLabel->getBounds(), titleBounds);
        EXPECT_EQ (page->riffNameLabel->getFont().getHeight(), titleHeight);
        EXPECT_EQ (page->notePitchBox->isVisible(), c.pitch);
        EXPECT_EQ (page->noteVelocitySlider->isVisible(), c.velocity);
        EXPECT_EQ (page->strumTimeSlider->isVisible(), c.strumTime);
        EXPECT_EQ (page->fxNoteBox->isVisible(), c.fx);
        EXPECT_EQ (page->chordTypeBox->isVisible(), c.chord);
        EXPECT_EQ (page->openBendEditorButton->isVisible(), c.bend);
        if (c.articulationX >= 0)
        {
            EXPECT_EQ (page->noteArticulationBox->getX(), c.articulationX);
        }
        if (c.legatoX >= 0)
        {
            EXPECT_EQ (page->noteLegatoBox->getX(), c.legatoX);
        }
        EXPECT_EQ (page->fixVelocityButton->isEnabled(), c.step >= 0);
    }
    // The chain of editors after the legato box lands at fixed places.
    EXPECT_EQ (page->expressionIcon->getX(), 770);
    EXPECT_EQ (page->vibratoIcon->getX(), 867);
    EXPECT_EQ (page->openBendEditorButton->getX(), 1117);
    // The FX box shows the kind; the fret box the string's note names.
    map().clearSelection();
    map().select (*map().noteAt (8, VKRiff::fxRow));
    page->checkMapStatus();
    EXPECT_EQ (page->fxNoteBox->getSelectedId(), 4);
    map().clearSelection();
    map().select (*map().noteAt (0, 2));
    page->checkMapStatus();
    EXPECT_EQ (page->notePitchBox->getItemText (0), "B0"); // row 2's open string, MIDI 35
    EXPECT_EQ (page->notePitchBox->getSelectedId(), 5);
}

TEST_F (RiffPage, VelocityEditIsRelativeAndOneStep)
{
    put (0, 0, 1, 0, 100);
    put (1, 1, 2, 0, 90);
    put (2, 2, 3, 0, 120);
    settle();
    map().selectAll (0);
    page->checkMapStatus();
    auto& slider = *page->noteVelocitySlider;
    slider.setValue (105, juce::sendNotificationSync);
    slider.setValue (110, juce::sendNotificationSync);
    page->sliderDragEnded (&slider);
    std::vector<int> velocities;
    for (auto* n : map().selectedNotes())
        velocities.push_back (n->velocity);
    EXPECT_EQ (velocities, (std::vector<int> { 110, 100, 127 }));
    EXPECT_EQ (riffer().getHistoryIndex(), 1);

    page->insertVelocitySlider->setValue (80, juce::sendNotificationSync);
    page->fixVelocityButton->triggerClick();
    GuiTest::deliverPosted();
    for (auto* n : map().selectedNotes())
        EXPECT_EQ (n->velocity, 80);
    EXPECT_EQ (riffer().getHistoryIndex(), 2);
}

TEST_F (RiffPage, QuantizeAsksAndUndoRestoresTheGrid)
{
    put (4, 5, 1);
    put (9, 9, 2);
    settle();
    // 1/16 -> 1/32, Yes: 4..5 becomes 8..11.
    answer = true;
    page->quantizeBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (8, 11));
    EXPECT_EQ (riffer().getQuantize(), 1);
    // Undo gives back the old notes and grid.
    map().editOperation (Grid::Undo);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (4, 5));
    EXPECT_EQ (riffer().getQuantize(), 2);
    EXPECT_EQ (page->quantizeBox->getSelectedId(), 3);
    // No: the notes stay, the change is still one step.
    answer = false;
    const int h = riffer().getHistoryIndex();
    page->quantizeBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (notesOf (1).front(), std::make_pair (4, 5));
    EXPECT_EQ (riffer().getHistoryIndex(), h + 1);
    // 1/32 -> 1/16, Yes: 9..9 becomes 4..4.
    answer = true;
    page->quantizeBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (notesOf (2).front(), std::make_pair (4, 4));
}

TEST_F (RiffPage, MeasureButtonsAndPlayState)
{
    riff().measures = 6;
    riffer().setupGridFromRiff();
    page->riffChanged();
    EXPECT_EQ (page->visibleMeasureButtons, 2);
    EXPECT_EQ (page->measureButtons[0]->getX(), 87);
    EXPECT_EQ (page->measureButtons[1]->getX(), 632);
    riff().measures = 64;
    page->riffChanged();
    EXPECT_EQ (page->visibleMeasureButtons, 16);
    EXPECT_EQ (page->measureButtons[1]->getX() - page->measureButtons[0]->getX(), 68);
    // The jump numbers stand left-aligned in their wells, whatever their width: "1" and "61"
    // begin in the same column (a pixel of the glyphs' own margins aside), two pixels in.
    const auto firstInkColumn = [] (VKRadioButton& b) {
        const auto withText = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
        const auto text = b.getButtonText();
        b.setButtonText ({});
        const auto bare = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
        b.setButtonText (text);
        for (int x = 0; x < withText.getWidth(); ++x)
            for (int y = 0; y < withText.getHeight(); ++y)
                if (! GuiTest::near (withText.getPixelAt (x, y), bare.getPixelAt (x, y), 40))
                    return x;
        return -1;
    };
    const int one = firstInkColumn (*page->measureButtons[0]), sixtyOne = firstInkColumn (*page->measureButtons[15]);
    EXPECT_EQ (page->measureButtons[15]->getButtonText(), "61");
    EXPECT_LE (std::abs (one - sixtyOne), 1);
    EXPECT_GE (one, 2);
    EXPECT_LE (one, 5);
    riff().measures = 3;
    page->riffChanged();
    EXPECT_FALSE (page->measureButtons[0]->isVisible());

    // Playing: editors disabled, the grid refuses edits, and a status check (the window's tuner
    // update) does not enable the selection's commands again.
    put (0, 0, 1);
    map().selectAll (0);
    page->updateControlsStatus (true);
    EXPECT_FALSE (map().editable);
    EXPECT_FALSE (page->notePitchBox->isEnabled());
    EXPECT_FALSE (page->noteVelocitySlider->isActive());
    page->checkMapStatus();
    EXPECT_FALSE (page->fixVelocityButton->isEnabled());
    map().editOperation (Grid::Delete);
    EXPECT_EQ (notesOf (1).size(), 1u);
    page->updateControlsStatus (false);
    EXPECT_TRUE (map().editable);
}

//==============================================================================
TEST_F (RiffPage, DiceRingKeyAndUserTemplate)
{
    page->diceButton->triggerClick();
    GuiTest::deliverPosted();
    ASSERT_NE (page->dicePanel, nullptr);
    auto& dice = *page->dicePanel;
    auto& ring = *dice.keyRing;
    EXPECT_EQ (ring.segmentAt (74, 74), 3);
    EXPECT_EQ (ring.segmentAt (84, 84), 5);
    EXPECT_EQ (ring.segmentAt (84, 64), 2);

    // A time signature change is one undoable step that undo takes back with its grid.
    page->timeSignatureBox->setSelectedId (1, juce::sendNotificationSync); // 2/4
    EXPECT_EQ (riffer().getStepsPerMeasure(), 8);
    map().editOperation (Grid::Undo);
    EXPECT_EQ (riffer().getStepsPerMeasure(), 16);
    EXPECT_EQ (page->timeSignatureBox->getSelectedId(), 3);

    // Major scale on C, then key D: the lit classes rotate.
    processor().setParameterFromGUI (33, 0.0f, nullptr);
    dice.scaleBox->setSelectedId (82, juce::sendNotificationSync); // the first scale
    const auto onC = riffer().editDiceScale().notes;
    dice.scaleKeyBox->setSelectedId (3, juce::sendNotificationSync);
    const auto onD = riffer().editDiceScale().notes;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (onD[(size_t) ((i + 2) % 12)], onC[(size_t) i]);

    // Toggling a segment makes the template "User"; the key's own class cannot go.
    GuiTest::Mouse mouse (ring);
    mouse.click ({ 74.0f, 10.0f }); // C, at the top
    GuiTest::deliverPosted();
    EXPECT_EQ (dice.scaleBox->getSelectedId(), 122);
    EXPECT_EQ (riffer().editDiceScale().id, 121);
    mouse.click ({ 74.0f + 60.0f * std::sin (1.047f), 74.0f - 60.0f * std::cos (1.047f) }); // D, two segments on
    GuiTest::deliverPosted();
    EXPECT_TRUE (riffer().editDiceScale().notes[2]);

    // A roll replaces the riff; Delete afterwards touches no freed note.
    put (0, 0, 1);
    map().selectAll (0);
    dice.rollButton->triggerClick();
    GuiTest::deliverPosted();
    EXPECT_EQ (map().firstSelected(), nullptr);
    map().selectAll (0);
    map().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    page->dicePanel->closeButton->triggerClick();
    GuiTest::deliverPosted();
    EXPECT_EQ (page->dicePanel, nullptr);
    processor().setParameterFromGUI (33, 0.0f, nullptr);
}

TEST_F (RiffPage, BendEditorPicksAndValueBands)
{
    auto& n = put (0, 3, 2);
    n.setBendType (2);
    settle();
    map().select (*map().noteAt (0, 2));
    page->checkMapStatus();
    page->openBendEditorButton->triggerClick();
    GuiTest::deliverPosted();
    ASSERT_NE (page->bendEditor, nullptr);
    auto& bend = *page->bendEditor;
    GuiTest::Mouse mouse (bend);
    const auto at = [] (double p, int v) { return juce::Point<float> ((float) VKBendMap::xOf (p), (float) VKBendMap::yOf (v)); };

    // Point 2 (0.5, 4) dragged to y 100: points 1 and 2 both become 3; one history step.
    const int h = riffer().getHistorySize();
    mouse.press (at (0.5, 4) + juce::Point<float> (5, 3));
    EXPECT_EQ (bend.draggedPoint, 2);
    mouse.moveTo ({ (float) VKBendMap::xOf (0.5), 100.0f });
    mouse.moveTo ({ (float) VKBendMap::xOf (0.5), 101.0f });
    mouse.release ({ (float) VKBendMap::xOf (0.5), 101.0f });
    auto* note = map().noteAt (0, 2);
    EXPECT_EQ (note->bendPoints[1].value, 3);
    EXPECT_EQ (note->bendPoints[2].value, 3);
    EXPECT_EQ (riffer().getHistorySize(), h + 1);

    // Too close to a neighbour: stays; a little farther: moves.
    mouse.press (at (0.5, 3));
    mouse.moveTo ({ (float) VKBendMap::xOf (0.26), (float) VKBendMap::yOf (3) });
    EXPECT_DOUBLE_EQ (map().noteAt (0, 2)->bendPoints[2].position, 0.5);
    mouse.moveTo ({ (float) (34 + 340 * 0.28), (float) VKBendMap::yOf (3) });
    mouse.release ({ (float) (34 + 340 * 0.28), (float) VKBendMap::yOf (3) });
    EXPECT_NEAR (map().noteAt (0, 2)->bendPoints[2].position, 0.28, 0.004);

    // A press at y 150 with nothing in reach does nothing; at 155 it moves the window.
    mouse.press ({ 300.0f, 150.0f });
    EXPECT_EQ (bend.draggedPoint, -1);
    EXPECT_FALSE (bend.movingWindow);
    mouse.release ({ 300.0f, 150.0f });
    mouse.press ({ 300.0f, 170.0f });
    EXPECT_TRUE (bend.movingWindow);
    mouse.release ({ 300.0f, 170.0f });
    GuiTest::snapshot (bend, "riff-bend-editor");
}

//==============================================================================
TEST_F (RiffPage, SaveKeepsTheMarkWhenTheWriteFails)
{
    put (0, 0, 1);
    riffer().riffModified();
    EXPECT_TRUE (riff().name.endsWith ("*"));
    riff().folder = "/proc/no-such-folder";
    page->fileOperation (VKRiffPanelV3::SaveFile);
    EXPECT_TRUE (riff().name.endsWith ("*"));
    EXPECT_EQ (messages.size(), 1);

    const auto dir = juce::File::createTempFile ("riffsave");
    dir.createDirectory();
    riff().folder = dir.getFullPathName();
    page->fileOperation (VKRiffPanelV3::SaveFile);
    EXPECT_FALSE (riff().name.endsWith ("*"));
    EXPECT_TRUE (dir.getChildFile ("Test Riff.griff").existsAsFile());
    EXPECT_EQ (page->riffNameLabel->getText(), "Test Riff");
    // A name is one file name inside the folder, whatever it holds.
    riff().name = "../Up/Out";
    page->fileOperation (VKRiffPanelV3::SaveFile);
    EXPECT_TRUE (dir.getChildFile (".._Up_Out.griff").existsAsFile());
    EXPECT_EQ (dir.getParentDirectory().getChildFile ("Up").exists(), false);

    // New on a saved riff asks nothing; on an unsaved one "No" keeps everything.
    put (3, 3, 2);
    riffer().riffModified();
    answer = false;
    page->fileOperation (VKRiffPanelV3::NewFile);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (notesOf (2).size(), 1u);
    dir.deleteRecursively();
}

TEST_F (RiffPage, ExportCopiesBesideTheTargetAndNeverOntoItself)
{
    put (0, 3, 1, 3);
    riffer().riffModified();
    const auto dir = juce::File::createTempFile ("riffexport");
    dir.createDirectory();
    juce::File target = dir.getChildFile ("out.mid");
    page->chooseFile = [&target] (const juce::String&, const juce::File&, bool) { return target; };

    // Onto a file: replaced with the export.
    target.replaceWithText ("old");
    page->fileOperation (VKRiffPanelV3::ExportMidi);
    EXPECT_GT (target.getSize(), 20);
    EXPECT_TRUE (messages.isEmpty());

    // Onto the temporary export itself: nothing happens.
    const juce::File source (riffer().generateFile());
    page->chooseFile = [&source] (const juce::String&, const juce::File&, bool) { return source; };
    const auto size = source.getSize();
    page->fileOperation (VKRiffPanelV3::ExportMidi);
    EXPECT_EQ (source.getSize(), size);

    // Into a folder that cannot be written: the box says so.
    target = juce::File ("/proc/no-such-folder/out.mid");
    page->chooseFile = [&target] (const juce::String&, const juce::File&, bool) { return target; };
    page->fileOperation (VKRiffPanelV3::ExportMidi);
    EXPECT_EQ (messages.size(), 1);
    dir.deleteRecursively();
}

//==============================================================================
TEST_F (RiffPage, Screenshots)
{
    // Every row: strings with marks, a strum over three strings, FX, a selection.
    for (int r = 0; r < 9; ++r)
    {
        auto& n = put (r, r + 1, r, r % 5, 40 + 10 * r);
        n.articulation = r % 3;
    }
    put (10, 12, 2).setBendType (1);
    put (10, 11, 3).vibrato = 50;
    put (13, 13, 4).legato = 1;
    auto& strum = put (10, 11, VKRiff::chordRow);
    strum.strumDown = false;
    put (4, 5, VKRiff::fxRow).articulation = 2;
    settle();
    map().select (*map().noteAt (10, 2));
    map().select (*map().noteAt (10, VKRiff::chordRow));
    page->checkMapStatus();
    GuiTest::snapshot (*page, "riff-page");
    map().clearSelection();
    map().select (*map().noteAt (2, 2));
    page->checkMapStatus();
    GuiTest::snapshot (*page, "riff-page-string-note");
    map().clearSelection();
    map().select (*map().noteAt (10, VKRiff::chordRow));
    page->checkMapStatus();
    GuiTest::snapshot (*page, "riff-page-strum-note");
    // Twelve measures: the jump buttons under the grid.
    riff().measures = 12;
    riffer().setupGridFromRiff();
    page->riffChanged();
    GuiTest::snapshot (*page, "riff-page-measures");
    page->diceButton->triggerClick();
    GuiTest::deliverPosted();
    GuiTest::snapshot (*page->dicePanel, "riff-dice");
    page->dicePanel.reset();
}
