/*
 * Turns clicks on a painted guitar neck into note-on and note-off messages and draws the
 * hand-position window, capo and held-note markers over it. VKFretBoard maps pointer positions to
 * a column and string through fret tables given in the parent's coordinates, keeps the one pressed
 * cell in `pressed`, and hands each message to `post`. KORFretBoard adds the background art, one
 * VKString strip per string, and an ArticulationComponent layer that calls back into
 * drawIndicators. It also reads the capo from the parameter list, and showHeldNotes switches the
 * strips on or off from the held-note list.
 */
#include "gui/VKFretBoard.h"

#include "gui/EditorGeometry.h"
#include "gui/lookandfeel/GrwText.h"

#include "base/VKPluginController.h"
#include "params/KORParameterList.h"

#include "gui/tab/VKTabPainter.h"
#include "gui/widgets/VKString.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>
#include <array>
#include <BinaryDataLocal.h>
#include <BinaryDataTab.h>

// The tables, held-note list, hand position and capo logic are held by pointer or reference, so
// they must outlive the board; each fretRows entry needs numColumns values, and hitTest reads
// numStrings + 1 rows.
VKFretBoard::VKFretBoard (int numFrets, const int* xl, const int* xr, std::vector<const int*> rows,
                          const std::list<VKCtrlExt>& held, VKPluginController* ctrl,
                          const VKSharedValue<int32_t>& hand, int capoColumn, const char* image1, int size1, int width1,
                          int height1, const char* image2, int size2, int width2, int height2, const char* image3,
                          int size3, int width3, int height3, const std::atomic<int>& logic)
    : bracketW (width1), bracketH (height1), badgeW (width2), badgeH (height2), capoW (width3), capoH (height3),
      numColumns (numFrets), fretXL (xl), fretXR (xr), fretRows (std::move (rows)), heldNotes (held),
      controller (ctrl), handPosition (hand), capo (capoColumn), capoLogic (logic)
{
    bracketImage = juce::ImageCache::getFromMemory (image1, size1);
    badgeImage = juce::ImageCache::getFromMemory (image2, size2);
    capoImage = juce::ImageCache::getFromMemory (image3, size3);
    // The lambda captures this; with a null controller, presses and releases are silently dropped.
    post = [this] (const VKCtrlMsg& msg) {
        if (controller != nullptr)
            controller->addAudioMessage (msg);
    };
}

VKFretBoard::~VKFretBoard() = default;

VKFretBoard::Cell VKFretBoard::hitTest (int x, int y) const
{
    Cell cell;
    // The tables hold parent coordinates, so each is shifted by the board's own position before
    // comparing with the local (x, y).
    const int ox = getX(), oy = getY();
    // Columns are half-open [left, right) ranges and the first matching column wins; a point in no
    // range leaves column at -1.
    for (int i = 0; i < numColumns; ++i)
        if (fretXL[i] - ox <= x && x < fretXR[i] - ox)
        {
            cell.column = i;
            break;
        }
    if (cell.column < 0)
        return cell;
    // Row j and row j + 1 bound one string band at that column, so ten rows are read for nine
    // strings.
    for (int j = 0; j < numStrings; ++j)
        if (fretRows[(size_t) j][cell.column] - oy <= y && y < fretRows[(size_t) j + 1][cell.column] - oy)
        {
            // Row 0 is the top band and maps to string 8, so j = 2 gives string 6.
            cell.string = 8 - j;
            break;
        }
    return cell;
}

void VKFretBoard::setCapo (int newCapo)
{
    // Only the base value is stored; KORFretBoard::getCapo ignores it and reads the parameter
    // instead.
    capo = newCapo;
    repaint();
}

VKCtrlMsg VKFretBoard::makeMessage (bool press, int column, int string, int capoColumn)
{
    VKCtrlMsg msg;
    msg.type = press ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
    // Every board note uses the same fixed velocity.
    msg.ext.velocity = 80;
    msg.ext.string = string;
    // Frets count from the capo: column 7 with the capo at 2 sends fret 5. The mouse handlers
    // never send a column below the capo, so this is never negative.
    msg.ext.fret = column - capoColumn;
    msg.ext.noteFlagB = press;
    msg.skipControlModule = false;
    return msg;
}

void VKFretBoard::send (bool press, const Cell& cell)
{
    if (post)
        post (makeMessage (press, cell.column, cell.string, getCapo()));
}

void VKFretBoard::mouseDown (const juce::MouseEvent& e)
{
    pressed = hitTest (e.x, e.y);
    // A press needs both a column and a string, at or above the capo; anything else leaves
    // `pressed` without sending.
    if (pressed.column >= 0 && pressed.string >= 0 && pressed.column >= getCapo())
        send (true, pressed);
}

