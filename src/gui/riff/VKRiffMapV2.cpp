/*
 * Shows the riff the riffer edits as a grid of string rows, a strum row and an FX row under a beat
 * ruler, with marks for articulation, legato, bend and vibrato, and turns mouse, key, menu and
 * MIDI-file drops into edits on its notes. The selection and the pressed note are kept as (begin
 * step, row) keys and found again through resolve on each use, because a pointer into a row's
 * std::vector does not survive insertions or removals in it. A gesture runs mouseMove (hover cell
 * and effective tool), mouseDown (select, draw, erase, split or glue), mouseDrag (value, length,
 * move or lasso) and mouseUp, which records a change with riffModified once. When the feedback
 * parameter is on, edits are made audible through the plugin controller as MIDI events and control
 * messages.
 */
#include "gui/riff/VKRiffMapV2.h"

#include "base/VKPluginController.h"
#include "engine/VKUtility.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "params/KORParameterList.h"
#include "performance/KRTRiffer.h"
#include "performance/VKMusicTables.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

#include <algorithm>
#include <cmath>

// juce::ImageCache keeps each decoded image, so the same number loaded twice shares one image.
#define GRW_RIFFMAP_IMAGE(n) juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size)

namespace VKRiffMapV2Detail
{

// The upper frame of a two-frame menu picture.
juce::Image upperFrame (const juce::Image& strip)
{
    // Keeps the top half of the strip, e.g. a 40 x 80 strip gives its 40 x 40 upper frame; an
    // invalid image is passed through, so callers can still test isValid.
    return strip.isValid() ? strip.getClippedImage ({ 0, 0, strip.getWidth(), strip.getHeight() / 2 }) : strip;
}

juce::String strumName (int root, int type)
{
    // An out-of-range root or chord type gives an empty label instead of indexing past NOTE_NAMES
    // or CHORD_TYPE_NAMES.
    if (root < 0 || root >= 12 || type < 0 || type >= (int) std::size (CHORD_TYPE_NAMES))
        return {};
    // The replacements shorten the type name for the narrow strum box: a type "Maj7" becomes "7",
    // "min7" becomes "m7" and "add9" becomes "(9)", each appended to the root's note name.
    return juce::String (NOTE_NAMES[root]) + juce::String (CHORD_TYPE_NAMES[type])
                                                   .replace ("Maj", "")
                                                   .replace ("min", "m")
                                                   .replace ("add9", "(9)")
                                                   .replace ("add11", "(11)")
                                                   .replace ("add13", "(13)");
}

juce::String cutAtBracket (const juce::String& name)
{
    // Everything before the first "(", or the whole name when there is none: "A(x)" gives "A".
    return name.upToFirstOccurrenceOf ("(", false, false);
}

// The header's marks are drawn at a size a player reads: a letter with a 10-pixel em on a tinted
// plate, 15 x 12 pixels, in the colour of its kind.
struct LetterMark
{
    // The mark's letters, one or two characters, drawn centred on the plate.
    const char* text;
    // ARGB colour of the letters; the plate and its outline use it at lower alpha.
    juce::uint32 colour;
};
// Indexed through iconImage in paint, not by the articulation number, so two acronym keys can
// share one mark.
const LetterMark articulationMarks[10] = { { "N", 0xff7fd8ff },  { "M", 0xffd2d2d2 },  { "S", 0xffd2d2d2 },  { "St", 0xffeb9b0f },
                                           { "Sl", 0xffeb9b0f }, { "P", 0xffeb9b0f },  { "T", 0xff7fd8ff },  { "A", 0xff7fd8ff },
                                           { "G", 0xffd2d2d2 },  { "R", 0xffd2d2d2 } };
// Chosen in paint by the legato value: 1 takes the first, 2 the second, any other nonzero value
// the third.
const LetterMark legatoMarks[3] = { { "L", 0xff00b0ec }, { "H", 0xff00b0ec }, { "O", 0xff00b0ec } };
// Letter marks stand on y 16 to 28 and the bend and vibrato curves start at y 3, so both fit in
// the header above the grid's well at y 30.
constexpr int markWidth = 15, markHeight = 12, markTop = 16, curveTop = 3;

void drawLetterMark (juce::Graphics& g, const LetterMark& mark, int x)
{
    // The plate is filled at 22 % alpha and outlined at 55 %, and the letters take the full
    // colour, so the letters stay the strongest part of the mark.
    const juce::Colour colour (mark.colour);
    const juce::Rectangle<float> plate ((float) x, (float) markTop, (float) markWidth, (float) markHeight);
    g.setColour (colour.withAlpha (0.22f));
    g.fillRoundedRectangle (plate, 2.5f);
    g.setColour (colour.withAlpha (0.55f));
    // Reducing the plate by half a pixel keeps the one-pixel outline inside the filled area.
    g.drawRoundedRectangle (plate.reduced (0.5f), 2.5f, 1.0f);
    g.setColour (colour);
    g.setFont (juce::Font ("Helvetica", 12.5f, juce::Font::bold));
    g.drawText (mark.text, plate.translated (0.0f, 0.5f), juce::Justification::centred, false);
}

// Bend kind 1 (up), 2 (up and release) or any other (down), 13 x 12 pixels, amber.
void drawBendMark (juce::Graphics& g, int kind, int x)
{
    // The curve is drawn from the header's curve line, so marks of every kind line up at one
    // height.
    const float x0 = (float) x, y0 = (float) curveTop;
    juce::Path p;
    // Up bend: a curve rising to the right with an arrowhead at its top.
    if (kind == 1)
    {
        p.startNewSubPath (x0 + 1.0f, y0 + 11.0f);
        p.quadraticTo (x0 + 9.0f, y0 + 11.0f, x0 + 9.0f, y0 + 2.0f);
        p.startNewSubPath (x0 + 5.5f, y0 + 5.0f);
        p.lineTo (x0 + 9.0f, y0 + 1.0f);
        p.lineTo (x0 + 12.5f, y0 + 5.0f);
    }
    else if (kind == 2)
    {
        // Up and release: a single hump up and back down, with no arrowhead.
        p.startNewSubPath (x0 + 1.0f, y0 + 11.0f);
        p.quadraticTo (x0 + 4.5f, y0 + 11.0f, x0 + 6.5f, y0 + 1.5f);
        p.quadraticTo (x0 + 8.5f, y0 + 11.0f, x0 + 12.0f, y0 + 11.0f);
    }
    else
    {
        // Down bend: the mirror of the up bend, the curve falling with the arrowhead at its
        // bottom.
        p.startNewSubPath (x0 + 1.0f, y0 + 1.5f);
        p.quadraticTo (x0 + 9.0f, y0 + 1.5f, x0 + 9.0f, y0 + 10.5f);
        p.startNewSubPath (x0 + 5.5f, y0 + 7.0f);
        p.lineTo (x0 + 9.0f, y0 + 11.0f);
        p.lineTo (x0 + 12.5f, y0 + 7.0f);
    }
    g.setColour (juce::Colour (0xffeb9b0f));
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Vibrato: a wave 25 x 12 pixels, cyan.
void drawVibratoMark (juce::Graphics& g, int x)
{
    // The wave's middle line is 6 pixels below curveTop, y 9, so a 4-pixel swing stays between y 5
    // and 13.
    const float centre = (float) curveTop + 6.0f;
    juce::Path p;
    p.startNewSubPath ((float) x + 0.5f, centre);
    // One segment per pixel for 24 pixels; sin (k * 0.75) repeats every 2 pi / 0.75, about 8.4
    // pixels, so about three waves fit the 25-pixel mark.
    for (int k = 1; k < 25; ++k)
        p.lineTo ((float) (x + k), centre - 4.0f * std::sin ((float) k * 0.75f));
    g.setColour (juce::Colour (0xff00b0ec));
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace VKRiffMapV2Detail


// Indexed by tool number in updatePopupMenu, so the order must follow the tool numbering; the
// digits in the labels are the keys keyPressed maps to the tools.
const juce::StringArray VKRiffMapV2::editToolItems_ { "Select (1)",  "Move (2)(Shift)", "Draw (6)(Alt)", "Erase (5)",
                                                      "Copy Move",   "Length Drag",     juce::String ("Split (3)") + cmdName + "Alt)",
                                                      "Glue (4)" };

// rowHeight splits 108 pixels among the strings with integer division, e.g. 6 strings give
// 18-pixel rows and 7 strings give 15.
VKRiffMapV2::VKRiffMapV2 (juce::Viewport* vp, juce::ChangeListener* listener, std::function<void (VKRiffNote*)> strum,
                          KORParameterList& params, VKRiffer& r, VKPluginController* ctrl)
    : onStrumClicked (std::move (strum)), rowHeight (108 / VKRiff::numStrings), parameters (params), riffer (r), viewport (vp),
      controller (ctrl)
{
    // A null listener is allowed; the map then broadcasts to no one until listeners are added.
    if (listener != nullptr)
        addChangeListener (listener);

    // The dashed guide line of the FX and strum rows, drawn one pixel high in paint.
    fxLineImage = GRW_RIFFMAP_IMAGE (491);

    // Indexed by tool number; the slots left unloaded stay invalid images, and updatePopupMenu
    // adds a picture only for valid ones.
    toolIcons[0] = GRW_RIFFMAP_IMAGE (529);
    toolIcons[1] = GRW_RIFFMAP_IMAGE (518);
    toolIcons[2] = GRW_RIFFMAP_IMAGE (507);
    toolIcons[3] = GRW_RIFFMAP_IMAGE (509);
    toolIcons[6] = GRW_RIFFMAP_IMAGE (532);
    toolIcons[7] = GRW_RIFFMAP_IMAGE (511);
    // Indexed by edit-operation id in updatePopupMenu; ids without a loaded picture get a menu
    // item with no image.
    editIcons[1] = GRW_RIFFMAP_IMAGE (533);
    editIcons[2] = GRW_RIFFMAP_IMAGE (524);
    editIcons[3] = GRW_RIFFMAP_IMAGE (505);
    editIcons[4] = GRW_RIFFMAP_IMAGE (504);
    editIcons[5] = GRW_RIFFMAP_IMAGE (508);
    editIcons[6] = GRW_RIFFMAP_IMAGE (522);
    editIcons[7] = GRW_RIFFMAP_IMAGE (506);
    editIcons[8] = GRW_RIFFMAP_IMAGE (502);
    editIcons[10] = GRW_RIFFMAP_IMAGE (530);

    // Added in tool order because getMouseCursor indexes this array by currentTool; the two
    // numbers after each image are the cursor's hotspot in pixels, and the resize cursor stands at
    // the Length Drag index.
    toolCursors.add (new juce::MouseCursor());
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (76), 13, 13));
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (68), 7, 20));
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (72), 9, 17));
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (70), 7, 6));
    toolCursors.add (new juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (78), 5, 6));
    toolCursors.add (new juce::MouseCursor (GRW_RIFFMAP_IMAGE (74), 7, 16));

    // Builds contextMenu before the first right click, since mouseDown shows it without creating
    // it.
    updatePopupMenu();
}

