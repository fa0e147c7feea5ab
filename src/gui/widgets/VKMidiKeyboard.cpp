#include "gui/widgets/VKMidiKeyboard.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include <BinaryDataCommon.h>

const char* const KeyboardSkinNames[3] = { "Control Keys", "Seaboard Keys", "Dark Keys" };
const int keyboardSkinIndex_[3] = { 1, 2, 3 };

const int VKMidiKeyboard::keyPosControlKeys_[12] = { 0, 11, 20, 35, 40, 60, 71, 80, 93, 100, 115, 120 };
const int VKMidiKeyboard::keyPosBlackKeys_[12] = { 0, 12, 20, 36, 40, 60, 72, 80, 94, 100, 116, 120 };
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

juce::Image commonPicture (int number)
{
    int size = 0;
    const auto name = "temp_binary_data_" + juce::String (number);
    const char* data = BinaryDataCommon::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

bool isBlack (int note)
{
    const int p = note % 12;
    return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}
} // namespace

VKMidiKeyboard::VKMidiKeyboard (juce::MidiKeyboardState& state, const juce::String* tooltips,
                                const std::atomic<int>* capoLogic, const int* skin, const KeyRangeTable* ranges)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard), keyTooltips (tooltips),
      capoLogicMode (capoLogic), skinSource (skin), keyRanges (ranges)
{
    setKeyWidth (20.0f);
    setScrollButtonsVisible (false);
    setAvailableRange (lowestNote, highestNote);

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
    const int skin = skinSource != nullptr ? *skinSource : 3;
    return skin >= 1 && skin <= 3 ? skin : 3;
}

bool VKMidiKeyboard::isKeyType (KEY_TYPE type, int note) const
{
    if (keyRanges == nullptr || (size_t) type >= keyRanges->size())
        return false;
    const int capoReach = capoLogicMode != nullptr && capoLogicMode->load (std::memory_order_relaxed) == 0 ? 14 : 20;
    for (const auto& range : (*keyRanges)[(size_t) type])
    {
        if (range.empty())
            continue;
        const int low = *range.begin();
        if (type == KEY_CAPO && note >= low && note <= low + capoReach)
            return true;
        if (range.size() == 1 && note == low)
            return true;
        if (range.size() == 2 && note >= low && note <= *range.rbegin())
            return true;
    }
    return false;
}

int VKMidiKeyboard::noteColour (int note) const
{
    if (isKeyType (KEY_FX, note))
        return 3;
    if (isKeyType (KEY_CONTROL, note))
        return 0;
    if ((keyboardMode == 0 && isKeyType (KEY_PLAY, note)) || (keyboardMode == 1 && isKeyType (KEY_PLAY_HARMONIC, note)))
        return 1;
    if (keyboardMode == 2 && isKeyType (KEY_CAPO, note))
        return 2;
    return 5;
}

void VKMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour, juce::Colour)
{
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
    const int w = reference.getWidth(), h = reference.getHeight() / 2;

    juce::Image picture;
    if (isWhite)
    {
        const int shape = skin == 2 ? 0 : whiteKeyType_[pitchClass];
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
    if (skin != 3)
        x += (area.getWidth() - (float) w) * 0.5f;
    if (skin == 2 && isWhite)
        y += 2.0f;
    const int sy = isDown && c != 5 ? h : 0;
    g.drawImage (picture, (int) x, (int) y, w, h, 0, sy, w, h);
}

juce::String VKMidiKeyboard::getWhiteNoteText (int note)
{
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
        start = (float) (octave * octaveSpan + keyPosBlackKeys_[p]);
        width = black ? 10.0f : 20.0f;
    }
    else if (skin == 2 && black)
    {
        const int blackWidth = blackKeyImages[0].isValid() ? blackKeyImages[0].getWidth() : 0;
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
    const float lengthRatio = white.isValid() && black.isValid() ? (float) black.getHeight() / (float) white.getHeight() : 0.7f;
    float widthRatio = skin == 1 ? 0.65f : 0.5555556f;
    if (skin == 2)
        widthRatio = white.isValid() && black.isValid() ? (float) black.getWidth() / (float) white.getWidth() : 1.0f;
    setBlackNoteLengthProportion (lengthRatio);
    setBlackNoteWidthProportion (widthRatio);

    const float keyWidth = getKeyWidth();
    const int width = (int) (getKeyPosition (highestNote, keyWidth).getEnd() - getKeyPosition (lowestNote, keyWidth).getStart());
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
    setViewedComponent (keyboard.get(), false);
    setScrollBarsShown (false, true, true, true);
    setScrollBarThickness (15);
}

VKMidiKeyboardComponent::~VKMidiKeyboardComponent()
{
    setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void VKMidiKeyboardComponent::setSkin (int skin)
{
    keyboard->skinChanged();
    const bool seaboard = skin == 2;
    setBounds (getX(), seaboard ? 156 : 153, getWidth(), seaboard ? 130 : 133);

    const int lowest = keyboard->getRangeStart();
    const int x = lowest == 24 ? 0 : (int) ((float) ((24 - lowest) / 2 + 1) * keyboard->getKeyWidth());
    setViewPosition (x, 0);
    repaint();
}

void VKMidiKeyboardComponent::resized()
{
    keyboard->setBounds (keyboard->getX(), keyboard->getY(), getWidth(), 0);
    setSkin (keyboard->getSkin());
}

void VKMidiKeyboardComponent::paint (juce::Graphics& g)
{
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (14.0f));
    g.setColour (juce::Colour (0xff787878));
    const int lowest = keyboard->getRangeStart(), highest = keyboard->getRangeEnd();
    const int keyWidth = (int) keyboard->getKeyWidth();
    for (int n = (lowest + 11) / 12 * 12; n <= highest; n += 12)
    {
        const int x = (int) (keyboard->getKeyStartPosition (n) - (float) getViewPositionX());
        g.drawText (juce::String (n / 12 - 2), x, getHeight() - 32, keyWidth, 15, juce::Justification::centred, true);
    }
}

void VKMidiKeyboardComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    juce::Viewport::scrollBarMoved (bar, newRangeStart);
    repaint();
}
