#pragma once

#include "performance/VKRiff.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class KORParameterList;
class VKPluginController;
class VKRiffer;

// The riff note grid: the edited riff as note boxes on rows of 34-pixel steps (strings from the
// lowest at the bottom, then the FX row and the strum row), with the beat header and the marks of
// articulations, legato, bends and vibrato above. It edits the riff in place with eight tools,
// commands and undo; every finished gesture or command ends in one riff-modified step.
//
// The riff keeps each row in a vector ordered by begin step, so a note's address changes when its
// row gains or loses a note. The grid therefore names notes by (begin step, row), which is unique
// because the notes of a row never overlap, and finds them again when it needs them.
class VKRiffMapV2 : public juce::Component, public juce::FileDragAndDropTarget, public juce::ChangeBroadcaster
{
public:
    enum EditTool
    {
        Select = 0,
        Move,
        Draw,
        Erase,
        CopyMove,
        LengthDrag,
        Split,
        Glue
    };

    enum EditOperation
    {
        Undo = 1,
        Redo,
        Cut,
        Copy,
        Duplicate,
        Paste,
        Delete,
        ClearAll,
        NewRiff,
        SelectAll,
        Legato,
        Restrict
    };

    // A note by its place: begin step, then row, is also the selection's order.
    struct NoteKey
    {
        int begin = 0;
        int row = 0;
        bool operator< (const NoteKey& o) const { return begin != o.begin ? begin < o.begin : row < o.row; }
        bool operator== (const NoteKey& o) const { return begin == o.begin && row == o.row; }
    };

    static constexpr int stepWidth = 34;
    static constexpr int maxSteps = VKRiff::maxMeasures * 32;

    static const juce::StringArray editToolItems_;
    static constexpr const char* cmdName = "(Ctrl + ";
    static constexpr const char* deleteName = "Delete)";

    VKRiffMapV2 (juce::Viewport* viewport, juce::ChangeListener* listener, std::function<void (VKRiffNote*)> onStrumClicked,
                 KORParameterList& parameters, VKRiffer& riffer, VKPluginController* controller);
    ~VKRiffMapV2() override;

    // Sizes the grid to the riff (at least one 4/4 measure wide) and clears the selection.
    void updateSize();
    // Repaints for the play cursor and follows it when auto-scroll is on.
    void updatePlaying();

    void paint (juce::Graphics&) override;
    void drawNote (juce::Graphics&, const VKRiffNote& note, int x, int y, int width, int row, int strumIndex);
    juce::MouseCursor getMouseCursor() override;
    // The text inside a note's box, and the header's label of a beat's first step.
    juce::String noteLabel (const VKRiffNote& note, int row) const;
    static juce::String beatLabel (int step, int beatLength, int beatsPerMeasure);
    // The beat labels' face (digits 10 pixels tall) and the row they stand on, in the grid's
    // well below the marks.
    static juce::Font rulerFont();
    static constexpr int rulerBaseline = 42;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void checkEditToolState();
    void setAttribute (VKRiffNote::AttributeEnum attribute, int value, bool absolute);
    void enlargeSelectedNotesWithChordNotes();
    void editOperation (int op);
    void deleteSelectedNotes (bool withoutSnapshot);
    void selectAll (int);
    void updatePopupMenu();
    void clearSelection();
    void noteFeedBack (const VKRiffNote* note);
    void noteFeedBackOff (const VKRiffNote* note);

    // The riff was replaced as a whole (undo, redo, a drop, an import, the dice, a load): every
    // note the grid names is forgotten at once, and the listeners hear of it.
    void riffReplaced();

    // Selection access for the page and the bend editor.
    VKRiffNote* firstSelected() const;
    std::vector<VKRiffNote*> selectedNotes() const;
    bool isSelected (const VKRiffNote& n) const { return selection.count ({ n.begin, n.row }) > 0; }
    void select (const VKRiffNote& n) { selection.insert ({ n.begin, n.row }); }
    int getStepCount() const;
    int getStepsPerMeasure() const;
    int getRowHeight() const { return rowHeight; }
    // The riff's note of a row covering a step, or null.
    VKRiffNote* noteAt (int step, int row) const;
    // Box y of a row id (string rows, 9 FX, 10 strum).
    int boxY (int row) const;

    juce::PopupMenu editMenu;
    std::function<void (VKRiffNote*)> onStrumClicked;
    int currentTool = Select;
    int selectedTool = Select;
    std::unique_ptr<juce::PopupMenu> contextMenu;
    int hoverStep = -1, hoverRow = -1;
    std::array<int, VKRiff::numStrings> lastFret {};
    bool editable = true;
    int dropMeasure = -1, dropTarget = -1;
    juce::Rectangle<int> lasso;
    // The menu result the next right click takes instead of showing the menu (tests, no modal loop).
    std::function<int (juce::PopupMenu&)> runMenu;
    // Plays the refusal sound; the look-and-feel's alert unless replaced.
    std::function<void()> alertSound;
    // Set by the page: refreshes it after the riff was replaced as a whole (undo, redo, a drop).
    std::function<void()> onRiffReplaced;
    // Set by the page: notes were removed (their editors close at once, before any message pass).
    std::function<void()> onNotesRemoved;
    // Set by the page: may the riff be replaced (the unsaved-riff question)? Yes when unset.
    std::function<bool()> confirmReplace;

private:
    struct PressedState
    {
        bool valid = false;
        NoteKey key;
    };

    std::vector<VKRiffNote>* rowList (int row) const;
    VKRiffNote* resolve (const NoteKey& k) const;
    VKRiffNote* pressed() const { return pressedNote.valid ? resolve (pressedNote.key) : nullptr; }
    int rowFromY (int y) const;
    void addNoteAtHover (bool ctrlHeld);
    bool feedbackOn() const;
    void alert();
    void pushMidi (uint8_t status, int key, int velocity);
    void pushCtrl (int kind, int velocity, int string, int fret);
    void mouseDownOnNote (const juce::MouseEvent&, VKRiffNote& note);
    void splitAt (int step);
    void glueSelection();
    void lengthDrag (const juce::MouseEvent&);
    void moveDrag (const juce::MouseEvent&);
    void lassoDrag (const juce::MouseEvent&);
    void pasteAt (int target, bool duplicate);
    void applyLegato();
    void applyRestrict();
    int playStep() const;
    bool isPlaying() const;

    std::array<juce::Image, 8> toolIcons;
    std::array<juce::Image, 11> editIcons;
    juce::OwnedArray<juce::MouseCursor> toolCursors;
    juce::Image fxLineImage;

    PressedState pressedNote;
    std::unique_ptr<VKRiffNote> pressedNoteOriginal;
    std::set<NoteKey> selection;
    std::vector<VKRiffNote> clipboard;
    std::vector<VKRiffNote> dragOriginals;
    bool altDown = false, shiftDown = false, ctrlDown = false, commandDown = false;
    PressedState hoverNote;
    bool hoverInBody = true;
    bool grabbedLeftEdge = true;
    int lastDragX = -1, lastDragY = -1;
    int rowHeight = 12;
    juce::Point<int> mouseDownPoint;
    juce::Point<int> lassoCell;
    std::set<NoteKey> lassoBase;
    bool modified = false;

    KORParameterList& parameters;
    VKRiffer& riffer;
    juce::Viewport* viewport;
    VKPluginController* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VKRiffMapV2)
};
