#pragma once

#include "gui/widgets/RestingTimer.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <bitset>
#include <memory>
#include <set>
#include <vector>

// The names of the three on-screen keyboard skins and their numbers.
extern const char* const KeyboardSkinNames[3];
extern const int keyboardSkinIndex_[3];

// The on-screen keyboard of notes 3..107: every key drawn from the pictures of the current skin,
// coloured by the role its note has in the instrument, held notes in the pressed frame of their
// colour, a tooltip per key. Playing is the framework's: the keys turn notes on and off in the
// processor's keyboard state. The keyboard is drawn from the C below note 3, so that it starts
// and ends on whole octaves; notes 0..2 are plain keys that play nothing. Skin, capo logic mode
// and the tables are borrowed and read at each use. The keys follow the state every 50 ms while
// they change and rest while they do not (RestingTimer).
class VKMidiKeyboard : public juce::MidiKeyboardComponent, public juce::TooltipClient
{
public:
    enum KEY_TYPE
    {
        KEY_FX = 0,
        KEY_CONTROL = 1,
        KEY_PLAY = 2,
        KEY_PLAY_HARMONIC = 3,
        KEY_CAPO = 4
    };

    // Per KEY_TYPE a set of ranges; a range is one note or a low and a high note.
    using KeyRangeTable = std::vector<std::set<std::set<int>>>;

    static constexpr int lowestNote = 3;
    static constexpr int highestNote = 107;
    static constexpr int numKeys = 105;
    // The first key drawn: the C of lowestNote's octave.
    static constexpr int firstDrawnNote = lowestNote / 12 * 12;

    VKMidiKeyboard (juce::MidiKeyboardState& state, const juce::String* keyTooltips,
                    const std::atomic<int>* capoLogicMode, const int* skinSource, const KeyRangeTable* keyRanges);
    ~VKMidiKeyboard() override;

    bool isKeyType (KEY_TYPE type, int note) const;
    // The picture set of a key: 0 key switches and function keys, 1 playable, 2 capo, 3 noise
    // and effect keys, 5 plain.
    int noteColour (int note) const;

    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    void drawNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isWhite);
    juce::String getWhiteNoteText (int note) override;
    juce::Range<float> getKeyPosition (int note, float keyWidth) const override;
    // The keys below lowestNote only fill out the octave: pressing them plays nothing.
    bool mouseDownOnKey (int note, const juce::MouseEvent&) override;
    bool mouseDraggedToKey (int note, const juce::MouseEvent&) override;
    void mouseUpOnKey (int note, const juce::MouseEvent&) override;

    const RestingTimer& getKeysTimer() const { return keysTimer; }

    // Reloads the pictures, proportions and size of the skin `skinSource` points to.
    void skinChanged();
    int getSkin() const;

    void mouseMove (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

    static const int keyPosControlKeys_[12];
    static const int keyPosBlackKeys_[12];
    static const int whiteKeyType_[12];

    juce::Array<juce::Array<juce::Image>> whiteKeyImages;
    juce::Array<juce::Image> blackKeyImages;
    int hoverKey = -1;
    int keyboardMode = 0;
    const juce::String* keyTooltips;
    const std::atomic<int>* capoLogicMode;
    const int* skinSource;
    const KeyRangeTable* keyRanges;

private:
    // Repaints the keys whose state changed since they were drawn; true when any did.
    bool followKeys();

    juce::MidiKeyboardState& keyState;
    std::bitset<128> keysDrawnDown;
    RestingTimer keysTimer { [this] { return followKeys(); }, 50 };
};

// The frame of the keyboard: a viewport that owns it, places it for the skin, scrolls it
// sideways and paints the octave numbers under the C keys. It scrolls only to the left edges of
// C and F keys, where no black key sits: as the view is seven octaves wide, no key is ever cut at
// either end. A dragged thumb lands on the nearest of these stops, a wheel or key step on the
// next. It opens on the C of octave 0.
class VKMidiKeyboardComponent : public juce::Viewport
{
public:
    explicit VKMidiKeyboardComponent (VKMidiKeyboard* keyboard);
    ~VKMidiKeyboardComponent() override;

    void setSkin (int skin);
    void paint (juce::Graphics&) override;
    void resized() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    VKMidiKeyboard& getKeyboard() { return *keyboard; }
    // The view positions the frame scrolls to, in increasing order.
    std::vector<int> stopPositions() const;
    // The stop closest to a view position.
    int nearestStop (double position) const;

private:
    // The scroll bar: a recessed slot with a metal thumb.
    struct ScrollBarLook : public juce::LookAndFeel_V3
    {
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                            int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    };

    ScrollBarLook scrollBarLook;
    std::unique_ptr<VKMidiKeyboard> keyboard;
};
