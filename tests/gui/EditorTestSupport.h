/*
 * These helpers are shared by the GUI tests. RecordingServices passes the processor's service
 * calls through to a GrwAudioProcessor, logging each GUI parameter write as an index and value
 * pair, and answers the file, directory and host calls with fixed results. SharedProcessorSuite
 * builds one processor per test suite, waits for its load, and deletes it after the suite, so
 * every test in a suite sees the same processor state.
 */
#pragma once

#include "plugin/Headless.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace GuiTest
{
// The processor's services with every parameter write recorded on its way through.
struct RecordingServices : VKPluginExtAPI
{
    explicit RecordingServices (GrwAudioProcessor& p) : processor (p) {}

    void setParameterFromGUI (int index, float value, VKAutomationControl* sender) override
    {
        // The write is logged before it is forwarded, so writes keeps every call in call order;
        // the sender is not kept.
        writes.push_back ({ index, value });
        processor.setParameterFromGUI (index, value, sender);
    }
    void setParameterFromAudio (int index, float value) override { processor.setParameterFromAudio (index, value); }
    juce::MidiKeyboardState& getKeyboardState() override { return processor.getKeyboardState(); }
    // These calls reach no processor: loads and directory changes report failure and do nothing.
    bool setInstDir (juce::String) override { return false; }
    void saveStateToFile (juce::String) override {}
    bool loadStateFromFile (juce::String) override { return false; }
    void suspendAudioIO (bool) override {}
    bool isHostNonRealtime() override { return false; }
    void updateBpm (double, int) override {}
    void changeDB (const juce::String&, bool, bool, bool) override {}

    // Held by reference, so the processor must outlive these services.
    GrwAudioProcessor& processor;
    std::vector<std::pair<int, float>> writes;
};

// A suite that shares one processor between its tests: building one loads a sample library.
struct SharedProcessorSuite : ::testing::Test
{
    static void SetUpTestSuite()
    {
        processor = new GrwAudioProcessor();
        GrwHeadless::waitUntilLoaded (*processor);
    }
    static void TearDownTestSuite()
    {
        delete processor;
        // The pointer is nulled after deletion, so no test after the suite can reach a deleted
        // processor through it.
        processor = nullptr;
    }
    static inline GrwAudioProcessor* processor = nullptr;
};
} // namespace GuiTest
