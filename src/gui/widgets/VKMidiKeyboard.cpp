/*
 * Draws a horizontal MIDI keyboard entirely from skin pictures and wraps it in a viewport that
 * scrolls between C and F stops. VKMidiKeyboard picks a colour set for each note from the key
 * range table and the keyboard mode, and a picture shape for each pitch class. It places keys with
 * per-skin geometry instead of the framework's layout. skinChanged must run on every skin change:
 * it reloads the pictures, derives the black-key proportions and resizes the keyboard. Pressed
 * keys are followed by polling the keyboard state in followKeys rather than through the
 * framework's timer. VKMidiKeyboardComponent snaps scroll positions, labels octaves and draws its
 * own scrollbar.
 */
#include "gui/widgets/VKMidiKeyboard.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include <BinaryDataCommon.h>

#include <algorithm>
#include <cstdlib>

const char* const KeyboardSkinNames[3] = { "Control Keys", "Seaboard Keys", "Dark Keys" };
const int keyboardSkinIndex_[3] = { 1, 2, 3 };

// Start x of each pitch class within a 140-pixel octave for skins 1 and 2. White keys fall every
// 20 pixels (C at 0 through B at 120), with black keys between them.
const int VKMidiKeyboard::keyPosControlKeys_[12] = { 0, 11, 20, 35, 40, 60, 71, 80, 93, 100, 115, 120 };
// The offsets for skin 3: white keys sit at the same positions, and each black key is one pixel
// further right.
const int VKMidiKeyboard::keyPosBlackKeys_[12] = { 0, 12, 20, 36, 40, 60, 72, 80, 94, 100, 116, 120 };
// For each pitch class, the white shape to draw, or -1 for a black key. C and F share shape 0; E
// and B share shape 2.
const int VKMidiKeyboard::whiteKeyType_[12] = { 0, -1, 1, -1, 2, 0, -1, 4, -1, 5, -1, 2 };

namespace
{
constexpr int octaveSpan = 140;

// Per skin 1..3 and colour set 0..5: the first white picture (six shapes follow it in skins 1
// and 3, one picture in skin 2) and the black picture.
struct SkinPictures
{
    int firstWhite;
    int black;
};
constexpr SkinPictures skinPictures[3][6] = {
    { { 280, 279 }, { 301, 300 }, { 308, 307 }, { 287, 286 }, { 294, 293 }, { 273, 272 } },
    { { 317, 316 }, { 323, 322 }, { 325, 324 }, { 319, 318 }, { 321, 320 }, { 315, 314 } },
    { { 334, 333 }, { 355, 354 }, { 362, 361 }, { 341, 340 }, { 348, 347 }, { 327, 326 } },
};

// Looks a picture up by its number among the common binary resources. A missing resource gives an
// invalid image, which drawNote then skips.
juce::Image commonPicture (int number)
{
    int size = 0;
    const auto name = "temp_binary_data_" + juce::String (number);
    const char* data = BinaryDataCommon::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

bool isBlack (int note)
{
    // These are the pitch classes of C#, D#, F#, G# and A#.
    const int p = note % 12;
    return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}
} // namespace

VKMidiKeyboard::VKMidiKeyboard (juce::MidiKeyboardState& state, const juce::String* tooltips,
                                const std::atomic<int>* capoLogic, const int* skin, const KeyRangeTable* ranges)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard), keyTooltips (tooltips),
      capoLogicMode (capoLogic), skinSource (skin), keyRanges (ranges), keyState (state)
{
    // The framework's keyboard looks at the state twenty times a second for as long as it exists,
    // through a timer it keeps to itself (a private base, reached by the cast); the keys follow the
    // state through our resting timer instead.
    ((juce::Timer*) this)->stopTimer();
    keysTimer.start();

    setKeyWidth (20.0f);
    setScrollButtonsVisible (false);
    setAvailableRange (firstDrawnNote, highestNote);

    // The pictures are the whole look: the framework adds nothing of its own.
    setColour (textLabelColourId, juce::Colour (0xff000000));
    for (auto id : { (int) whiteNoteColourId, (int) blackNoteColourId, (int) keySeparatorLineColourId,
                     (int) mouseOverKeyOverlayColourId, (int) keyDownOverlayColourId, (int) shadowColourId,
                     (int) upDownButtonBackgroundColourId, (int) upDownButtonArrowColourId })
        setColour (id, juce::Colours::transparentBlack);

    skinChanged();
}