VKRiffMapV2::~VKRiffMapV2()
{
    // Sets the riffer's start step back to 0, as clearSelection does, so no selection-based start
    // step is left behind when the map goes away.
    riffer.startStep.store (0, std::memory_order_relaxed);
}

//==============================================================================
std::vector<VKRiffNote>* VKRiffMapV2::rowList (int row) const
{
    // Null when no riff is being edited, or when listOfRow gives a negative list for a row it does
    // not map.
    auto* riff = riffer.getEditedRiff();
    const int list = VKRiff::listOfRow (row);
    if (riff == nullptr || list < 0)
        return nullptr;
    return &riff->rows[(size_t) list];
}

// Finds the first note of the key's row that begins at the key's step; a key whose note was
// removed or moved resolves to null, which every caller checks.
VKRiffNote* VKRiffMapV2::resolve (const NoteKey& k) const
{
    if (auto* notes = rowList (k.row))
        for (auto& n : *notes)
            if (n.begin == k.begin)
                return &n;
    return nullptr;
}

// The first note of the row whose span covers the step, not only one that begins there; null for
// an empty cell or an unmapped row.
VKRiffNote* VKRiffMapV2::noteAt (int step, int row) const
{
    if (auto* notes = rowList (row))
        for (auto& n : *notes)
            if (n.covers (step))
                return &n;
    return nullptr;
}

// Uses the selection's own iteration order; keys whose note no longer exists are skipped.
VKRiffNote* VKRiffMapV2::firstSelected() const
{
    for (const auto& k : selection)
        if (auto* n = resolve (k))
            return n;
    return nullptr;
}

// The pointers point into the rows' vectors and stay valid only until the next note is added or
// removed.
std::vector<VKRiffNote*> VKRiffMapV2::selectedNotes() const
{
    std::vector<VKRiffNote*> notes;
    for (const auto& k : selection)
        if (auto* n = resolve (k))
            notes.push_back (n);
    return notes;
}

int VKRiffMapV2::getStepCount() const
{
    // Clamped to maxSteps so the per-step scratch arrays in paint, sized maxSteps, are never
    // indexed past their end.
    return juce::jlimit (0, maxSteps, riffer.getRiffLength());
}

int VKRiffMapV2::getStepsPerMeasure() const
{
    // At least 1, so the divisions and remainders by it in paint, beatLabel and fileDragMove never
    // divide by zero.
    return juce::jmax (1, riffer.getStepsPerMeasure());
}

bool VKRiffMapV2::isPlaying() const
{
    return riffer.isPlaying();
}

int VKRiffMapV2::playStep() const
{
    // Yields -1 when stopped, before the first played step, or for an empty riff; otherwise wraps
    // the played step into the riff, e.g. step 70 in a 64-step riff gives 6.
    const int count = getStepCount();
    const int step = riffer.getPlayedStep();
    if (! isPlaying() || step < 0 || count <= 0)
        return -1;
    return step % count;
}

int VKRiffMapV2::boxY (int row) const
{
    // The FX row sits at y 153 and the strum row one row height below it, under all string rows.
    if (row == VKRiff::fxRow)
        return 153;
    if (row == VKRiff::chordRow)
        return 153 + rowHeight;
    // String rows are drawn with the highest row index on top; with 6 strings and 18-pixel rows,
    // row 5 is at 3 + 0 + 42 + 3 = 48 and row 0 at 3 + 90 + 42 + 3 = 138.
    const int t = VKRiff::numStrings > 5 ? 3 : 0;
    return (rowHeight - 12) / 2 + (VKRiff::numStrings - 1 - row) * rowHeight + 42 + t;
}

int VKRiffMapV2::rowFromY (int y) const
{
    // Anything from y 153 down, the strum row's area included, maps to the FX row, so rowFromY
    // never returns the strum row.
    if (y >= 153)
        return VKRiff::fxRow;
    if (y < 45)
        return VKRiff::numStrings - 1;
    // Above y 45 is the top string; below it, with 6 strings and 18-pixel rows, y 100 gives 5 -
    // (55 / 18) = 5 - 3 = row 2.
    return juce::jlimit (0, VKRiff::numStrings - 1, VKRiff::numStrings - 1 - (y - 45) / rowHeight);
}

bool VKRiffMapV2::feedbackOn() const
{
    // The feedback parameter is read as a switch: half way or more means on.
    return parameters.getParameter (riffFeedbackParameter) >= 0.5f;
}

void VKRiffMapV2::alert()
{
    // The alertSound hook, when set, replaces the look-and-feel's alert sound.
    if (alertSound)
        alertSound();
    else
        juce::LookAndFeel::getDefaultLookAndFeel().playAlertSound();
}

//==============================================================================
void VKRiffMapV2::clearSelection()
{
    // Also returns the riffer's start step to 0 and broadcasts, so listeners showing the selection
    // update.
    selection.clear();
    riffer.startStep.store (0, std::memory_order_relaxed);
    repaint();
    sendChangeMessage();
}

// Drops every key and copy tied to the old riff's notes, since keys are only step and row numbers
// and would otherwise resolve into the new riff.
void VKRiffMapV2::riffReplaced()
{
    selection.clear();
    lassoBase.clear();
    pressedNote = {};
    hoverNote = {};
    pressedNoteOriginal.reset();
    dragOriginals.clear();
    // Cleared so a mouseUp that follows a replacement does not record the new riff as an edit.
    modified = false;
    riffer.startStep.store (0, std::memory_order_relaxed);
    repaint();
    sendChangeMessage();
}

void VKRiffMapV2::updateSize()
{
    // The selection is cleared first because the grid's step count may have changed and old keys
    // could lie past its end.
    clearSelection();
    const int steps = getStepCount();
    // The grid is at least 1088 pixels wide; a longer riff gets one extra pixel for its closing
    // tick, e.g. 1200 pixels of steps give a width of 1201 and 800 pixels give 1088.
    const int w = stepWidth * steps > 1088 ? stepWidth * steps + 1 : 1088;
    // The height fills the viewport above its horizontal scroll bar, or keeps the current height
    // without a viewport.
    const int h = viewport != nullptr ? viewport->getHeight() - viewport->getScrollBarThickness() : getHeight();
    setSize (w, juce::jmax (0, h));
}

void VKRiffMapV2::updatePlaying()
{
    repaint();
    // Auto-scroll is off without the parameter or without a viewport; the repaint still shows the
    // play position.
    if (! parameters.riffAutoScroll || viewport == nullptr)
        return;

    const int count = getStepCount();
    int x = 0;
    // While playing the view follows the play position; when stopped it follows the first selected
    // note's start, and stays at x 0 with neither.
    if (isPlaying() && count > 0)
        x = stepWidth * juce::jmax (0, playStep());
    else if (auto* f = firstSelected())
        x = stepWidth * f->begin;

    const int vx = viewport->getViewPositionX(), vw = viewport->getViewWidth(), w = getWidth();
    int newX = vx;
    // Within 39 pixels of the right edge or past it, the view jumps so x is centred, or, when less
    // than half a view plus 40 pixels of content remain, so x stands 40 pixels from the left; e.g.
    // view width 800 at 0, x 780 and width 3000 give 780 - 400 = 380.
    if (x >= vx + vw - 39)
        newX = (w - x < vw / 2 + 40) ? x - 40 : x - vw / 2;
    else if (x - vx <= 39)
        newX = x < vw / 2 + 40 ? 0 : x - vw / 2;
    if (newX != vx)
        viewport->setViewPosition (newX, viewport->getViewPositionY());
}