void VKFretBoard::mouseDrag (const juce::MouseEvent& e)
{
    const auto cell = hitTest (e.x, e.y);
    if (cell.column < 0 || cell.string < 0 || cell.column < getCapo())
        return;
    // Moving within the same cell keeps the note; no retrigger is sent.
    if (cell.column == pressed.column && cell.string == pressed.string)
        return;
    // The old cell is released before the new one sounds, so the board holds at most one note at a
    // time.
    mouseUp (e);
    pressed = cell;
    send (true, pressed);
}

void VKFretBoard::mouseUp (const juce::MouseEvent&)
{
    // With nothing pressed, no note-off is sent, so a second release or an exit after a release
    // sends nothing.
    if (pressed.column == -1 || pressed.string == -1)
        return;
    send (false, pressed);
    // Clears back to {-1, -1} so the next mouseUp is ignored.
    pressed = {};
}

// Leaving the board counts as a release, so a note cannot stay held after the pointer goes off the
// neck.
void VKFretBoard::mouseExit (const juce::MouseEvent& e)
{
    mouseUp (e);
}

// The column is clamped to 0..numColumns - 1, so an out-of-range hand position reads the first or
// last fret edge.
int VKFretBoard::columnRight (int column) const
{
    return fretXR[juce::jlimit (0, numColumns - 1, column)];
}

void VKFretBoard::paint (juce::Graphics& g)
{
    const int ox = getX(), oy = getY();
    const int k = getCapo();
    const int p = handPosition.load();
    // The window spans 10 columns when capoLogic is 0, otherwise 4; with p = 3 and span 10 the
    // brackets sit at the right edges of columns 3 and 13.
    const int span = capoLogic.load() == 0 ? 10 : 4;
    const int top = fretRows[0][0];

    // A hand position whose window would leave the neck is drawn clamped to the last columns,
    // never read past the tables.
    const int left = columnRight (p), right = columnRight (p + span);
    // Centres the bracket vertically on the badge, 41 pixels above the top string row.
    const int bracketY = top - 41 + (badgeH - bracketH) / 2 - oy;
    g.drawImage (bracketImage, left - bracketW - 2 - ox, bracketY, bracketW, bracketH, 0, 0,
                 bracketImage.getWidth(), bracketImage.getHeight());
    g.drawImage (bracketImage, right - bracketW - 2 - ox, bracketY, bracketW, bracketH, 0, 0,
                 bracketImage.getWidth(), bracketImage.getHeight());
    // The badge sits halfway between the two bracket positions.
    const int badgeX = (left + right - bracketW - badgeW - 4) / 2 - ox;
    g.drawImage (badgeImage, badgeX, top - 41 - oy, badgeW, badgeH, 0, 0, badgeImage.getWidth(), badgeImage.getHeight());
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::bold));
    // Shows the hand position relative to the capo, so p = 5 with the capo at 2 reads "3".
    g.drawText (juce::String (p - k), badgeX, top + badgeH / 2 - 46 - oy, 20, 12, juce::Justification::centred);

    if (k > 0)
        g.drawImage (capoImage, columnRight (k) - 10 - ox, top - 17 - oy, capoW, capoH, 0, 0, capoImage.getWidth(),
                     capoImage.getHeight());

    // drawNote is pure here; KORFretBoard's version draws nothing, and its markers come from the
    // indicator layer.
    for (const auto& note : heldNotes)
        if (note.midiOutNote && note.playedFret <= 24)
            drawNote (g, note);
}

//==============================================================================
namespace
{
// Hands the base constructor a reference to the list's atomic, which the board then only reads.
std::atomic<int>& capoLogicOf (KORParameterList& list) { return list.capoLogicValue; }
} // namespace

