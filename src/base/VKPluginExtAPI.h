#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class VKAutomationControl;

// The services the processor offers to engine objects and editor pages that must not know its
// class. The processor is its only implementation.
class VKPluginExtAPI
{
public:
    virtual ~VKPluginExtAPI() = default;

    virtual void setParameterFromGUI (int index, float value, VKAutomationControl* sender) = 0;
    virtual void setParameterFromAudio (int index, float value) = 0;
    virtual juce::MidiKeyboardState& getKeyboardState() = 0;
    // Changes the sample-library folder and loads the library from it. False when the change is
    // refused (the processor shows why) or the folder could not be saved; getInstDirSaveError()
    // then says why it was not saved, and is empty after a refusal or a saved change.
    virtual bool setInstDir (juce::String folder) = 0;
    virtual juce::String getInstDirSaveError() { return {}; }
    virtual void saveStateToFile (juce::String path) = 0;
    virtual bool loadStateFromFile (juce::String path) = 0;
    // Stops (true) and resumes (false) the audio around engine work the blocks must not meet. Stops
    // nest across threads: each resume ends one stop, whichever thread made it, and the audio runs
    // again at the resume that ends the last. On the thread rendering a block both do nothing.
    // Between its stop and its resume a thread does not wait for a block.
    virtual void suspendAudioIO (bool suspend) = 0;
    virtual bool isHostNonRealtime() = 0;
    // An instance made only to be described (a host's or the build's reading of the plug-in's
    // name, buses and parameters) writes no setting. Its parts may ask while they are built.
    virtual bool isMadeOnlyToBeDescribed() const { return false; }
    virtual void updateBpm (double bpm, int timeSigDenominator) = 0;
    // Loads the named sample database in the background (at once when `synchronous`); the
    // previous one is let go when `removePrevious` is set.
    virtual void changeDB (const juce::String& dbName, bool tuneFileExists, bool removePrevious, bool synchronous) = 0;
};