//==============================================================================
void VKRiffMapV2::paint (juce::Graphics& g)
{
    // Without an edited riff nothing is painted, not even the grid.
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr)
        return;

    const int steps = getStepCount();
    const int perMeasure = getStepsPerMeasure();
    const int measures = juce::jmax (1, steps / perMeasure);
    const int H = rowHeight;
    // The middle line of a string row, matching boxY's box centre: with 6 strings and 18-pixel
    // rows row 0 gives 90 + 9 + 41 + 3 = 143.
    const auto guideY = [H] (int r) { return (VKRiff::numStrings - 1 - r) * H + H / 2 + 41 + (VKRiff::numStrings > 5 ? 3 : 0); };

    // 1. Ground lines as long as the riff: past its last measure's bar line the grid is empty
    // (a one-measure riff fills half the view).
    juce::ignoreUnused (measures);
    const int riffEnd = stepWidth * steps;
    // Drawn in chunks of at most 1088 pixels, the last one cut at the riff's end; each chunk draws
    // the FX guide from the image's own left columns.
    for (int x0 = 0; x0 < riffEnd; x0 += 1088)
    {
        const int w = juce::jmin (1088, riffEnd - x0);
        // The FX row's dashed guide line, and the same under it for the strum row.
        if (fxLineImage.isValid())
            for (const int lineY : { 158, 158 + H })
                g.drawImage (fxLineImage, x0, lineY, w, 1, 0, 0, w, 1);
        g.setColour (juce::Colour (0xff606060));
        for (int r = 0; r < VKRiff::numStrings; ++r)
            g.fillRect (x0, guideY (r), w, 1);
    }

    // 2-3. Header: beat labels, step ticks and measure lines, inside the grid's well (its top
    // edge at y 30; the marks stand above it). The labels' digits are 10 pixels tall.
    g.setFont (rulerFont());
    const int ts = riffer.getTimeSignature();
    // A time signature whose name contains "Tri" gets 3-step beats, every other one 4; the index
    // is clamped so an out-of-range signature still reads a table entry.
    const int beatLength = juce::String (TIME_SIGNATURES[juce::jlimit (0, numTimeSignatures - 1, ts)]).contains ("Tri") ? 3 : 4;
    // E.g. 16 steps per measure with 4-step beats give 4 beats; at least 1 so beatLabel never
    // divides by zero.
    const int beatsPerMeasure = juce::jmax (1, perMeasure / beatLength);
    // Only the steps the viewport shows are drawn; a long riff is mostly off screen.
    const auto clip = g.getClipBounds();
    // One step of margin on each side of the clip, so notes and labels cut by the clip edge are
    // still drawn; lastVisible may equal steps so the closing tick is reached.
    const int firstVisible = juce::jmax (0, clip.getX() / stepWidth - 1);
    const int lastVisible = juce::jmin (steps, clip.getRight() / stepWidth + 1);
    // A note is drawn when its span overlaps the visible steps, so a long note starting off screen
    // still shows.
    const auto visible = [firstVisible, lastVisible] (const VKRiffNote& n) { return n.end >= firstVisible && n.begin <= lastVisible; };
    for (int k = firstVisible; k <= lastVisible; ++k)
    {
        // The step just past the riff's end gets only a closing tick, moved one pixel left to sit
        // inside the last step.
        if (k == steps)
        {
            g.setColour (juce::Colour (0xff606060));
            g.fillRect (stepWidth * k - 1, rulerBaseline - 4, 1, 4);
        }
        else if (k % beatLength == 0)
        {
            // Beat starts get a label instead of a tick.
            g.setColour (juce::Colour (0xffd2d2d2));
            g.drawSingleLineText (beatLabel (k, beatLength, beatsPerMeasure), stepWidth * k + 2, rulerBaseline);
        }
        else
        {
            g.setColour (juce::Colour (0xff606060));
            g.fillRect (stepWidth * k, rulerBaseline - 4, 1, 4);
        }
        g.setColour (juce::Colour (0xff606060));
        // Measure lines run from the top string's guide to the bottom string's; step 0 gets none.
        if (k > 0 && k % perMeasure == 0)
            g.fillRect (stepWidth * k - 1, guideY (VKRiff::numStrings - 1), 1, guideY (0) - guideY (VKRiff::numStrings - 1));
    }

    // 4. Per-step scratch tables, fixed size: painting allocates nothing per step.
    g.setFont (juce::Font ("Helvetica", 12.5f, juce::Font::plain));
    // Each table has one entry per step and is indexed only by note begins that the loops below
    // check to be in 0 to steps - 1.
    int articulation[maxSteps], legato[maxSteps], bend[maxSteps], vibrato[maxSteps], strumIndex[maxSteps];
    bool stringBegins[maxSteps];
    std::fill (std::begin (articulation), std::end (articulation), 0);
    std::fill (std::begin (legato), std::end (legato), 0);
    std::fill (std::begin (bend), std::end (bend), 0);
    std::fill (std::begin (vibrato), std::end (vibrato), 0);
    std::fill (std::begin (strumIndex), std::end (strumIndex), 0);
    std::fill (std::begin (stringBegins), std::end (stringBegins), false);

    // The end is clamped to the last step so a note running past the riff's end draws only to its
    // edge; e.g. begin 2 and end 4 give three steps of width.
    const auto widthOf = [steps] (const VKRiffNote& n) { return stepWidth * (juce::jmin (n.end, steps - 1) - n.begin) + stepWidth; };
    const auto& strums = riff->rows[(size_t) VKRiff::chordList];

    // 5. Strum row.
    for (const auto& n : strums)
    {
        // Notes beginning outside the riff are not drawn and write nothing into the tables.
        if (n.begin >= steps || n.begin < 0)
            continue;
        if (visible (n))
            drawNote (g, n, stepWidth * n.begin, 153 + H, widthOf (n), -1, 0);
        // A strum's articulation and legato stand in the same tables as the string notes', so the
        // strum's marks show in the header too.
        if (n.articulation != 0)
            articulation[n.begin] = n.articulation;
        if (n.legato != 0)
            legato[n.begin] = n.legato;
        // An up strum starts its step's counter at the number of strings sounding there; the
        // string loop then counts it down, so labels of an up strum are staggered the other way
        // from a down strum's.
        if (! n.strumDown)
            for (int r = 0; r < VKRiff::numStrings; ++r)
                if (noteAt (n.begin, r) != nullptr)
                    ++strumIndex[n.begin];
    }

    // 6. String rows.
    for (int r = 0; r < VKRiff::numStrings; ++r)
        for (const auto& n : riff->rows[(size_t) r])
        {
            if (n.begin >= steps || n.begin < 0)
                continue;
            // Each string note is drawn with the counter as it stands before its own increment; a
            // down strum over rows 0, 1 and 2 draws them at offsets 0, 1 and 2, an up strum over
            // the same rows at 3, 2 and 1.
            if (visible (n))
                drawNote (g, n, stepWidth * n.begin, boxY (r), widthOf (n), r, strumIndex[n.begin]);
            // Marks where string notes begin, so the articulation run below skips steps without
            // one.
            stringBegins[n.begin] = true;
            if (n.articulation != 0)
                articulation[n.begin] = n.articulation;
            if (n.legato != 0)
                legato[n.begin] = n.legato;
            if (n.bendType != 0)
                bend[n.begin] = n.bendType;
            if (n.vibrato > 0)
                vibrato[n.begin] = 1;
            // Only the first strum covering the note's step counts, and only string notes under a
            // strum change the counter.
            for (const auto& s : strums)
                if (s.covers (n.begin))
                {
                    strumIndex[n.begin] += s.strumDown ? 1 : -1;
                    break;
                }
        }

    // 7. FX row.
    for (const auto& n : riff->rows[(size_t) VKRiff::fxRow])
        if (n.begin >= 0 && n.begin < steps && visible (n))
            drawNote (g, n, stepWidth * n.begin, 153, widthOf (n), -1, 0);

    // 8. Articulation marks, one icon per run of equal articulations.
    static const char* const iconKeys[] = { "NH", "PM", "SI", "STA", "Slap", "Pop", "Tap", "AH", "Sta", "SG", "Str" };
    // Paired with iconKeys: the first key contained in the acronym picks the mark, so the order
    // matters, e.g. "STA" is tested before "Sta", and both give mark 3.
    static const int iconImage[] = { 0, 1, 2, 3, 4, 5, 6, 7, 3, 8, 9 };
    const auto& acronyms = riffer.getArticulationAcronyms();
    g.setColour (juce::Colour (0xffd2d2d2));
    // Runs over every step, not only the visible ones, so a run that starts off screen still ends
    // where it should.
    for (int s = 0; s < steps;)
    {
        // Steps without an articulation get no mark and start no run.
        const int a = articulation[s];
        if (a == 0)
        {
            ++s;
            continue;
        }
        // The acronym table is indexed by the articulation number; an acronym matching no key
        // draws no mark but can still open a run.
        const auto acronym = acronyms[a];
        for (int i = 0; i < (int) std::size (iconKeys); ++i)
            if (acronym.contains (iconKeys[i]))
            {
                VKRiffMapV2Detail::drawLetterMark (g, VKRiffMapV2Detail::articulationMarks[iconImage[i]], stepWidth * s);
                break;
            }
        int e = s;
        // Steps where no string note begins are skipped, so gaps do not end a run; the first
        // string-note begin with another articulation does.
        for (int k = s + 1; k < steps; ++k)
        {
            if (! stringBegins[k])
                continue;
            if (articulation[k] != a)
                break;
            e = k;
        }
        // E.g. the same articulation at steps 0, 4 and 8 and another at 12 give a run from 0 to 8:
        // a dash from x 20 to 8 step widths plus 28, a tick just after, and the scan resumes at
        // step 9.
        if (e > s)
        {
            // The run's dashed line at the height of the marks' middle, closed by a tick.
            const juce::Line<float> dash ((float) (stepWidth * s + 20), 22.0f, (float) (stepWidth * e + 28), 22.0f);
            // Dashes 5 pixels long with 3-pixel gaps.
            const float pattern[] = { 5.0f, 3.0f };
            g.setColour (juce::Colour (0xffd2d2d2));
            if (dash.getLength() >= 0.1f)
                g.drawDashedLine (dash, pattern, 2, 1.5f);
            g.fillRect (stepWidth * e + 30, 17, 1, 10);
            s = e + 1;
        }
        else
        {
            ++s;
        }
    }

    // 9. Legato, bend and vibrato marks.
    for (int s = firstVisible; s < juce::jmin (steps, lastVisible + 1); ++s)
    {
        // Legato, bend and vibrato are drawn only for visible steps, each at most once per step.
        const int x = stepWidth * s;
        // The legato letter and the vibrato wave sit 17 pixels into the step, beside the bend
        // curve at the step's start.
        if (legato[s] != 0)
            VKRiffMapV2Detail::drawLetterMark (g, VKRiffMapV2Detail::legatoMarks[legato[s] == 1 ? 0 : legato[s] == 2 ? 1 : 2], x + 17);
        if (bend[s] != 0)
            VKRiffMapV2Detail::drawBendMark (g, bend[s], x);
        if (vibrato[s] != 0)
            VKRiffMapV2Detail::drawVibratoMark (g, x + 17);
    }

    // 10. Hover ghost.
    if (hoverStep >= 0 && hoverStep < steps && hoverRow >= 0 && noteAt (hoverStep, hoverRow) == nullptr && ! pressedNote.valid)
    {
        // Only empty cells get the ghost, and only while no note is pressed; the hover row is a
        // string row or the FX row, never the strum row, because rowFromY gives no other.
        const int y = hoverRow == VKRiff::fxRow ? 153 : (H - 12) / 2 + (VKRiff::numStrings - 1 - hoverRow) * H + 42 + (VKRiff::numStrings > 5 ? 2 : 0);
        g.setColour (juce::Colour (0x7fffffff));
        g.fillRoundedRectangle ((float) (stepWidth * hoverStep), (float) y, 33.0f, 11.0f, 7.0f);
    }

    // 11. Drop highlight.
    if (dropMeasure >= 0 && dropTarget >= 0)
    {
        // The highlight covers one whole measure of the string rows at the measure the dragged
        // file would fill.
        const int w = stepWidth * perMeasure;
        g.setColour (juce::Colour (0x33ffffff));
        g.fillRoundedRectangle ((float) (dropMeasure * w), 43.0f, (float) (w - 1), 107.0f, 7.0f);
    }

    // 12. Split line.
    if (currentTool == Split)
    {
        // Drawn at the left edge of the hover step, where splitAt cuts, from the top string down
        // through the strum row.
        g.setColour (juce::Colours::white);
        g.drawLine ((float) (stepWidth * hoverStep), 45.0f, (float) (stepWidth * hoverStep), (float) (151 + H));
    }

    // 13. Lasso.
    g.setColour (juce::Colour (0x17ffffff));
    // An empty lasso draws nothing, so this needs no test.
    g.fillRect (lasso);
    g.setColour (juce::Colour (0xccffffff));
    g.drawRect (lasso, 1);
}

void VKRiffMapV2::drawNote (juce::Graphics& g, const VKRiffNote& note, int x, int y, int width, int row, int strumIdx)
{
    // A note is lit white while the play step is anywhere inside its span.
    const int played = playStep();
    const bool active = played >= 0 && note.begin <= played && played <= note.end;

    juce::Colour box, text;
    if (active)
    {
        box = juce::Colours::white;
        text = juce::Colour (0xff1e140a);
    }
    else
    {
        // Other notes are shaded by velocity from blue to red: velocity 0 gives red 0 and blue
        // 255, 64 gives 128 and 127, 127 gives 254 and 1; the mask wraps values above 127.
        const int c = (2 * note.velocity) & 0xff;
        box = juce::Colour ((juce::uint8) c, (juce::uint8) 0x17, (juce::uint8) (255 - c), (juce::uint8) 0xff);
        text = juce::Colours::white;
    }
    // One pixel narrower than its steps, so adjacent notes stay apart.
    const juce::Rectangle<float> r ((float) x, (float) y, (float) (width - 1), 11.0f);
    g.setColour (box);
    g.fillRoundedRectangle (r, 7.0f);
    // The selection outline is drawn over the fill, whatever the note's colour.
    if (isSelected (note))
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (r, 7.0f, 1.0f);
    }

    g.setColour (text);
    // String note labels are moved by the strum counter from paint, staggering the labels of a
    // strum's strings.
    const int textX = note.kind == VKRiffNote::stringNote ? x + strumIdx + 4 : x + 4;
    // A strum label may use the whole box; other labels are clipped at 34 pixels.
    const int textW = note.kind == VKRiffNote::chordNote ? width : 34;
    g.drawText (noteLabel (note, row), textX, y - 2, textW, 15, juce::Justification::centredLeft, true);
}