// The board has 25 columns; the three images are loaded with their drawn widths and heights, and
// the initial capo is read from the parameter.
KORFretBoard::KORFretBoard (juce::Image bg, KORParameterList& l, const int* xl, const int* xr,
                            std::vector<const int*> rows, const std::list<VKCtrlExt>& held, VKPluginController* ctrl)
    : VKFretBoard (25, xl, xr, std::move (rows), held, ctrl, l.handPosition, (int) l.getParameter (capoParameter),
                   BinaryDataCommon::temp_binary_data_215, BinaryDataCommon::temp_binary_data_215Size, 8, 8,
                   BinaryDataCommon::temp_binary_data_214, BinaryDataCommon::temp_binary_data_214Size, 20, 20,
                   BinaryDataCommon::temp_binary_data_209, BinaryDataCommon::temp_binary_data_209Size, 9, 120,
                   capoLogicOf (l)),
      background (std::move (bg)), list (l), articulation (l.articulationCode)
{
    setOpaque (true);
    // Entry i becomes markers[i], the index markerFor returns.
    static const std::pair<const char*, int> markerData[numMarkers] = {
        { BinaryDataTab::temp_binary_data_2, BinaryDataTab::temp_binary_data_2Size },
        { BinaryDataTab::temp_binary_data_3, BinaryDataTab::temp_binary_data_3Size },
        { BinaryDataTab::temp_binary_data_4, BinaryDataTab::temp_binary_data_4Size },
        { BinaryDataTab::temp_binary_data_5, BinaryDataTab::temp_binary_data_5Size },
        { BinaryDataTab::temp_binary_data_6, BinaryDataTab::temp_binary_data_6Size },
        { BinaryDataTab::temp_binary_data_7, BinaryDataTab::temp_binary_data_7Size },
        { BinaryDataTab::temp_binary_data_8, BinaryDataTab::temp_binary_data_8Size },
        { BinaryDataTab::temp_binary_data_9, BinaryDataTab::temp_binary_data_9Size },
        { BinaryDataTab::temp_binary_data_10, BinaryDataTab::temp_binary_data_10Size },
        { BinaryDataTab::temp_binary_data_11, BinaryDataTab::temp_binary_data_11Size },
        { BinaryDataTab::temp_binary_data_12, BinaryDataTab::temp_binary_data_12Size },
        { BinaryDataTab::temp_binary_data_13, BinaryDataTab::temp_binary_data_13Size },
        { BinaryDataTab::temp_binary_data_14, BinaryDataTab::temp_binary_data_14Size },
    };
    for (int i = 0; i < numMarkers; ++i)
        markers[i] = juce::ImageCache::getFromMemory (markerData[i].first, markerData[i].second);

    // String s (0 the lowest) is drawn by the heaviest strip first: Local 11 down to Local 3.
    static const std::pair<const char*, int> stringData[9] = {
        { BinaryDataLocal::temp_binary_data_11, BinaryDataLocal::temp_binary_data_11Size },
        { BinaryDataLocal::temp_binary_data_10, BinaryDataLocal::temp_binary_data_10Size },
        { BinaryDataLocal::temp_binary_data_9, BinaryDataLocal::temp_binary_data_9Size },
        { BinaryDataLocal::temp_binary_data_8, BinaryDataLocal::temp_binary_data_8Size },
        { BinaryDataLocal::temp_binary_data_7, BinaryDataLocal::temp_binary_data_7Size },
        { BinaryDataLocal::temp_binary_data_6, BinaryDataLocal::temp_binary_data_6Size },
        { BinaryDataLocal::temp_binary_data_5, BinaryDataLocal::temp_binary_data_5Size },
        { BinaryDataLocal::temp_binary_data_4, BinaryDataLocal::temp_binary_data_4Size },
        { BinaryDataLocal::temp_binary_data_3, BinaryDataLocal::temp_binary_data_3Size },
    };
    // OwnedArray takes ownership of each strip, which is deleted by strings.clear() or with the
    // array.
    for (const auto& [data, size] : stringData)
        strings.add (new VKString (data, size));
    harmonicOverlay = juce::ImageCache::getFromMemory (BinaryDataTab::temp_binary_data_15, BinaryDataTab::temp_binary_data_15Size);

    for (auto* s : strings)
    {
        // Strips and layer ignore the mouse so clicks reach the board's own handlers.
        s->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (s);
    }
    // Added after the strips, so the indicator layer is drawn on top of them.
    indicatorLayer = std::make_unique<ArticulationComponent> (this);
    indicatorLayer->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*indicatorLayer);
}

// The children are removed in the destructor body, before the remaining members and the base class
// are destroyed.
KORFretBoard::~KORFretBoard()
{
    indicatorLayer.reset();
    strings.clear();
}

// The clamp keeps the capo within 0..24, so it is always a valid column.
int KORFretBoard::getCapo() const
{
    // The capo parameter itself, so the board follows host and preset changes without the main page.
    return juce::jlimit (0, numColumns - 1, (int) list.getParameter (capoParameter));
}

void KORFretBoard::resized()
{
    indicatorLayer->setBounds (getLocalBounds());
    for (int s = 0; s < strings.size(); ++s)
    {
        auto* str = strings[s];
        // One frame is a third of the strip image's height; without a valid image, a 20 by 939 box
        // is used.
        const int frameHeight = str->image.isValid() ? str->image.getHeight() / 3 : 20;
        const int width = str->image.isValid() ? str->image.getWidth() : 939;
        // Each strip is placed at its string's y from EditorGeometry, converted from parent to
        // board coordinates.
        str->setBounds (EditorGeometry::stringStripX - getX(), EditorGeometry::stringStripY[s] - getY(), width, frameHeight);
    }
}