VKMidiKeyboard::~VKMidiKeyboard() = default;

int VKMidiKeyboard::getSkin() const
{
    // With no skin source, or a number outside 1..3, skin 3 is used; for example, a stored 0 draws
    // skin 3.
    const int skin = skinSource != nullptr ? *skinSource : 3;
    return skin >= 1 && skin <= 3 ? skin : 3;
}

bool VKMidiKeyboard::isKeyType (KEY_TYPE type, int note) const
{
    // A missing table, or a type beyond its rows, matches nothing.
    if (keyRanges == nullptr || (size_t) type >= keyRanges->size())
        return false;
    // A capo range reaches 14 notes above its first note in capo logic mode 0, and 20 otherwise;
    // for example, first note 36 in mode 0 matches 36..50.
    const int capoReach = capoLogicMode != nullptr && capoLogicMode->load (std::memory_order_relaxed) == 0 ? 14 : 20;
    for (const auto& range : (*keyRanges)[(size_t) type])
    {
        if (range.empty())
            continue;
        const int low = *range.begin();
        // Because this is checked before the size tests, only a capo range's first note matters.
        if (type == KEY_CAPO && note >= low && note <= low + capoReach)
            return true;
        // Other ranges are either one note or an inclusive low..high pair; any other size matches
        // nothing.
        if (range.size() == 1 && note == low)
            return true;
        if (range.size() == 2 && note >= low && note <= *range.rbegin())
            return true;
    }
    return false;
}

int VKMidiKeyboard::noteColour (int note) const
{
    // The order sets priority: FX beats control, control beats play, and play beats capo. Set 5 is
    // the plain picture.
    if (isKeyType (KEY_FX, note))
        return 3;
    if (isKeyType (KEY_CONTROL, note))
        return 0;
    // Mode 0 colours the play ranges, mode 1 the harmonic play ranges and mode 2 the capo ranges.
    if ((keyboardMode == 0 && isKeyType (KEY_PLAY, note)) || (keyboardMode == 1 && isKeyType (KEY_PLAY_HARMONIC, note)))
        return 1;
    if (keyboardMode == 2 && isKeyType (KEY_CAPO, note))
        return 2;
    return 5;
}

void VKMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour, juce::Colour)
{
    // Both draw hooks ignore the framework's colours and hover flag, so the pictures alone decide
    // the look.
    drawNote (note, g, area, isDown, true);
}

void VKMidiKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour)
{
    drawNote (note, g, area, isDown, false);
}

void VKMidiKeyboard::drawNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isWhite)
{
    const int c = noteColour (note);
    const int skin = getSkin();
    const int pitchClass = note % 12;

    // Geometry always from colour set 0, so the one-frame plain pictures sit where the others do.
    const juce::Image reference = isWhite ? (whiteKeyImages[0].isEmpty() ? juce::Image() : whiteKeyImages[0][0])
                                          : blackKeyImages[0];
    if (! reference.isValid())
        return;
    // Each picture stacks two frames, up above down, so one frame is half its height; a 200-row
    // picture gives 100-row frames.
    const int w = reference.getWidth(), h = reference.getHeight() / 2;

    juce::Image picture;
    if (isWhite)
    {
        // Skin 2 loads only one white shape, so every white key uses shape 0.
        const int shape = skin == 2 ? 0 : whiteKeyType_[pitchClass];
        // A missing set or shape skips the key instead of indexing out of range.
        if (c < whiteKeyImages.size() && shape >= 0 && shape < whiteKeyImages[c].size())
            picture = whiteKeyImages[c][shape];
    }
    else if (c < blackKeyImages.size())
    {
        picture = blackKeyImages[c];
    }
    if (! picture.isValid())
        return;

    float x = area.getX(), y = area.getY();
    // Skins 1 and 2 centre the picture in the key's area; skin 3 places it at the left edge, to
    // match its fixed widths.
    if (skin != 3)
        x += (area.getWidth() - (float) w) * 0.5f;
    // Seaboard white keys are drawn two pixels lower.
    if (skin == 2 && isWhite)
        y += 2.0f;
    // A pressed key shows the lower frame, except plain keys (set 5), which never look pressed.
    const int sy = isDown && c != 5 ? h : 0;
    g.drawImage (picture, (int) x, (int) y, w, h, 0, sy, w, h);
}