juce::Font VKRiffMapV2::rulerFont()
{
    // The ruler's beat-label font, shared through this function.
    return juce::Font ("Helvetica", 20.0f, juce::Font::plain);
}

juce::String VKRiffMapV2::beatLabel (int step, int beatLength, int beatsPerMeasure)
{
    // Labels are measure-beat, both counted from 1: step 20 with 4-step beats and 4 beats per
    // measure gives beat 5, so "2-2".
    const int b = step / juce::jmax (1, beatLength);
    return juce::String (b / juce::jmax (1, beatsPerMeasure) + 1) + "-" + juce::String (b % juce::jmax (1, beatsPerMeasure) + 1);
}

juce::String VKRiffMapV2::noteLabel (const VKRiffNote& note, int row) const
{
    // FX notes show the FX acronym of their articulation number.
    if (note.kind == VKRiffNote::fxNote)
        return KRTRiffer::fxAcronyms_[note.articulation];
    if (note.kind == VKRiffNote::chordNote)
    {
        // A strum shows its chord name only when some string sounds at its start step, and "X"
        // when none does.
        for (int s = 0; s < VKRiff::numStrings; ++s)
            if (noteAt (note.begin, s) != nullptr)
                return VKRiffMapV2Detail::strumName (note.chordRoot, note.chordType);
        return "X";
    }
    // A row of -1, as paint passes for the strum and FX rows, means the note's own row; the pitch
    // is that string's open pitch plus the fret.
    const int pitch = riffer.getOpenString (row >= 0 ? row : note.row) + note.fret;
    // The display parameter picks the label: 0 fret, 1 note name, 2 note name with the fret after
    // a comma for notes over one step, 3 velocity, 4 duration in percent, 5 off velocity, any
    // other nothing.
    switch (parameters.riffNoteDisp)
    {
        case 0: return juce::String (note.fret);
        case 1: return VKRiffMapV2Detail::cutAtBracket (VKUtility::getNoteName (pitch));
        case 2:
            return VKRiffMapV2Detail::cutAtBracket (VKUtility::getNoteName (pitch)) + (note.getLengthInSteps() > 1 ? "," + juce::String (note.fret) : juce::String());
        case 3: return juce::String (note.velocity);
        case 4: return juce::String (note.duration) + "%";
        case 5: return juce::String (note.offVelocity);
        default: return {};
    }
}

juce::MouseCursor VKRiffMapV2::getMouseCursor()
{
    // The tool number is clamped into the cursor list, and a missing entry falls back to the
    // default cursor.
    if (auto* c = toolCursors[juce::jlimit (0, toolCursors.size() - 1, currentTool)])
        return *c;
    return {};
}

//==============================================================================
void VKRiffMapV2::checkEditToolState()
{
    // The effective tool is worked out from the tool the user chose, the held modifiers and the
    // note under the pointer; only a change is acted on.
    const int before = currentTool;
    const bool onNote = hoverNote.valid;
    // With Select chosen: Alt with Command splits, Alt with Shift stays Select, Alt alone copies a
    // hovered note or draws on an empty cell, Shift alone moves, and the pointer on a note's edge,
    // outside its body, drags its length.
    if (selectedTool == Select)
    {
        if (altDown)
        {
            if (commandDown)
                currentTool = Split;
            else if (shiftDown)
                currentTool = Select;
            else
                currentTool = onNote ? CopyMove : Draw;
        }
        else if (shiftDown && ! commandDown)
            currentTool = Move;
        else if (onNote && ! hoverInBody)
            currentTool = LengthDrag;
        else
            currentTool = Select;
    }
    else if (selectedTool == Draw)
    {
        // With Draw chosen, pointing at an existing note drags its length instead of drawing.
        currentTool = onNote ? LengthDrag : Draw;
    }
    else
    {
        currentTool = selectedTool;
    }

    // Only on a change: the cursor is refreshed at once, the menu is rebuilt for its tick, and
    // listeners hear of the new tool.
    if (currentTool != before)
    {
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
        updatePopupMenu();
        sendChangeMessage();
    }
}

void VKRiffMapV2::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Keeps the four modifier flags for checkEditToolState, which reads them instead of an event.
    altDown = mods.isAltDown();
    shiftDown = mods.isShiftDown();
    ctrlDown = mods.isCtrlDown();
    commandDown = mods.isCommandDown();
    checkEditToolState();
}

void VKRiffMapV2::mouseEnter (const juce::MouseEvent& e)
{
    // Takes the keys held on entry, since key changes outside the component were not seen.
    modifierKeysChanged (e.mods);
}

void VKRiffMapV2::mouseMove (const juce::MouseEvent& e)
{
    // A map that is not editable ignores hover entirely, so it also keeps no hover cell.
    if (! editable)
        return;
    // The event's keys are the truth; a key change between events arrives as modifierKeysChanged.
    altDown = e.mods.isAltDown();
    shiftDown = e.mods.isShiftDown();
    ctrlDown = e.mods.isCtrlDown();
    commandDown = e.mods.isCommandDown();
    const int steps = getStepCount();
    // While a note is pressed the hover cell stays put: moveDrag moves it itself and compares
    // targets with it.
    if (! pressedNote.valid)
    {
        // Outside the riff's steps, above the header line at y 43 or below the strum row, there is
        // no hover cell.
        if (e.x >= stepWidth * steps || e.x < 0 || e.y < 43 || e.y >= 165 + rowHeight)
            hoverStep = hoverRow = -1;
        else
        {
            hoverStep = e.x / stepWidth;
            hoverRow = rowFromY (e.y);
        }
        repaint();
    }

    // The hovered note is found again on every move, so the tool follows the pointer even during a
    // press.
    hoverNote = {};
    if (auto* n = hoverStep >= 0 && hoverRow >= 0 ? noteAt (hoverStep, hoverRow) : nullptr)
    {
        hoverNote = { true, { n->begin, n->row } };
        // The body runs from 11 pixels into the note's first step to 22 pixels into its last;
        // outside it the pointer is on an edge, which selects Length Drag in checkEditToolState.
        hoverInBody = e.x > stepWidth * n->begin + 11 && e.x < stepWidth * n->end + 22;
    }
    checkEditToolState();
}

void VKRiffMapV2::mouseExit (const juce::MouseEvent& e)
{
    mouseUp (e);
    hoverStep = hoverRow = -1;
    repaint();
}

void VKRiffMapV2::addNoteAtHover (bool ctrlHeld)
{
    // A new string note takes the fret last used on its string; the FX row, past the strings, gets
    // -1.
    const int fret = hoverRow < VKRiff::numStrings ? lastFret[(size_t) hoverRow] : -1;
    // The insert velocity is an atomic shared with the riffer, read once per new note.
    const int velocity = riffer.insertVelocity.load (std::memory_order_relaxed);
    if (auto* n = riffer.addNote (hoverStep, hoverRow, fret, velocity, false))
    {
        // Control held while adding makes the new note an up strum.
        n->strumDown = ! ctrlHeld;
        const auto key = NoteKey { n->begin, n->row };
        // The new note is played, selected and pressed, so a drag that follows shapes it at once,
        // and the gesture counts as a change.
        noteFeedBack (n);
        selection.insert (key);
        pressedNote = { true, key };
        modified = true;
    }
}

void VKRiffMapV2::mouseDown (const juce::MouseEvent& e)
{
    if (! editable)
        return;

    // A double click only adds a note, in Select mode on an empty cell; any other double click
    // does nothing.
    if (e.getNumberOfClicks() == 2)
    {
        if (currentTool == Select && hoverStep >= 0 && hoverRow >= 0 && noteAt (hoverStep, hoverRow) == nullptr)
        {
            clearSelection();
            addNoteAtHover (e.mods.isCtrlDown());
            repaint();
            sendChangeMessage();
        }
        return;
    }

    // Refreshes the hover cell and the effective tool from this event's own modifiers before
    // anything depends on them.
    mouseMove (e);
    mouseDownPoint = e.getMouseDownPosition();
    // Each gesture starts unmodified; the drag and tool steps set the flag that mouseUp records.
    modified = false;

    if (e.mods.isPopupMenu())
    {
        // A right click on a note with nothing selected selects that note, so the menu acts on it.
        if (auto* n = hoverNote.valid ? resolve (hoverNote.key) : nullptr; n != nullptr && selection.empty())
            select (*n);
        updatePopupMenu();
        // The runMenu hook, when set, shows the menu in place of PopupMenu::show.
        const int result = runMenu ? runMenu (*contextMenu) : contextMenu->show();
        // Ids -99 to 99 are edit operations; tool items are 100 plus the tool, so 103 chooses tool
        // 3.
        if (result >= -99 && result <= 99)
            editOperation (result);
        else
        {
            selectedTool = result % 100;
            checkEditToolState();
        }
        repaint();
        sendChangeMessage();
        return;
    }

    // Off the grid, Command keeps the selection as the base a lasso adds to; without it the
    // selection is cleared.
    if (hoverStep < 0 || hoverRow < 0)
    {
        if (commandDown)
            lassoBase = selection;
        else
            clearSelection();
        repaint();
        sendChangeMessage();
        return;
    }

    // Draw presses the note under the pointer or creates one there, and always drags its right
    // end.
    if (currentTool == Draw)
    {
        clearSelection();
        if (auto* n = noteAt (hoverStep, hoverRow))
        {
            pressedNote = { true, { n->begin, n->row } };
            select (*n);
        }
        else
        {
            addNoteAtHover (e.mods.isCtrlDown());
        }
        hoverInBody = grabbedLeftEdge = false;
        // The copy of the pressed note is what the drags compare against to tell a change from a
        // return to the start.
        if (auto* p = pressed())
            pressedNoteOriginal = std::make_unique<VKRiffNote> (*p);
        lastDragX = e.x;
        lastDragY = e.y;
        repaint();
        sendChangeMessage();
        return;
    }

    // Every other tool on a note goes through mouseDownOnNote.
    if (auto* n = noteAt (hoverStep, hoverRow))
    {
        mouseDownOnNote (e, *n);
        return;
    }

    // An empty cell starts a lasso: with Command it toggles notes against the current selection,
    // otherwise it starts from nothing.
    if (! selection.empty())
    {
        if (commandDown)
            lassoBase = selection;
        else
            clearSelection();
    }
    repaint();
    sendChangeMessage();
}

