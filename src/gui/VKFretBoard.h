#pragma once

#include "base/VKCtrlMsg.h"
#include "params/VKParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class KORParameterList;
class VKPluginController;

// The clickable neck of the header: a press on a string at a fret plays that note through the
// control module exactly as if it had been fretted, and the release (or leaving the board, or
// dragging to another cell) lets it go. The neck is known only through the owner's tables, in
// the parent's coordinates. Columns below the capo cannot be played; fret numbers count from it.
class VKFretBoard : public juce::Component
{
public:
    VKFretBoard (int numFrets, const int* fretXL, const int* fretXR, std::vector<const int*> fretRows,
                 const std::list<VKCtrlExt>& heldNotes, VKPluginController* controller,
                 const VKSharedValue<int32_t>& handPosition, int capo, const char* image1, int size1, int width1,
                 int height1, const char* image2, int size2, int width2, int height2, const char* image3, int size3,
                 int width3, int height3, const std::atomic<int>& capoLogic);
    ~VKFretBoard() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    virtual void drawNote (juce::Graphics&, const VKCtrlExt&) = 0;

    struct Cell
    {
        int column = -1, string = -1;
    };
    // The cell under (x, y) in the board's own coordinates: no column, or a column without string.
    Cell hitTest (int x, int y) const;

    // The capo column: the one the main page last set, unless the subclass knows better.
    virtual int getCapo() const { return capo; }
    void setCapo (int newCapo);

    // The message for a press or release of a cell with the current capo.
    static VKCtrlMsg makeMessage (bool press, int column, int string, int capoColumn);

    // Where the messages go: the controller's queue to the audio thread (tests record instead).
    std::function<void (const VKCtrlMsg&)> post;

    Cell pressed;

protected:
    void send (bool press, const Cell& cell);
    int columnRight (int column) const;

    juce::Image bracketImage, badgeImage, capoImage;
    int bracketW, bracketH, badgeW, badgeH, capoW, capoH;
    int numColumns, numStrings = 9;
    const int* fretXL;
    const int* fretXR;
    std::vector<const int*> fretRows;
    const std::list<VKCtrlExt>& heldNotes;
    VKPluginController* controller;
    const VKSharedValue<int32_t>& handPosition;
    int capo;
    const std::atomic<int>& capoLogic;
};

class KORFretBoard;
class VKString;
class VKTabPainter;

// The layer over the strings that shows the fret window, the capo and the note markers.
class ArticulationComponent : public juce::Component
{
public:
    explicit ArticulationComponent (KORFretBoard* board) : fretBoard (board) {}
    void paint (juce::Graphics&) override;

    KORFretBoard* fretBoard;
};

// The instrument's fretboard: the neck cut out of the window art with a string picture per
// string that vibrates while the string sounds, and over them the fret window of the hand
// position with its number relative to the capo, the capo bar, a marker per sounding note
// shaped by its technique, and the harmonic nodes while the "NH" articulation is chosen.
class KORFretBoard : public VKFretBoard, public juce::TooltipClient
{
public:
    KORFretBoard (juce::Image background, KORParameterList& list, const int* fretXL, const int* fretXR,
                  std::vector<const int*> fretRows, const std::list<VKCtrlExt>& heldNotes, VKPluginController* controller);
    ~KORFretBoard() override;

    int getCapo() const override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void drawNote (juce::Graphics&, const VKCtrlExt&) override {}
    // Names what the pointer is on: the hand-position window above the strings, or the strings.
    juce::String getTooltip() override;

    // The indicators in the board's own coordinates (what the layer paints).
    void drawIndicators (VKTabPainter&) const;
    // The marker of a sample-group code (0..12), -1 for a code without one.
    static int markerFor (int groupCode, int secondGroupCode);
    // The controller's refresh: every string rests, then each held note's string follows its
    // shown flag.
    void showHeldNotes (const std::list<VKCtrlExt>& held);

    static constexpr int numMarkers = 13;

    juce::OwnedArray<VKString> strings;
    juce::Image markers[numMarkers];
    juce::Image harmonicOverlay;
    std::unique_ptr<ArticulationComponent> indicatorLayer;

private:
    juce::Image background;
    KORParameterList& list;
    const VKSharedValue<int32_t>& articulation;
};