bool VKMidiKeyboard::mouseDownOnKey (int note, const juce::MouseEvent&)
{
    keysTimer.start();
    // Restarts the key timer so a press shows promptly. Notes below lowestNote are drawn, but
    // returning false stops the framework from playing them.
    return note >= lowestNote;
}

bool VKMidiKeyboard::mouseDraggedToKey (int note, const juce::MouseEvent&)
{
    keysTimer.start();
    return note >= lowestNote;
}

void VKMidiKeyboard::mouseUpOnKey (int, const juce::MouseEvent&)
{
    keysTimer.start();
}

bool VKMidiKeyboard::followKeys()
{
    bool changed = false;
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        // The mask 0xffff asks about all sixteen MIDI channels.
        const bool down = keyState.isNoteOnForChannels (0xffff, note);
        if (keysDrawnDown[(size_t) note] != down)
        {
            keysDrawnDown.set ((size_t) note, down);
            repaint (getRectangleForKey (note).getSmallestIntegerContainer());
            changed = true;
        }
    }
    return changed;
}

juce::String VKMidiKeyboard::getWhiteNoteText (int note)
{
    // Only C keys carry a label, showing octave note/12 - 2, so note 24 reads 0 and note 60 reads
    // 3.
    return note % 12 == 0 ? juce::String (note / 12 - 2) : juce::String();
}

juce::Range<float> VKMidiKeyboard::getKeyPosition (int note, float keyWidth) const
{
    const int octave = note / 12, p = note % 12;
    const bool black = isBlack (note);
    const int skin = getSkin();
    float start, width;
    if (skin == 3)
    {
        // Skin 3 ignores keyWidth and the proportions: black keys are 10 pixels wide and white
        // keys 20.
        start = (float) (octave * octaveSpan + keyPosBlackKeys_[p]);
        width = black ? 10.0f : 20.0f;
    }
    else if (skin == 2 && black)
    {
        const int blackWidth = blackKeyImages[0].isValid() ? blackKeyImages[0].getWidth() : 0;
        // A seaboard black key straddles the edge of the white key below it. Its start is that
        // key's start plus keyWidth, minus half the black picture width rounded up, then
        // truncated. For note 61 (octave at 700, keyWidth 20, picture 13 wide) that is 700 + 20 -
        // 7 = 713. The key below a black key is always white, so the recursion stops after one
        // step.
        start = (float) (int) (getKeyPosition (note - 1, keyWidth).getStart() + keyWidth - (float) ((blackWidth + 1) / 2));
        width = keyWidth * getBlackNoteWidthProportion();
    }
    else
    {
        start = (float) (octave * octaveSpan + keyPosControlKeys_[p]);
        width = black ? keyWidth * getBlackNoteWidthProportion() : keyWidth;
    }
    return { start, juce::jmax (start + width, start) };
}

void VKMidiKeyboard::skinChanged()
{
    // Six empty slots are added first, so set indices 0..5 exist even when pictures are missing.
    whiteKeyImages.clear();
    blackKeyImages.clear();
    for (int set = 0; set < 6; ++set)
    {
        whiteKeyImages.add ({});
        blackKeyImages.add ({});
    }

    const int skin = getSkin();
    for (int set = 0; set < 6; ++set)
    {
        const auto& pictures = skinPictures[skin - 1][set];
        const int shapes = skin == 2 ? 1 : 6;
        for (int shape = 0; shape < shapes; ++shape)
            whiteKeyImages.getReference (set).add (commonPicture (pictures.firstWhite + shape));
        blackKeyImages.set (set, commonPicture (pictures.black));
    }

    const auto white = whiteKeyImages[0].isEmpty() ? juce::Image() : whiteKeyImages[0][0];
    const auto black = blackKeyImages[0];
    // Both pictures hold two frames, so the ratio of their heights equals the ratio of their
    // frames; 0.7 is used when either picture is missing.
    const float lengthRatio = white.isValid() && black.isValid() ? (float) black.getHeight() / (float) white.getHeight() : 0.7f;
    float widthRatio = skin == 1 ? 0.65f : 0.5555556f;
    // The seaboard's black-key width ratio comes from the picture widths.
    if (skin == 2)
        widthRatio = white.isValid() && black.isValid() ? (float) black.getWidth() / (float) white.getWidth() : 1.0f;
    setBlackNoteLengthProportion (lengthRatio);
    setBlackNoteWidthProportion (widthRatio);

    const float keyWidth = getKeyWidth();
    const int width = (int) (getKeyPosition (highestNote, keyWidth).getEnd() - getKeyPosition (firstDrawnNote, keyWidth).getStart());
    setBounds (getX(), getY(), width, white.isValid() ? white.getHeight() / 2 : 0);
    repaint();
}