void VKRiffMapV2::mouseDownOnNote (const juce::MouseEvent& e, VKRiffNote& note)
{
    const NoteKey key { note.begin, note.row };
    // Within 11 pixels of the note's start counts as its left edge for a length drag.
    grabbedLeftEdge = e.x <= stepWidth * note.begin + 11;

    const bool wasSelected = selection.count (key) > 0;
    // Command adds an unselected note, and in Select mode removes a selected one unless it is the
    // last.
    if (commandDown)
    {
        if (! wasSelected)
            selection.insert (key);
        else if (currentTool == Select && selection.size() > 1)
            selection.erase (key);
    }
    else
    {
        // Clicking an unselected note makes it the only one selected; clicking the only selected
        // note clears and selects it again; clicking one of several selected notes keeps the group
        // so it can be dragged together.
        if (! wasSelected || selection.size() == 1)
            clearSelection();
        if (! wasSelected || selection.empty())
            selection.insert (key);
    }

    pressedNote = { true, key };
    pressedNoteOriginal = std::make_unique<VKRiffNote> (note);
    // The fret is remembered for the next note drawn on the same string.
    if (note.kind == VKRiffNote::stringNote && hoverRow >= 0 && hoverRow < VKRiff::numStrings)
        lastFret[(size_t) hoverRow] = note.fret;
    lastDragX = e.x;
    lastDragY = e.y;

    // Erase deletes the whole selection, clicked note included; the pressed key is dropped first
    // since its note is about to go.
    if (currentTool == Erase)
    {
        pressedNote = {};
        deleteSelectedNotes (false);
    }
    else if (currentTool == Split)
    {
        // Split cuts the selection at the hover step's left edge.
        splitAt (hoverStep);
    }
    else if (currentTool == Glue)
    {
        glueSelection();
    }

    // Select and Move play the pressed note when feedback is on; mouseUp stops it.
    if (feedbackOn() && (currentTool == Select || currentTool == Move))
        noteFeedBack (pressed());
    repaint();
    sendChangeMessage();
}

void VKRiffMapV2::splitAt (int step)
{
    // The notes to split, with the string notes under split strums.
    std::vector<NoteKey> targets;
    // A note is split only if the step lies inside it but not at its start: a note from 4 to 9
    // split at 6 becomes 4 to 5 and 6 to 9.
    for (const auto& k : selection)
    {
        auto* n = resolve (k);
        if (n == nullptr || ! (n->begin < step && step <= n->end))
            continue;
        targets.push_back (k);
        // A strum takes along the string notes sounding at its start that also span the step; the
        // find keeps a string note from being split twice.
        if (n->kind == VKRiffNote::chordNote)
            for (int r = 0; r < VKRiff::numStrings; ++r)
                if (auto* s = noteAt (n->begin, r); s != nullptr && s->begin < step && step <= s->end)
                    if (std::find (targets.begin(), targets.end(), NoteKey { s->begin, r }) == targets.end())
                        targets.push_back ({ s->begin, r });
    }

    // Keys of the right parts whose left part was selected; they replace those left parts in the
    // selection.
    std::set<NoteKey> rights;
    for (const auto& k : targets)
    {
        auto* n = resolve (k);
        if (n == nullptr)
            continue;
        // The note is copied before its end changes and before addNote, which can move the row's
        // notes.
        const VKRiffNote whole = *n;
        n->end = step - 1;
        if (auto* right = riffer.addNote (step, whole.row, whole.fret, whole.velocity, false))
        {
            *right = whole;
            right->begin = step;
            right->end = whole.end;
            // String notes pulled in by a strum add their right part to the selection only if they
            // were selected themselves.
            if (selection.count (k) > 0)
                rights.insert ({ step, whole.row });
        }
        modified = true;
    }
    // The right parts take the places of the split notes in the selection.
    for (const auto& k : targets)
        if (rights.count ({ step, k.row }) > 0)
            selection.erase (k);
    selection.insert (rights.begin(), rights.end());
    // A pressed note that no longer resolves is released, so drags do not use a stale key.
    if (pressedNote.valid && resolve (pressedNote.key) == nullptr)
        pressedNote = {};
}

void VKRiffMapV2::glueSelection()
{
    // Only string rows are glued; FX and strum notes are left as they are.
    for (int r = 0; r < VKRiff::numStrings; ++r)
    {
        std::vector<NoteKey> ofRow;
        for (const auto& k : selection)
            if (k.row == r)
                ofRow.push_back (k);
        if (ofRow.empty())
            continue;
        // The row's keys leave the selection before gluing, so the glued notes end up unselected.
        for (const auto& k : ofRow)
            selection.erase (k);

        // One selected note glues with the next note of its row, covering the gap between them: a
        // note from 0 to 3 and the next from 6 to 8 become one note from 0 to 8.
        if (ofRow.size() == 1)
        {
            auto* n = resolve (ofRow[0]);
            if (n == nullptr)
                continue;
            const int from = n->end + 1;
            // The begin is kept because removing the next note can move the selected one; it is
            // found again by key afterwards.
            const int keepBegin = n->begin;
            VKRiffNote* next = nullptr;
            for (int s = from; s < getStepCount() && next == nullptr; ++s)
                next = noteAt (s, r);
            if (next == nullptr)
                continue;
            const int newEnd = next->end;
            riffer.removeNote (next->begin, r, true);
            if (auto* kept = resolve ({ keepBegin, r }))
                kept->end = newEnd;
        }
        else
        {
            // Several selected notes become the first one, stretched to the last end among them: 0
            // to 1, 4 to 5 and 8 to 9 become 0 to 9.
            int lastEnd = 0;
            for (const auto& k : ofRow)
                if (auto* n = resolve (k))
                    lastEnd = juce::jmax (lastEnd, n->end);
            const NoteKey first = ofRow.front(); // the set's order: smallest begin first
            for (size_t i = 1; i < ofRow.size(); ++i)
                riffer.removeNote (ofRow[i].begin, r, true);
            if (auto* kept = resolve (first))
                kept->end = lastEnd;
        }
        modified = true;
    }
    // The pressed note may have been removed by the glue.
    if (pressedNote.valid && resolve (pressedNote.key) == nullptr)
        pressedNote = {};
    // Lets the owner react to notes that no longer exist.
    if (onNotesRemoved)
        onNotesRemoved();
}

void VKRiffMapV2::mouseDrag (const juce::MouseEvent& e)
{
    // A press without movement is not a drag.
    if (! editable || (e.getDistanceFromDragStart() == 0 && ! e.mouseWasDraggedSinceMouseDown()))
        return;

    if (pressedNote.valid)
    {
        modified = true;
        const bool fine = e.mods.isCtrlDown();
        // A vertical drag changes the pressed kind's value: one unit per 20 pixels, or per 4 with
        // Control held.
        if (currentTool == Draw || (currentTool == Select && hoverInBody))
        {
            const int unit = fine ? 4 : 20;
            // Dragging up raises the value: 45 pixels up give 2 units, and the 5 left over are
            // dropped when lastDragY is reset.
            const int d = (lastDragY - e.y) / unit;
            // Back at the press height counts as no change.
            if (e.y == e.getMouseDownY())
                modified = false;
            if (d != 0)
            {
                if (auto* f = firstSelected())
                {
                    if (f->kind == VKRiffNote::stringNote)
                    {
                        // The sounding note is stopped before the fret changes so the feedback
                        // does not pile up notes.
                        noteFeedBackOff (pressed());
                        // The value is passed as the first selected note's new value, so
                        // setAttribute moves every selected note by the same step.
                        setAttribute (VKRiffNote::attrFret, f->fret + d, false);
                    }
                    else if (f->kind == VKRiffNote::fxNote)
                        setAttribute (VKRiffNote::attrArticulation, f->articulation + d, false);
                    else
                        setAttribute (VKRiffNote::attrChordRoot, f->chordRoot + d, false);
                    noteFeedBack (firstSelected());
                }
                lastDragY = e.y;
                sendChangeMessage();
            }
            else if (currentTool != Draw)
                return;
        }

        if (currentTool == Move || currentTool == CopyMove)
            moveDrag (e);
        else if (currentTool == Draw || currentTool == LengthDrag)
            lengthDrag (e);
    }
    else if (currentTool != Draw)
    {
        // With no note pressed, dragging draws a lasso, except in Draw, which only works on notes.
        lassoDrag (e);
    }

    if (viewport != nullptr)
    {
        const auto inViewport = viewport->getLocalPoint (this, e.getPosition());
        // The viewport scrolls while the pointer is within 40 pixels of its side edges, at up to
        // 30 pixels a step.
        viewport->autoScroll (inViewport.x, -1, 40, 30);
    }
    repaint();
}

void VKRiffMapV2::lengthDrag (const juce::MouseEvent& e)
{
    auto* p = pressed();
    if (p == nullptr || pressedNoteOriginal == nullptr)
        return;

    // Control on a string note changes the duration percentage instead of the length, half a unit
    // per pixel: 30 pixels right add 15.
    if (e.mods.isCtrlDown() && p->kind == VKRiffNote::stringNote)
    {
        if (auto* f = firstSelected())
            setAttribute (VKRiffNote::attrDuration, (e.x - lastDragX) / 2 + f->duration, false);
        lastDragX = e.x;
        sendChangeMessage();
        return;
    }

    const int steps = getStepCount();
    const int step = e.x / stepWidth;
    // Past the last step, or far left of the grid, the length stays as it is.
    if (e.x < -33 || step >= steps)
        return;

    // True when no other note of the same row lies anywhere in the steps the note would grow into.
    const auto growsFree = [this] (const VKRiffNote& n, int from, int to) {
        for (int s = from; s <= to; ++s)
            if (auto* other = noteAt (s, n.row); other != nullptr && other != &n)
                return false;
        return true;
    };

    // The left edge moves every selected note's begin by the same delta, and only when each note
    // keeps at least one step, stays in the riff and grows only into free cells; e.g. a note from
    // 4 to 9 dragged to step 2 starts at 2 if steps 2 and 3 are free.
    if (grabbedLeftEdge && step <= p->end)
    {
        const int delta = step - p->begin;
        if (step == pressedNoteOriginal->begin)
            modified = false;
        // Selected strums bring their string notes, so a strum and its strings change length
        // together.
        enlargeSelectedNotesWithChordNotes();
        auto notes = selectedNotes();
        bool ok = true;
        for (auto* n : notes)
            ok = ok && n->begin + delta <= n->end && (delta >= 0 || growsFree (*n, n->begin + delta, n->begin - 1))
                 && n->begin + delta >= 0;
        if (ok && delta != 0)
        {
            std::set<NoteKey> moved;
            for (auto* n : notes)
            {
                n->begin += delta;
                moved.insert ({ n->begin, n->row });
            }
            // The keys are rewritten since a note's key is its begin; the pressed key follows the
            // same delta.
            selection = moved;
            pressedNote.key.begin += delta;
        }
    }
    else if (! grabbedLeftEdge && step >= p->begin)
    {
        // The right edge moves every selected end by the same delta, within the riff and only into
        // free cells.
        const int delta = step - p->end;
        // Back at the original end is no change, except in Draw, where the new note is itself the
        // change.
        if (currentTool != Draw && step == pressedNoteOriginal->end)
            modified = false;
        enlargeSelectedNotesWithChordNotes();
        auto notes = selectedNotes();
        bool ok = true;
        for (auto* n : notes)
            ok = ok && n->end + delta >= n->begin && (delta <= 0 || growsFree (*n, n->end + 1, n->end + delta))
                 && n->end + delta < steps;
        if (ok)
        {
            for (auto* n : notes)
                n->end += delta;
        }
        else if (delta < 0 && p->kind == VKRiffNote::chordNote && p->end + delta >= p->begin)
        {
            // When the group cannot shrink, a pressed strum still shrinks alone, as long as it
            // keeps one step.
            p->end += delta;
        }
    }
}

