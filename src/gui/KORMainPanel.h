#pragma once

#include "base/VKMidiEvent.h"
#include "gui/widgets/VKMidiKeyboard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KORParameterList;
class VKComboBoxV1;
class VKIndexButton;
class VKInstrument;
class VKKnob;
class VKPeakMeterV1;
class VKPluginExtAPI;
class VKStateButton;
class VKTextSlider;

// The instrument's main page (1250 x 290 under the header): articulation key switches, levels,
// pan, doubling, capo, release and effect-sound gains, the performance switches, the two wheels,
// the on-screen keyboard and the output meter. Bound controls write through the services
// interface; refreshes from the host or presets reach them through their own update, and the page
// only follows those that drive something outside the control (the fretboard's capo, the
// keyboard's capo-logic colours, the Mic 2 controls of the sound mode).
class KORMainPanel : public juce::Component,
                     public juce::ChangeListener,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::ComboBox::Listener
{
public:
    KORMainPanel (const char* backgroundData, int backgroundSize, VKPluginExtAPI* services, KORParameterList* list,
                  juce::AudioProcessorEditor* editor, VKInstrument* instrument);
    ~KORMainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Lights the articulation buttons from the current articulation and colours the keyboard.
    void checkKeyboardState();

    // The key-switch note of an articulation button, or -1.
    int keySwitchNote (juce::Button* button) const;

    // Tooltip keys of keyboard keys 3..107 (entry i for key i + 3); each page shows translations
    // of its own copy.
    static const std::array<const char*, VKMidiKeyboard::numKeys> soloTips_;
    static const VKMidiKeyboard::KeyRangeTable midiKeyRange_;
    static const char* const gainSliderTooltip[3];
    // The texts of soloTips_ in the current language (a key without a text shows itself).
    static std::vector<juce::String> translatedKeyTooltips();

    // Where key-switch events go: the controller's MIDI-event queue (tests record instead).
    std::function<void (const VKMidiEvent&)> postMidi;

    std::unique_ptr<VKStateButton> susButton, nhButton, pmButton, sioButton, lsButton, hpButton, tapButton;
    juce::OwnedArray<VKKnob> levelFaders;
    juce::OwnedArray<VKTextSlider> levelBoxes;
    std::unique_ptr<VKKnob> panKnob, doublingWidthKnob, capoKnob, vibratoWheel;
    std::unique_ptr<VKTextSlider> panBox, doublingWidthBox, capoBox;
    std::unique_ptr<VKStateButton> doublingButton, fretSoundButton;
    juce::OwnedArray<VKKnob> gainFaders;
    juce::OwnedArray<VKTextSlider> gainBoxes;
    std::unique_ptr<VKKnob> pitchWheel;
    std::unique_ptr<VKMidiKeyboardComponent> keyboardView;
    std::unique_ptr<VKPeakMeterV1> peakMeter;
    std::unique_ptr<VKStateButton> openStringFirstButton, holdPedalButton, strokeNoiseButton;
    std::unique_ptr<VKIndexButton> autoLegatoButton, capoLogicButton, accentButton;
    std::unique_ptr<VKComboBoxV1> soundModeBox, playModeBox;

    VKMidiKeyboard& getKeyboard() { return keyboardView->getKeyboard(); }
    const std::vector<juce::String>& getKeyTooltips() const { return keyTooltips; }

private:
    void applyMic2Rule (int soundMode);
    void moveFretboardCapo (double value);
    void sendKeySwitch (int note);

    juce::Image mainBackground, controlOverlay, meterBackground;
    std::vector<juce::String> keyTooltips;
    VKPluginExtAPI* services;
    KORParameterList* parameterList;
    juce::AudioProcessorEditor* editor;
    VKInstrument* instrument;
};
