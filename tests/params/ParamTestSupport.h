/*
 * Shared helpers for the parameter tests. They include a do-nothing processor that can own host
 * parameters, a listener that records what a host would hear, a parameter list built from a table
 * of declarations, and counting controls bound to one parameter or to a range. TableList makes one
 * parameter per declaration and gives each the list and a change callback that records what it
 * gets and then stores it. Its setParameter only stores and publishes, so tests see the registries
 * and host links apart from the plug-in's own dispatch.
 */
#pragma once

#include "params/ParamControls.h"
#include "params/VKAutomationControl.h"
#include "params/VKHostParameters.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ParamTest
{
// The smallest processor that can own host parameters.
struct HostProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// What the host wrapper hears: value notifications and gestures per host index.
struct HostEvents : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Recorded in call order, with the host index and the normalised 0..1 value.
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestureBegins.push_back (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestureEnds.push_back (index);
    }

    struct Change
    {
        int index;
        float normalised;
    };
    std::vector<Change> changes;
    std::vector<int> gestureBegins, gestureEnds;
};

// One row of a TableList: kind, range and default; exposed is copied into the parameter's
// isExposed.
struct Declaration
{
    VKParam::Kind kind;
    float minimum, maximum, defaultValue;
    bool exposed = true;
};

// A parameter list built from a small table. Its dispatch only stores and publishes; the change
// callbacks record what reached it from the host.
struct TableList : VKParameterList
{
    explicit TableList (std::vector<Declaration> table) : VKParameterList (nullptr, nullptr)
    {
        // Storage is allocated before any parameter is assigned, because each assignParam receives
        // params.get().
        allocateParams ((int) table.size());
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto& d = table[i];
            std::unique_ptr<VKParam> p;
            switch (d.kind)
            {
                case VKParam::kindFloatLog: p = std::make_unique<VKParamFloatLog>(); break;
                case VKParam::kindInt: p = std::make_unique<VKParamInt>(); break;
                case VKParam::kindBool: p = std::make_unique<VKParamBool>(); break;
                default: p = std::make_unique<VKParamFloat>(); break;
            }
            // Parameter 3, for example, is named T3 with the long name Long T3.
            const auto name = "T" + juce::String ((int) i);
            // The log kind is assigned through its own type, without the final true flag the
            // others get.
            if (d.kind == VKParam::kindFloatLog)
                static_cast<VKParamFloatLog&> (*p).assignParam (name, (int) i, d.minimum, d.maximum, d.defaultValue,
                                                                "Long " + name, params.get());
            else
                p->assignParam (name, (int) i, d.minimum, d.maximum, d.defaultValue, "Long " + name, params.get(),
                                true);
            p->isExposed = d.exposed;
            p->parameterList = this;
            // Each value the callback receives is recorded in received and then stored through
            // this list's setParameter.
            p->setupParametersChangedCallback ([this] (int index, float value) {
                received.push_back ({ index, value });
                setParameter (index, value);
            });
            // owned holds the unique pointers, so the parameters live as long as the list.
            owned.push_back (std::move (p));
        }
    }

    // There is no range check: the index must lie within the table.
    void setParameter (int index, float value) override
    {
        params[(size_t) index]->storeAndPublish (value);
    }
    float getParameter (int index) override { return params[(size_t) index]->getCurrentValue(); }
    void initParams (juce::AudioProcessor& processor) override { registerParameters (processor, numParamEntries); }
    void initParamsThatNeedSR() override {}
    void beginParameterChangeGesture (int index) override { params[(size_t) index]->beginChangeGesture(); }
    void endParameterChangeGesture (int index) override { params[(size_t) index]->endChangeGesture(); }

    VKParam& param (int index) { return *params[(size_t) index]; }

    struct Received
    {
        int index;
        float value;
    };
    std::vector<Received> received;
    std::vector<std::unique_ptr<VKParam>> owned;
};

// A bound control as the widgets are: a component with the mix-in, counting its refreshes.
struct CountingControl : juce::Component, VKAutomationControl
{
    CountingControl (VKParameterList* list, int paramIndex) { bindToParameter (list, paramIndex, nullptr); }
    void update() override { ++updates; }
    int updates = 0;
};

struct CountingRangeControl : juce::Component, MultiParametersAutomationControl
{
    // first and last are inclusive bounds handed to the base when the control is built.
    CountingRangeControl (VKParameterList* list, int first, int last)
        : MultiParametersAutomationControl (list, first, last, nullptr)
    {
    }
    void update() override { ++updates; }
    int updates = 0;
};
} // namespace ParamTest