void VKRiffMapV2::moveDrag (const juce::MouseEvent& e)
{
    const int steps = getStepCount();
    if (pressedNoteOriginal == nullptr)
        return;
    // A refused position leaves the notes where they are: back at the start is no change.
    const auto refused = [this] {
        // Only a pressed note back at its original step and row clears the modified flag; a
        // refused move elsewhere keeps it.
        if (auto* p = pressed(); p != nullptr && p->begin == pressedNoteOriginal->begin && p->row == pressedNoteOriginal->row)
            modified = false;
    };
    // A pointer past the last step moves nothing.
    if (e.x >= stepWidth * steps)
        return refused();
    const int targetRow = rowFromY (e.y);
    const int targetStep = juce::jmax (0, e.x) / stepWidth;
    // The same cell as the last applied move needs no work; hoverRow and hoverStep hold that cell
    // during a move.
    if (targetRow == hoverRow && targetStep == hoverStep)
        return refused();

    // On the first move of a gesture the selected notes are copied; the copies drive every later
    // step, measured from the pressed note's original position.
    if (dragOriginals.empty())
    {
        enlargeSelectedNotesWithChordNotes();
        for (auto* n : selectedNotes())
            dragOriginals.push_back (*n);
        // Copy Move clears the selection, so the delete below removes no originals and they stay
        // as the copies move away.
        if (currentTool == CopyMove)
            clearSelection();
    }

    // Back at the anchor's cell counts as no change only once the notes are back there (below): a
    // copy that cannot return stays, and is recorded.
    const auto& anchor = *pressedNoteOriginal;
    // Only string notes change rows; a strum or FX anchor moves along the steps only.
    int rowOffset = anchor.kind == VKRiffNote::stringNote ? targetRow - anchor.row : 0;
    // Each note moves by the same number of steps as the anchor: an anchor at 4 dragged to 7 moves
    // every note 3 steps on.
    const int stepOffset = targetStep - anchor.begin;

    // Check every entry; a string leaving the neck narrows the row offset and starts over.
    for (size_t i = 0; i < dragOriginals.size(); ++i)
    {
        // A string note pushed off the neck narrows the row offset, and the check starts over with
        // the first note.
        const auto& q = dragOriginals[i];
        const int newBegin = q.begin + stepOffset;
        if (q.kind == VKRiffNote::stringNote)
        {
            const int newRow = q.row + rowOffset;
            if (newRow < 0 || newRow >= VKRiff::numStrings)
            {
                // E.g. with 6 strings, a note on row 4 and an offset of 3 gives row 7, clamped to
                // 5, so the offset becomes 1.
                rowOffset = juce::jlimit (0, VKRiff::numStrings - 1, newRow) - q.row;
                // Set so the loop's increment wraps it to 0 and every note is checked again with
                // the new offset.
                i = (size_t) -1;
                continue;
            }
        }
        // Any note leaving the riff refuses the whole move.
        if (newBegin < 0 || newBegin >= steps)
            return refused();
        const int newRow = q.kind == VKRiffNote::stringNote ? q.row + rowOffset : q.row;
        // A cell held by an unselected note refuses the move; selected notes are deleted before
        // the notes are placed again.
        if (auto* other = noteAt (newBegin, newRow); other != nullptr && ! isSelected (*other))
            return refused();
    }

    // Remembered to tell whether the pressed note changed rows, which needs new feedback.
    const int pressedRowBefore = pressedNote.valid ? pressedNote.key.row : -1;
    const VKRiffNote pressedBefore = pressed() != nullptr ? *pressed() : anchor;

    // The selected notes, the originals on a first Move or the copies of the last step, are
    // removed without recording a change; mouseUp records the gesture once.
    deleteSelectedNotes (true);
    for (const auto& q : dragOriginals)
    {
        const int newRow = q.kind == VKRiffNote::stringNote ? q.row + rowOffset : q.row;
        const int newBegin = q.begin + stepOffset;
        auto* n = riffer.addNote (newBegin, newRow, q.fret, q.velocity, false);
        if (n == nullptr)
            continue;
        *n = q;
        n->row = newRow;
        // A placed note starts one step long and then grows toward its original length.
        n->begin = n->end = newBegin;
        const int wantedEnd = q.end + stepOffset;
        // Growth stops at the riff's end and at the first other note, except in Move, where a note
        // with the same span and row as a dragged original does not stop it.
        while (n->end < wantedEnd && n->end + 1 < steps)
        {
            auto* blocker = noteAt (n->end + 1, newRow);
            if (blocker != nullptr && blocker != n)
            {
                const bool isOriginal = currentTool == Move
                                        && std::any_of (dragOriginals.begin(), dragOriginals.end(), [blocker] (const VKRiffNote& o) {
                                               return o.begin == blocker->begin && o.end == blocker->end && o.row == blocker->row;
                                           });
                if (! isOriginal)
                    break;
            }
            ++n->end;
        }
        if (q.kind == VKRiffNote::stringNote && newRow != q.row)
        {
            // A string note moving to another string keeps its pitch: the new fret is the old open
            // pitch plus the fret, less the new string's open pitch.
            int fret = riffer.getOpenString (q.row) + q.fret - riffer.getOpenString (newRow);
            if (fret < 0 || fret > 23)
            {
                // A fret outside 0 to 23 keeps only its pitch class: with a positive row offset
                // the lowest such fret, otherwise the highest up to 23; e.g. -3 gives 9, and 27
                // moving the other way gives 3 + 12 = 15.
                const int pc = ((fret % 12) + 12) % 12;
                fret = rowOffset > 0 ? pc : pc + 12 * ((23 - pc) / 12);
            }
            n->fret = fret;
        }
        selection.insert ({ n->begin, n->row });
        // The copy of the anchor becomes the pressed note, so later steps and mouseUp use it.
        if (q.begin == anchor.begin && q.end == anchor.end && q.row == anchor.row)
            pressedNote = { true, { n->begin, n->row } };
    }

    // A row change stops the old pitch and plays the new one.
    if (pressedNote.valid && pressedNote.key.row != pressedRowBefore)
    {
        noteFeedBackOff (&pressedBefore);
        noteFeedBack (pressed());
    }
    // Back at the anchor's own cell the gesture counts as no change; a copy that could not return
    // stays marked as modified.
    if (pressedNote.valid && pressedNote.key.begin == anchor.begin && pressedNote.key.row == anchor.row)
        modified = false;
    hoverRow = targetRow;
    hoverStep = targetStep;
}

void VKRiffMapV2::lassoDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The rectangle is clamped to the component, so the drawn lasso never leaves the grid.
    const int x0 = juce::jmax (0, juce::jmin (mouseDownPoint.x, p.x)), y0 = juce::jmax (0, juce::jmin (mouseDownPoint.y, p.y));
    const int x1 = juce::jmin (getWidth() - 1, juce::jmax (mouseDownPoint.x, p.x));
    const int y1 = juce::jmin (getHeight() - 1, juce::jmax (mouseDownPoint.y, p.y));
    lasso = { x0, y0, juce::jmax (0, x1 - x0), juce::jmax (0, y1 - y0) };

    const int steps = getStepCount();
    // Start and current cells in step and row; the current step may equal the step count, the cell
    // just past the riff.
    const juce::Point<int> start (juce::jmax (0, mouseDownPoint.x) / stepWidth, rowFromY (mouseDownPoint.y));
    const juce::Point<int> current (juce::jmin (juce::jmax (0, p.x) / stepWidth, steps), rowFromY (p.y));
    // Selection is recomputed only when the pointer enters another cell.
    if (current == lassoCell)
        return;
    lassoCell = current;

    std::vector<int> rows;
    const bool startFx = start.y == VKRiff::fxRow, currentFx = current.y == VKRiff::fxRow;
    // Between two string rows, every string row between them is taken.
    if (! startFx && ! currentFx)
        for (int r = juce::jmin (start.y, current.y); r <= juce::jmax (start.y, current.y); ++r)
            rows.push_back (r);
    else if (startFx && currentFx)
        rows.push_back (VKRiff::fxRow);
    else
    {
        // A lasso from a string row to the FX row takes row 0 up to that string row, which are the
        // strings between it and the FX row on screen, plus the FX row; strum notes are not
        // reached.
        for (int r = 0; r <= (startFx ? current.y : start.y); ++r)
            rows.push_back (r);
        rows.push_back (VKRiff::fxRow);
    }

    // Each pass starts from the base and toggles the notes in the rectangle, so with Command a
    // lasso inverts notes against the selection it started from.
    selection = lassoBase;
    const int from = juce::jmin (start.x, current.x), to = juce::jmax (start.x, current.x);
    for (int r : rows)
        for (int s = from; s <= to && s < steps;)
        {
            if (auto* n = noteAt (s, r))
            {
                const NoteKey k { n->begin, n->row };
                if (selection.count (k) > 0)
                    selection.erase (k);
                else
                    selection.insert (k);
                // Skips to the note's end so a long note is toggled only once per row.
                s = n->end + 1;
            }
            else
                ++s;
        }
    // Listeners hear of each new lasso selection as it changes.
    sendChangeMessage();
}

void VKRiffMapV2::mouseUp (const juce::MouseEvent& e)
{
    if (! editable)
        return;

    if (pressedNote.valid)
    {
        if (feedbackOn())
        {
            // FX feedback is a MIDI note and gets its own note-off; anything else stops every
            // sounding note.
            if (auto* p = pressed(); p != nullptr && p->kind == VKRiffNote::fxNote)
                pushMidi (0x80, riffer.getFxNote (p->articulation), p->velocity);
            else
                noteFeedBackOff (nullptr);
        }
        // The drag's copies and the pressed note belong to this gesture only.
        dragOriginals.clear();
        pressedNote = {};
        pressedNoteOriginal.reset();
    }
    else
    {
        lasso = {};
        // Command held keeps the base, so the next Command lasso adds to this selection.
        if (! e.mods.isCommandDown())
            lassoBase.clear();
    }

    // Playback will start from the first selected note.
    if (auto* f = firstSelected())
        riffer.startStep.store (f->begin, std::memory_order_relaxed);
    updatePopupMenu();
    // A gesture records at most one change: riffModified is called once and the flag cleared.
    if (modified)
    {
        modified = false;
        riffer.riffModified();
        sendChangeMessage();
    }
    // Refreshes hover and tool now the press has ended.
    mouseMove (e);
}