void VKMidiKeyboard::mouseMove (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseMove (e);
    hoverKey = -1;
    if (getLocalBounds().toFloat().contains (e.position))
    {
        const int note = getNoteAndVelocityAtPosition (e.position).note;
        // hoverKey indexes the tooltip array from lowestNote, so only 0..numKeys-1 is kept;
        // anything else leaves it at -1.
        if (note >= 0 && note - lowestNote >= 0 && note - lowestNote < numKeys)
            hoverKey = note - lowestNote;
    }
}

juce::String VKMidiKeyboard::getTooltip()
{
    if (hoverKey < 0 || hoverKey >= numKeys || keyTooltips == nullptr)
        return {};
    return keyTooltips[hoverKey];
}

//==============================================================================
VKMidiKeyboardComponent::VKMidiKeyboardComponent (VKMidiKeyboard* keyboardToShow)
    : juce::Viewport (juce::String()), keyboard (keyboardToShow)
{
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // Passing false means the viewport does not delete the keyboard; the keyboard member owns it.
    setViewedComponent (keyboard.get(), false);
    // Only the horizontal bar is shown; the last two flags still allow scrolling in both
    // directions without a bar.
    setScrollBarsShown (false, true, true, true);
    setScrollBarThickness (15);
    // Stops are 60 or 80 pixels apart (C to F, F to C): one step moves past half of either.
    setSingleStepSizes (80, 16);
    getHorizontalScrollBar().setLookAndFeel (&scrollBarLook);
}

VKMidiKeyboardComponent::~VKMidiKeyboardComponent()
{
    // The look-and-feels and the viewed component are unhooked before scrollBarLook and keyboard,
    // which they refer to, are destroyed.
    getHorizontalScrollBar().setLookAndFeel (nullptr);
    setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

std::vector<int> VKMidiKeyboardComponent::stopPositions() const
{
    std::vector<int> stops;
    // last is the largest view position: the keyboard width minus the visible width, never below
    // 0.
    const int last = juce::jmax (0, keyboard->getWidth() - getMaximumVisibleWidth());
    for (int note = keyboard->getRangeStart(); note <= keyboard->getRangeEnd(); ++note)
        if (note % 12 == 0 || note % 12 == 5)
        {
            // Stops are the starts of each C and F that the view can reach.
            const int x = juce::roundToInt (keyboard->getKeyStartPosition (note));
            if (x >= 0 && x <= last)
                stops.push_back (x);
        }
    if (stops.empty() || stops.back() != last)
        stops.push_back (last); // a width that is not whole octaves still reaches its end
    return stops;
}

int VKMidiKeyboardComponent::nearestStop (double position) const
{
    const auto stops = stopPositions();
    // stopPositions always holds at least last, so front() exists. Because the comparison is
    // strict, a tie goes to the earlier stop.
    int x = stops.front();
    for (int stop : stops)
        if (std::abs (stop - position) < std::abs (x - position))
            x = stop;
    return x;
}

void VKMidiKeyboardComponent::setSkin (int skin)
{
    keyboard->skinChanged();
    const bool seaboard = skin == 2;
    // The seaboard viewport sits three pixels lower and is three pixels shorter.
    setBounds (getX(), seaboard ? 156 : 153, getWidth(), seaboard ? 130 : 133);

    // The C of octave 0 at the left edge, or the stop nearest to it.
    setViewPosition (nearestStop (keyboard->getKeyStartPosition (24)), 0);
    repaint();
}

void VKMidiKeyboardComponent::resized()
{
    // The keyboard's width follows the viewport here; skinChanged, reached through setSkin, then
    // sets its real width and height.
    keyboard->setBounds (keyboard->getX(), keyboard->getY(), getWidth(), 0);
    setSkin (keyboard->getSkin());
}

void VKMidiKeyboardComponent::paint (juce::Graphics& g)
{
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (14.0f));
    g.setColour (juce::Colour (0xff787878));
    // The octaves of the notes that play: none under the keys that only fill out the first octave.
    const int lowest = VKMidiKeyboard::lowestNote, highest = keyboard->getRangeEnd();
    const int keyWidth = (int) keyboard->getKeyWidth();
    // Rounds lowestNote up to the next C (29 gives 36), so no label falls under the filler keys.
    for (int n = (lowest + 11) / 12 * 12; n <= highest; n += 12)
    {
        // Subtracting the view offset makes the labels scroll with the keys.
        const int x = (int) (keyboard->getKeyStartPosition (n) - (float) getViewPositionX());
        g.drawText (juce::String (n / 12 - 2), x, getHeight() - 32, keyWidth, 15, juce::Justification::centred, true);
    }
}

void VKMidiKeyboardComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar != &getHorizontalScrollBar())
    {
        // Only the horizontal bar snaps; any other bar is handled by the framework.
        juce::Viewport::scrollBarMoved (bar, newRangeStart);
        return;
    }
    // The nearest stop. A wheel or key step is as long as the widest gap between stops, so it
    // always reaches the next one.
    const int current = getViewPositionX();
    const int x = nearestStop (newRangeStart);
    if (x != current)
        setViewPosition (x, getViewPositionY());
    else
        getHorizontalScrollBar().setCurrentRangeStart (current, juce::dontSendNotification);
    repaint();
}

void VKMidiKeyboardComponent::ScrollBarLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                            bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    // The slot: recessed, darker than the panel, a dark rim above and a faint light edge below.
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto slot = vertical ? bounds.withSizeKeepingCentre (7.0f, bounds.getHeight() - 2.0f)
                               : bounds.withSizeKeepingCentre (bounds.getWidth() - 2.0f, 7.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (slot.expanded (1.0f), 3.5f);
    g.setColour (juce::Colour (0xff141010));
    g.fillRoundedRectangle (slot, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    if (vertical)
        g.drawVerticalLine ((int) slot.getRight(), slot.getY() + 2.0f, slot.getBottom() - 2.0f);
    else
        g.drawHorizontalLine ((int) slot.getBottom(), slot.getX() + 2.0f, slot.getRight() - 2.0f);
    // With nothing to scroll there is no thumb, and only the slot shows.
    if (thumbSize <= 0)
        return;

    // The thumb: a raised metal plate lit from the top left, a grip line across its middle, a cyan
    // edge while the pointer is over it.
    const auto thumb = (vertical ? juce::Rectangle<float> (slot.getX() - 1.0f, (float) thumbStart + 1.0f, slot.getWidth() + 2.0f, (float) thumbSize - 2.0f)
                                 : juce::Rectangle<float> ((float) thumbStart + 1.0f, slot.getY() - 1.0f, (float) thumbSize - 2.0f, slot.getHeight() + 2.0f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (thumb.translated (1.0f, 1.5f), 3.0f);
    // The gradient runs across the thumb's thickness: left to right on a vertical bar, top to
    // bottom on a horizontal one.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5454), thumb.getX(), thumb.getY(), juce::Colour (0xff2c2828),
                                             vertical ? thumb.getRight() : thumb.getX(), vertical ? thumb.getY() : thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 3.0f);
    g.setColour (isMouseOver ? juce::Colour (0xff00b0ec).withAlpha (0.8f) : juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (thumb.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    const auto centre = thumb.getCentre();
    // Three grip lines four pixels apart across the thumb's middle.
    for (const float d : { -4.0f, 0.0f, 4.0f })
    {
        if (vertical)
            g.drawHorizontalLine ((int) (centre.y + d), thumb.getX() + 2.0f, thumb.getRight() - 2.0f);
        else
            g.drawVerticalLine ((int) (centre.x + d), thumb.getY() + 2.0f, thumb.getBottom() - 2.0f);
    }
}