void KORFretBoard::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    // The overlay appears only while the articulation value is 152 and its image loaded.
    if (articulation.load() == 152 && harmonicOverlay.isValid())
        g.drawImageAt (harmonicOverlay, 352 - getX(), 192 - getY());
}

// The ranges do not overlap, so their order does not matter. 0, 73..85, 95, 96, 106, 116..120,
// values above 147 and negatives all give -1.
int KORFretBoard::markerFor (int code, int second)
{
    const auto in = [code] (int lo, int hi) { return code >= lo && code <= hi; };
    if (in (130, 138)) return 0;
    if (in (64, 72)) return 1;
    if (in (37, 45)) return 2;
    if (in (19, 27)) return 3;
    if (in (97, 105)) return 4;
    if (in (107, 115)) return 5;
    if (in (121, 129)) return 6;
    if (in (86, 94)) return 7;
    if (in (1, 18)) return 8;
    if (in (46, 63)) return 9;
    if (in (139, 147)) return 10;
    // In 28..36, marker 11 is chosen only when the second code equals the first; otherwise marker
    // 12.
    if (in (28, 36)) return second == code ? 11 : 12;
    return -1;
}

void KORFretBoard::drawIndicators (VKTabPainter& p) const
{
    const int ox = getX(), oy = getY();
    // Same window, badge and capo layout as VKFretBoard::paint, but drawn through the painter for
    // the overlay layer.
    const int last = numColumns - 1;
    // Columns past the neck (a hand position near its end) are read at the last column.
    const auto X = [&] (int f) { return fretXR[juce::jlimit (0, last, f)]; };
    const int P = handPosition.load();
    const int W = capoLogic.load() == 0 ? 10 : 4;
    const int C = getCapo();
    const int T = fretRows[0][0];

    p.image (bracketImage, X (P) - 2 - bracketW - ox, T + (badgeH - bracketH) / 2 - 41 - oy);
    p.image (bracketImage, X (P + W) - 2 - bracketW - ox, T + (badgeH - bracketH) / 2 - 41 - oy);
    const int discX = (X (P) + X (P + W) - 4 - bracketW - badgeW) / 2;
    p.image (badgeImage, discX - ox, T - 41 - oy);
    p.setColour (juce::Colours::white);
    p.setFont (juce::Font ("Helvetica", 13.0f, juce::Font::bold));
    p.text (juce::String (P - C), discX - ox, T + badgeH / 2 - 46 - oy, 20, 12, juce::Justification::centred);
    if (C > 0)
        p.image (capoImage, X (C) - 10 - ox, T - 13 - oy);

    for (const auto& note : heldNotes)
    {
        const int f = note.playedFret, s = note.playedString;
        // f > last keeps the fretRows lookup below in range, and s outside 0..8 has no string
        // band.
        if (! note.midiOutNote || f < 0 || f > 24 || f > last || s < 0 || s > 8)
            continue;
        // Notes whose group code has no marker are skipped, not drawn with a default.
        const int m = markerFor (note.sampleGroup, note.spareInt1);
        if (m < 0)
            continue;
        // The marker is centred between the two rows bounding the string: s = 0 uses rows 8 and 9,
        // s = 8 uses rows 0 and 1.
        const int y = (fretRows[(size_t) (8 - s)][f] + fretRows[(size_t) (9 - s)][f]) / 2;
        p.image (markers[m], X (f) - 11 - ox, y - 5 - oy);
    }
}

juce::String KORFretBoard::getTooltip()
{
    int neckTop = fretRows[0][0];
    // The highest point of the top row across all columns marks where the strings begin.
    for (int c = 0; c < numColumns; ++c)
        neckTop = juce::jmin (neckTop, fretRows[0][c]);
    // The pointer position is converted to parent coordinates to compare with the table; anything
    // more than 2 pixels above the neck counts as the hand-position area.
    return GrwText::translate (getMouseXYRelative().y + getY() < neckTop - 2 ? "HandPositionC" : "FretboardC");
}

void KORFretBoard::showHeldNotes (const std::list<VKCtrlExt>& held)
{
    // Every string starts inactive; a string with several held notes takes the flag of the last
    // one in the list.
    std::array<bool, 9> active {};
    for (const auto& note : held)
        if (note.playedString >= 0 && note.playedString < (int) active.size())
            active[(size_t) note.playedString] = note.midiOutNote;
    for (int s = 0; s < strings.size() && s < (int) active.size(); ++s)
        strings[s]->setActive (active[(size_t) s]);
    repaint();
}

void ArticulationComponent::paint (juce::Graphics& g)
{
    // The layer has the board's full local bounds, so the board's coordinates apply unchanged to
    // this Graphics.
    VKGraphicsPainter painter (g);
    fretBoard->drawIndicators (painter);
}