//==============================================================================
void VKRiffMapV2::setAttribute (VKRiffNote::AttributeEnum attribute, int value, bool absolute)
{
    // A locked map or an empty selection changes nothing.
    auto notes = selectedNotes();
    if (! editable || notes.empty())
        return;

    // Relative attributes move each selected note by the change the value makes on the first note,
    // so frets 3 and 5 set to 7 become 7 and 9; the other attributes are set to the value
    // directly.
    const auto& f = *notes.front();
    int delta = 0;
    switch (attribute)
    {
        case VKRiffNote::attrFret: delta = value - f.fret; break;
        case VKRiffNote::attrVelocity: delta = value - f.velocity; break;
        case VKRiffNote::attrOffVelocity: delta = value - f.offVelocity; break;
        case VKRiffNote::attrVibrato: delta = value - f.vibrato; break;
        case VKRiffNote::attrDuration: delta = value - f.duration; break;
        case VKRiffNote::attrStrumTime: delta = value - f.strumTime; break;
        case VKRiffNote::attrChordRoot: delta = value - f.chordRoot; break;
        default: break;
    }

    for (auto* n : notes)
    {
        switch (attribute)
        {
            case VKRiffNote::attrFret:
                // Frets are clamped to 0 to 24 and remembered for the next note drawn on the
                // string.
                n->fret = juce::jlimit (0, 24, n->fret + delta);
                if (n->row >= 0 && n->row < VKRiff::numStrings)
                    lastFret[(size_t) n->row] = n->fret;
                break;
            // Velocity alone may be set absolutely, in which case every selected note takes the
            // value as given.
            case VKRiffNote::attrVelocity: n->velocity = absolute ? value : juce::jlimit (0, 127, n->velocity + delta); break;
            case VKRiffNote::attrOffVelocity: n->offVelocity = juce::jlimit (0, 127, n->offVelocity + delta); break;
            // An FX note's articulation is clamped to 0 to 10; a string note's to the articulation
            // name table.
            case VKRiffNote::attrArticulation:
                // String notes keep to the articulations the page offers; FX notes to the FX kinds.
                n->articulation = n->kind == VKRiffNote::fxNote ? juce::jlimit (0, 10, value)
                                                                : juce::jlimit (0, KRTRiffer::articulationNames_.size() - 1, value);
                break;
            case VKRiffNote::attrLegato:
                // Listeners are told before the change, so the notice reaches them before the
                // legato value is set.
                sendChangeMessage();
                n->legato = value;
                break;
            case VKRiffNote::attrExpressionPosition: n->expressionPosition = juce::jlimit (1, 99, value); break;
            case VKRiffNote::attrVibrato:
            {
                // A repaint is needed when vibrato turns on or off, since the mark appears or
                // disappears.
                const int before = n->vibrato;
                n->vibrato = juce::jlimit (0, 100, n->vibrato + delta);
                if (before == 0 || n->vibrato < 1)
                    repaint();
                break;
            }
            case VKRiffNote::attrVibratoType: n->vibratoType = value; break;
            case VKRiffNote::attrBendType: n->setBendType (value); break;
            case VKRiffNote::attrDuration: n->duration = juce::jlimit (1, 100, n->duration + delta); break;
            // A value of 0 means a down strum, anything else up.
            case VKRiffNote::attrStrumDirection: n->strumDown = value == 0; break;
            case VKRiffNote::attrStrumTime: n->strumTime = juce::jlimit (1, 1000, n->strumTime + delta); break;
            case VKRiffNote::attrChordRoot:
                n->chordRoot = juce::jlimit (0, 11, n->chordRoot + delta);
                // A chord position of 3 is reset to 0 when the root or type changes.
                if (n->chordPosition == 3)
                    n->chordPosition = 0;
                break;
            case VKRiffNote::attrChordType:
                n->chordType = value;
                if (n->chordPosition == 3)
                    n->chordPosition = 0;
                break;
            case VKRiffNote::attrChordPosition: n->chordPosition = value; break;
            default: break;
        }

        // A strum passes its velocity, articulation or legato to the string notes that start at
        // its step.
        if (n->kind == VKRiffNote::chordNote
            && (attribute == VKRiffNote::attrVelocity || attribute == VKRiffNote::attrArticulation || attribute == VKRiffNote::attrLegato))
            for (int r = 0; r < VKRiff::numStrings; ++r)
                if (auto* s = noteAt (n->begin, r); s != nullptr && s->begin == n->begin)
                {
                    if (attribute == VKRiffNote::attrVelocity)
                        s->velocity = n->velocity;
                    else if (attribute == VKRiffNote::attrArticulation)
                        s->articulation = juce::jlimit (0, KRTRiffer::articulationNames_.size() - 1, n->articulation);
                    else
                        s->legato = n->legato;
                }
    }
}

void VKRiffMapV2::enlargeSelectedNotesWithChordNotes()
{
    // The strum begins are gathered first so the selection is not changed while it is being read.
    std::vector<int> strumBegins;
    for (const auto& k : selection)
        if (k.row == VKRiff::chordRow)
            strumBegins.push_back (k.begin);
    // Adds the string notes that start at each selected strum's step.
    for (int b : strumBegins)
        for (int r = 0; r < VKRiff::numStrings; ++r)
            if (auto* n = noteAt (b, r); n != nullptr && n->begin == b)
                selection.insert ({ b, r });
}

//==============================================================================
void VKRiffMapV2::deleteSelectedNotes (bool withoutSnapshot)
{
    // The keys are copied because clearSelection below empties the selection.
    const auto keys = selection;
    for (const auto& k : keys)
        riffer.removeNote (k.begin, k.row, false);
    // The hovered note may be among those removed.
    hoverNote = {};
    clearSelection();
    if (onNotesRemoved)
        onNotesRemoved();
    // moveDrag passes true, since its gesture is recorded once at mouseUp.
    if (! withoutSnapshot)
        riffer.riffModified();
}

void VKRiffMapV2::selectAll (int)
{
    // The old selection is dropped even when there is no riff to select from.
    selection.clear();
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr)
        return;
    // Every string list, the FX row and the strum list; notes of empty lists add nothing.
    for (int list : { 0, 1, 2, 3, 4, 5, 6, 7, 8, VKRiff::fxRow, VKRiff::chordList })
        for (const auto& n : riff->rows[(size_t) list])
            selection.insert ({ n.begin, n.row });
}

void VKRiffMapV2::pasteAt (int target, bool duplicate)
{
    juce::ignoreUnused (duplicate);
    const int steps = getStepCount();
    // Callers pass only a non-empty clipboard, which this dereference needs; the earliest
    // clipboard note anchors the paste.
    const auto anchor = *std::min_element (clipboard.begin(), clipboard.end(),
                                           [] (const VKRiffNote& a, const VKRiffNote& b) { return a.begin < b.begin; });
    // Pasting onto the anchor's own occupied cell does nothing.
    if (target == anchor.begin && noteAt (target, anchor.row) != nullptr)
        return;
    // Every note moves by the same step offset: an anchor at 2 pasted at 10 moves each note 8
    // steps on.
    const int offset = target - anchor.begin;
    // The whole clip must fit in the riff or nothing is pasted and the alert sounds.
    for (const auto& q : clipboard)
        if (q.begin + offset < 0 || q.begin + offset >= steps)
        {
            alert();
            repaint();
            return;
        }

    for (const auto& q : clipboard)
    {
        const int l = q.begin + offset;
        VKRiffNote* placed = nullptr;
        // A pasted note landing inside an existing note cuts that note before it, or replaces it
        // when both start at the same step; e.g. a note from 0 to 7 with a 2-step note pasted at 4
        // becomes 0 to 3 and the pasted note 4 to 5.
        if (auto* m = noteAt (l, q.row))
        {
            const int previousEnd = m->end;
            if (m->begin < l)
            {
                m->end = l - 1;
                placed = riffer.addNote (l, q.row, 0, 0, false);
            }
            else
                placed = m;
            if (placed != nullptr)
            {
                *placed = q;
                placed->begin = l;
                // The pasted note never runs past the end the replaced note had.
                placed->end = juce::jmin (previousEnd, l + (q.end - q.begin));
            }
        }
        else if ((placed = riffer.addNote (l, q.row, 0, 0, false)) != nullptr)
        {
            *placed = q;
            placed->begin = placed->end = l;
            // On an empty cell the pasted note grows toward its full length while the following
            // cells are free.
            while (placed->end < l + (q.end - q.begin) && placed->end + 1 < steps && noteAt (placed->end + 1, q.row) == nullptr)
                ++placed->end;
        }
        // Each pasted note joins the selection.
        if (placed != nullptr)
            selection.insert ({ placed->begin, placed->row });
    }
    // The paste is recorded as one change.
    riffer.riffModified();
    repaint();
    sendChangeMessage();
}

void VKRiffMapV2::applyLegato()
{
    const int steps = getStepCount(), perMeasure = getStepsPerMeasure();
    // Each selected note grows to the step before the next note of its row, e.g. up to 39 for a
    // note at 40.
    for (auto* n : selectedNotes())
        for (int s = n->end + 1; s < steps; ++s)
        {
            if (auto* other = noteAt (s, n->row); other != nullptr && other != n)
            {
                n->end = s - 1;
                break;
            }
            // With no following note, the end stops at the last measure end less than a measure
            // after the begin: with 16 steps per measure a note from 2 to 3 ends at 15.
            if ((s + 1) % perMeasure == 0 && s - n->begin < perMeasure)
                n->end = s;
        }
    riffer.riffModified();
}

void VKRiffMapV2::applyRestrict()
{
    for (auto* n : selectedNotes())
    {
        // Only string notes longer than one step can be cut.
        if (n->kind != VKRiffNote::stringNote || n->getLengthInSteps() <= 1)
            continue;
        // A note ends before the first later step where any string begins a note: a note from 0 to
        // 7 with a note starting at 4 on another string becomes 0 to 3.
        for (int s = n->begin + 1; s <= n->end; ++s)
        {
            bool begins = false;
            for (int r = 0; r < VKRiff::numStrings && ! begins; ++r)
                if (auto* other = noteAt (s, r))
                    begins = other->begin == s;
            if (begins)
            {
                n->end = s - 1;
                break;
            }
        }
    }
    riffer.riffModified();
}

