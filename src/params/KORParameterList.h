#pragma once

#include "params/VKParameterList.h"
#include "params/VKPresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

class VKPluginExtAPI;
class VKInstrument;
class KRLocalPluginController;

// The instrument's parameter list. This first version holds the values the plug-in core needs
// (defaults, set and get, the whole-state document, the tempo and transport record); the full
// parameter table, host publishing and dispatch replace its insides.
class KORParameterList : public VKParameterList
{
public:
    static constexpr int numParams = 373;
    static constexpr int numHostParams = 312;

    KORParameterList (VKPluginExtAPI* api, VKInstrument* instrument, KRLocalPluginController* controller);
    ~KORParameterList() override;

    void initParams (juce::AudioProcessor& processor);
    void initParamsThatNeedSR();

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void doSetParameter (int index, float value);

    void beginParameterChangeGesture (int) {}
    void endParameterChangeGesture (int) {}

    std::unique_ptr<juce::XmlElement> saveState();
    void loadState (const juce::XmlElement* root);

    void detectPlayback (int numerator, int denominator, double positionInQuarterNotes);

    float getDefaultValue (int index) const;

    VKPresetManager& getGlobalPresetManager() { return *globalPresetManager; }

    // MIDI output channel (0-based) per played string, read by the instrument.
    int32_t midiOutChannels[9];
    juce::String tabPath;
    juce::String tunePath;
    juce::String dbName;
    juce::String defaultAuthor;
    bool midiOutEnabled = false;
    int keyboardSkin = 3;

    // Counters the tests read.
    std::atomic<int> detectPlaybackCalls { 0 };

private:
    VKPluginExtAPI* pluginAPI;
    VKInstrument* instrument;
    KRLocalPluginController* controller;
    float values[numParams] {};
    std::unique_ptr<VKPresetManager> globalPresetManager;
};
