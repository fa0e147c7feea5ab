#pragma once

#include "params/VKParam.h"
#include "params/VKParameterList.h"
#include "params/VKPresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <map>
#include <memory>

class KRLocalPluginController;

// The instrument's parameter list. Its table is a provisional one (kinds, ranges and names of the
// parameters the core and the engine read, neutral entries elsewhere) and its dispatch only stores
// values and keeps the host in step; the engine side of each parameter joins with the full table.
class KORParameterList : public VKParameterList
{
public:
    static constexpr int numParams = 373;
    static constexpr int numHostParams = 312;

    KORParameterList (VKPluginExtAPI* api, VKInstrument* instrument, KRLocalPluginController* controller);
    ~KORParameterList() override;

    void initParams (juce::AudioProcessor& processor) override;
    void initParamsThatNeedSR() override;

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void doSetParameter (int index, float value);

    void beginParameterChangeGesture (int index) override;
    void endParameterChangeGesture (int index) override;

    std::unique_ptr<juce::XmlElement> saveState();
    void loadState (const juce::XmlElement* root);

    void detectPlayback (int numerator, int denominator, double positionInQuarterNotes);

    float getDefaultValue (int index) const;
    // Index of the parameter with this short name (any case) or index text, or -1.
    int findParameterIndex (const juce::String& shortName) const;

    VKPresetManager& getGlobalPresetManager() { return *globalPresetManager; }

    // MIDI output channel (0-based) per played string, read by the instrument.
    int32_t midiOutChannels[9];
    juce::String tabPath;
    juce::String tunePath;
    juce::String dbName;
    bool midiOutEnabled = false;
    int keyboardSkin = 3;
    // Strummer position shown by the editor, -1 for none; written by the control module.
    int strummerPosition = -1;
    bool alwaysOnTop = false;
    bool tooltipsDisabled = false;

    // Every bound control whose parameter changed since the last pass shows the new value.
    void refreshBoundControls();

    // Counters the tests read.
    std::atomic<int> detectPlaybackCalls { 0 };

private:
    void declareParams();

    KRLocalPluginController* controller;
    std::array<std::unique_ptr<VKParam>, numParams> paramStorage;
    std::map<juce::String, int> nameToIndex;
    std::unique_ptr<VKPresetManager> globalPresetManager;
};