void VKRiffMapV2::editOperation (int op)
{
    if (! editable)
        return;

    switch (op)
    {
        case Undo:
        case Redo:
            // A failed undo or redo only sounds the alert; the riff stays as it is.
            if (! (op == Undo ? riffer.undo() : riffer.redo()))
            {
                alert();
                break;
            }
            // The entry may hold another grid (a time signature or quantize change).
            riffer.setupGridFromRiff();
            // The onRiffReplaced hook replaces the map's own reset, so the owner can do more than
            // riffReplaced.
            if (onRiffReplaced)
                onRiffReplaced();
            else
                riffReplaced();
            break;
        case Cut:
        case Copy:
        case Duplicate:
        {
            // Strums bring their string notes, so a copied chord keeps its strings.
            enlargeSelectedNotesWithChordNotes();
            clipboard.clear();
            // The clipboard holds copies of the notes, so later edits of the riff do not change
            // it.
            for (auto* n : selectedNotes())
                clipboard.push_back (*n);
            if (op == Cut)
                deleteSelectedNotes (false);
            // Cut and Copy end here; Duplicate goes on to paste.
            if (op != Duplicate)
                break;
            if (clipboard.empty())
                return;
            // Duplicate pastes just after the clip: a clip ending at step 7 is pasted with its
            // earliest note at step 8.
            int lastEnd = 0;
            for (const auto& q : clipboard)
                lastEnd = juce::jmax (lastEnd, q.end);
            clearSelection();
            pasteAt (lastEnd + 1, true);
            // pasteAt repaints and broadcasts itself.
            return;
        }
        case Paste:
            if (clipboard.empty())
                return;
            clearSelection();
            // Paste needs a hover cell, which gives the target step.
            if (hoverStep < 0)
            {
                // No cell under the pointer: nowhere to paste.
                alert();
                break;
            }
            pasteAt (hoverStep, false);
            return;
        case Delete: deleteSelectedNotes (false); break;
        case ClearAll:
            if (auto* riff = riffer.getEditedRiff())
            {
                // The selection is cleared only when clear reports a change, but the change is
                // recorded either way.
                if (riff->clear())
                    clearSelection();
                riffer.riffModified();
            }
            break;
        case NewRiff:
            if (auto* riff = riffer.getEditedRiff())
            {
                // A new riff is one empty measure, gets its default name and drops all edit state
                // before the riffer sets it up again.
                riff->clear();
                riff->measures = 1;
                riff->name = "Untitled Riff";
                riffReplaced();
                // The current time signature is applied again so the grid follows the one-measure
                // riff.
                riffer.setTimeSignature (riffer.getTimeSignature());
                riffer.riffInital (true);
            }
            break;
        case SelectAll: selectAll (0); sendChangeMessage(); break;
        case Legato: applyLegato(); break;
        case Restrict: applyRestrict(); break;
        // Unknown ids, such as a dismissed menu's, do nothing and skip the repaint.
        default: return;
    }
    repaint();
}

void VKRiffMapV2::updatePopupMenu()
{
    // Rebuilt each time so enabled items follow the selection and clipboard, and the tool tick the
    // current tool.
    contextMenu = std::make_unique<juce::PopupMenu>();
    contextMenu->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    const bool any = ! selection.empty();
    const auto item = [this] (int id, const juce::String& text, bool enabled) {
        juce::PopupMenu::Item it (text);
        it.itemID = id;
        it.isEnabled = enabled;
        // An edit item's picture is the upper frame of its two-frame strip.
        if (editIcons[(size_t) id].isValid())
            it.image = std::make_unique<juce::DrawableImage> (VKRiffMapV2Detail::upperFrame (editIcons[(size_t) id]));
        contextMenu->addItem (std::move (it));
    };
    item (Undo, juce::String ("Undo ") + cmdName + "Z)", true);
    item (Redo, juce::String ("Redo ") + cmdName + "Shift + Z)", true);
    contextMenu->addSeparator();
    item (Cut, juce::String ("Cut ") + cmdName + "X)", any);
    item (Copy, juce::String ("Copy ") + cmdName + "C)", any);
    item (Duplicate, juce::String ("Duplicate ") + cmdName + "D)", any);
    // Paste is offered only with something on the clipboard.
    item (Paste, juce::String ("Paste ") + cmdName + "V)", ! clipboard.empty());
    item (Delete, juce::String ("Delete (") + deleteName, any);
    item (ClearAll, juce::String ("Clear All ") + cmdName + deleteName, true);
    contextMenu->addSeparator();
    // The Select All item names the row kind under the pointer: FX, notes, or nothing off the
    // grid.
    const juce::String rowWord = hoverRow < 0 ? " " : (hoverRow == VKRiff::fxRow ? "FX " : "Notes ");
    item (SelectAll, "Select All " + rowWord + cmdName + "A)", true);

    // A copy taken before the tool items, so editMenu holds the edit operations only.
    editMenu = *contextMenu;

    contextMenu->addSeparator();
    // The tools in the order of their number keys, 1 to 6.
    for (int tool : { Select, Move, Split, Glue, Erase, Draw })
    {
        juce::PopupMenu::Item it (editToolItems_[tool]);
        // Tool ids are 100 plus the tool, which mouseDown decodes with the remainder of 100.
        it.itemID = 100 + tool;
        // The tick shows the effective tool, which modifiers can make differ from the chosen one.
        it.isTicked = currentTool == tool;
        // The whole strip: the menu shows its lower frame for the tool in use.
        if (toolIcons[(size_t) tool].isValid())
            it.image = std::make_unique<juce::DrawableImage> (toolIcons[(size_t) tool]);
        contextMenu->addItem (std::move (it));
    }
}

bool VKRiffMapV2::keyPressed (const juce::KeyPress& key)
{
    // Keys are matched both by the typed character and by key code, so a command letter works
    // whatever the shift state.
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto ch = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    const bool isDelete = code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey;
    // Matches the upper-case character, its key code, or the lower-case code 32 above it.
    const auto letter = [&] (char c) { return ch == (juce::juce_wchar) c || code == (int) c || code == (int) (c + 32); };

    if (mods.isCommandDown())
    {
        // Command+A selects everything only in an editable map, but the listeners are told in
        // either case.
        if (letter ('A'))
        {
            if (editable)
            {
                selectAll (0);
                repaint();
            }
            sendChangeMessage();
            return false;
        }
        if (letter ('C')) { editOperation (Copy); return false; }
        if (letter ('D')) { editOperation (Duplicate); return false; }
        if (letter ('V')) { editOperation (Paste); return false; }
        if (letter ('X')) { editOperation (Cut); return false; }
        if (letter ('Z'))
        {
            editOperation (mods.isShiftDown() ? Redo : Undo);
            sendChangeMessage();
            return false;
        }
        // Command with Backspace or Delete clears the whole riff.
        if (isDelete)
        {
            editOperation (ClearAll);
            return false;
        }
    }
    else if (isDelete && ! selection.empty() && editable)
    {
        deleteSelectedNotes (false);
        repaint();
        return false;
    }

    // Digits 1 to 6, on the main keys or the keypad, pick the tools in this order.
    static const int digitTools[] = { Select, Move, Split, Glue, Erase, Draw };
    for (int d = 1; d <= 6; ++d)
        if (code == '0' + d || code == juce::KeyPress::numberPad0 + d)
            selectedTool = digitTools[d - 1];
    // Every key refreshes the effective tool; the key is never reported as used, so it reaches
    // other handlers too.
    checkEditToolState();
    return false;
}

//==============================================================================
bool VKRiffMapV2::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Files are accepted only while stopped, and only when the first file's name contains ".mid"
    // in any letter case.
    return ! isPlaying() && ! files.isEmpty() && files[0].containsIgnoreCase (".mid");
}

void VKRiffMapV2::fileDragMove (const juce::StringArray&, int x, int y)
{
    const int steps = getStepCount();
    // The measure under the pointer inside the riff, -1 elsewhere.
    const int measure = x >= 0 && x < stepWidth * steps ? x / (stepWidth * getStepsPerMeasure()) : -1;
    // Only drops at or below y 43, under the header, have a target.
    const int target = y < 43 ? -1 : 0;
    // Repaints only when the highlighted measure or target changes.
    if (measure != dropMeasure || target != dropTarget)
    {
        dropMeasure = measure;
        dropTarget = target;
        repaint();
    }
}

void VKRiffMapV2::fileDragExit (const juce::StringArray&)
{
    // Leaving removes the highlight, which paint draws only for a measure of 0 or more.
    dropMeasure = -1;
    repaint();
}

void VKRiffMapV2::filesDropped (const juce::StringArray& files, int, int)
{
    // The same conditions are checked again at the drop; a refused drop just removes the
    // highlight.
    if (isPlaying() || dropMeasure < 0 || dropTarget < 0 || files.isEmpty() || ! files[0].containsIgnoreCase (".mid"))
    {
        dropMeasure = dropTarget = -1;
        repaint();
        return;
    }
    const int measure = dropMeasure;
    dropMeasure = dropTarget = -1;
    // The confirmReplace hook, when set, may cancel the drop before the riff is changed.
    if (confirmReplace && ! confirmReplace())
    {
        repaint();
        return;
    }
    // The first file is converted into the riff at the dropped measure using the current hand
    // position.
    riffer.convertMidiToRiff (files[0], measure, false, parameters.handPosition.load(), false);
    riffer.riffInital (true);
    riffer.setupGridFromRiff();
    // The grid is set up from the converted riff before the map drops its old keys.
    if (onRiffReplaced)
        onRiffReplaced();
    else
        riffReplaced();
}

//==============================================================================
void VKRiffMapV2::pushMidi (uint8_t status, int key, int velocity)
{
    // Keys outside 0 to 127, such as a negative lookup result, send nothing, and nothing is sent
    // without a controller.
    if (controller == nullptr || key < 0 || key > 127)
        return;
    VKMidiEvent event;
    event.byteCount = 3;
    event.status = status;
    event.channel = 0;
    event.data1 = (uint8_t) key;
    // Channel 0, three bytes; 0x90 is note-on and 0x80 note-off in MIDI, and the velocity is
    // clamped to 0 to 127.
    event.data2 = (uint8_t) juce::jlimit (0, 127, velocity);
    controller->addMidiEvent (event);
}

void VKRiffMapV2::pushCtrl (int kind, int velocity, int string, int fret)
{
    if (controller == nullptr)
        return;
    // A control message carrying velocity, string and fret to the controller's audio messages.
    VKCtrlMsg msg;
    msg.type = kind;
    msg.ext.velocity = velocity;
    msg.ext.string = string;
    msg.ext.fret = fret;
    controller->addAudioMessage (msg);
}

void VKRiffMapV2::noteFeedBack (const VKRiffNote* note)
{
    if (note == nullptr || ! feedbackOn())
        return;
    // An FX note is released and struck again, so a note still held restarts.
    if (note->kind == VKRiffNote::fxNote)
    {
        const int p = riffer.getFxNote (note->articulation);
        pushMidi (0x80, p, note->velocity);
        pushMidi (0x90, p, note->velocity);
        return;
    }
    // Asked as a later note: as the first note of a step the instrument may let voices go, which
    // only the audio thread may do.
    const int k = riffer.getArticulationKeyswitch (note->articulation, false, false);
    // The keyswitch for the note's articulation is pressed and released before the note itself is
    // played.
    pushMidi (0x90, k, 80);
    pushMidi (0x80, k, 80);
    // A string note plays its own string and fret; a strum is handed to the owner's callback with
    // the first selected note.
    if (note->kind == VKRiffNote::stringNote)
        pushCtrl (VKCtrlMsgType::NoteOn, note->velocity, note->row, note->fret);
    else if (onStrumClicked)
        onStrumClicked (firstSelected());
}

void VKRiffMapV2::noteFeedBackOff (const VKRiffNote* note)
{
    // A null note stops every sounding note, which mouseUp relies on.
    if (note != nullptr)
        pushCtrl (VKCtrlMsgType::NoteOff, note->offVelocity, note->row, note->fret);
    else
        pushCtrl (VKCtrlMsgType::StopAll, -1, -1, -1);
}
