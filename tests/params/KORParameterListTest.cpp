/*
 * Tests the plug-in's own parameter list. The fixture publishes the list's host parameters on a
 * minimal processor and listens to it the way a host would. The tests check the parameter table
 * and its defaults, and how setParameter stores each kind. They check that inner changes reach the
 * host once, and that host changes run the dispatch without being sent back. They also cover which
 * indices may open gestures and the save and load round trip with controller assignments. The last
 * test checks control marking through a headless processor.
 */
#include "ParamTestSupport.h"

#include "plugin/Headless.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ParamTest;

namespace
{
struct ListFixture : ::testing::Test
{
    void SetUp() override
    {
        // The listener is attached before initParams, so the first test's check that publishing
        // sent nothing sees everything publishing might send.
        processor.addListener (&host);
        list.initParams (processor);
    }
    void TearDown() override { processor.removeListener (&host); }

    KORParameterList list { nullptr, nullptr, nullptr };
    HostProcessor processor;
    HostEvents host;
};
} // namespace

TEST_F (ListFixture, TableKindsDefaultsAndPublishing)
{
    ASSERT_EQ (list.numParamEntries, KORParameterList::numParams);
    for (int i = 0; i < KORParameterList::numParams; ++i)
    {
        const auto& p = *list.params[(size_t) i];
        ASSERT_EQ (p.index, i);
        EXPECT_EQ (p.parameterList, &list);
        EXPECT_TRUE ((bool) p.changedCallback) << i;
        EXPECT_TRUE (p.controls != nullptr);
        // Every value starts at its default converted by toStoredValue; index 312 is the exception
        // and reads 0.
        EXPECT_EQ (list.getParameter (i), i == 312 ? 0.0f : p.toStoredValue (list.getDefaultValue (i))) << i;
        // Lookup by name ignores case: the upper-cased name finds the same index.
        EXPECT_EQ (list.findParameterIndex (p.name.toUpperCase()), i) << p.name;
        // A parameter has a host parameter exactly when it is exposed.
        EXPECT_EQ (p.hostParameter != nullptr, p.isExposed) << i;
    }

    struct Known { int index; VKParam::Kind kind; const char* name; float defaultValue; };
    const Known known[] = {
        { 0, VKParam::kindFloat, "M-Mic 1 Vol", 0.6f },        { 9, VKParam::kindBool, "M-Doubling Tog", 0.0f },
        { 43, VKParam::kindBool, "FX-Bypassed", 1.0f },        { 66, VKParam::kindFloatLog, "FX-EQ-Freq1", 1000.0f },
        { 73, VKParam::kindFloatLog, "FX-EQ-Freq8", 20.0f },   { 282, VKParam::kindInt, "Sound Mode", 1.0f },
        { 303, VKParam::kindInt, "Cycle Mode Switch", 0.0f },  { 315, VKParam::kindBool, "T-Playback Toggle", 0.0f },
        { 317, VKParam::kindInt, "Master Tune", 440.0f },      { 318, VKParam::kindInt, "Max Voices", 128.0f },
        { 100, VKParam::kindBool, "FX-EQ-Activated3", 0.0f },
    };
    for (const auto& k : known)
    {
        const auto& p = *list.params[(size_t) k.index];
        EXPECT_EQ (p.type, k.kind) << k.index;
        EXPECT_EQ (p.name, k.name) << k.index;
        EXPECT_EQ (p.defaultValue, k.defaultValue) << k.index;
    }

    const auto& published = processor.getParameters();
    // Each of the 204 host parameters has the decimal list index as its ID and is the one that
    // parameter points back to.
    ASSERT_EQ (published.size(), 204);
    for (int h = 0; h < published.size(); ++h)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (published[h]);
        const int index = ranged->getParameterID().getIntValue();
        EXPECT_EQ (list.params[(size_t) index]->hostParameter, ranged);
    }
    // Publishing sent nothing to the host.
    EXPECT_TRUE (host.changes.empty());
}

TEST_F (ListFixture, DispatchStoresByKind)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { int index; float value; float expected; };
    const Case cases[] = {
        { 318, 100.7f, 100.0f }, { 20, -2.7f, 0.0f }, { 20, 2.7f, 2.0f }, // integers truncate toward zero
        { 9, 0.5f, 0.0f },       { 9, 0.51f, 1.0f },  { 9, 7.0f, 1.0f },  // booleans: above one half is on
        { 66, 5000.0f, 5000.0f }, { 3, -20.0f, -20.0f },
        { 3, -250.0f, -100.0f }, { 115, 40.0f, 17.0f }, { 189, 9.0f, 5.0f }, // clamped into the range
        { 115, nan, 17.0f },     { 2, inf, list.getDefaultValue (2) }, // not a number: refused
        { 319, 80.0f, 80.0f },   { 319, 10.0f, 25.0f }, // kept as a fraction, read in percent
        { 28, 0.0f, 1.0f },      { 312, 5.0f, 0.0f },   { 358, 3.0f, 10.0f }, // no case: nothing stored
        { 372, 40.0f, 40.0f },   { 373, 1.0f, 0.0f },    { -1, 1.0f, 0.0f },
    };
    // The cases run in order on one list, so a refused value reads back what the case before left.
    // For example, 40 on 115 is clamped to 17, then NaN on 115 is refused and 17 stays. Infinity
    // on 2 leaves its default, and -250 on 3 is clamped to -100.
    for (const auto& c : cases)
    {
        list.setParameter (c.index, c.value);
        EXPECT_EQ (list.getParameter (c.index), c.expected) << c.index << " <- " << c.value;
    }
    // The log parameter keeps 5000 itself, not a converted form.
    EXPECT_EQ (static_cast<VKParamFloatLog&> (*list.params[66]).value, 5000.0f);
    // 319 is shown in percent: 10 was clamped to 25 and is kept as 0.25.
    EXPECT_EQ (list.params[319]->getCurrentValue(), 0.25f);
}

TEST_F (ListFixture, ProgramChangesReachTheHostOnceWithoutEcho)
{
    // These callbacks must not run for changes made through setParameter; the count stays zero.
    int callbackRuns = 0;
    for (int index : { 0, 9 })
        list.params[(size_t) index]->setupParametersChangedCallback ([&] (int, float) { ++callbackRuns; });

    struct Case { int index; float value; size_t notifications; float hostValue; };
    const Case cases[] = {
        { 0, 0.25f, 1, 0.25f },
        { 0, 0.25f, 0, 0.25f }, // the host already has it
        { 9, 0.7f, 1, 1.0f },   // the host gets what the parameter keeps
    };
    for (const auto& c : cases)
    {
        host.changes.clear();
        list.setParameter (c.index, c.value);
        auto* hostParam = list.params[(size_t) c.index]->hostParameter;
        // The second case sets the value the host already holds, so no notification is sent.
        ASSERT_EQ (host.changes.size(), c.notifications) << c.index;
        EXPECT_EQ (hostParam->convertFrom0to1 (hostParam->getValue()), c.hostValue) << c.index;
        if (c.notifications == 1)
        {
            EXPECT_EQ (host.changes[0].index, hostParam->getParameterIndex());
            // The notification carries the host parameter's own index and normalised value, not
            // the list index.
            EXPECT_EQ (host.changes[0].normalised, hostParam->getValue());
        }
        // isUpdating is cleared again before setParameter returns.
        EXPECT_FALSE (list.params[(size_t) c.index]->isUpdating);
    }
    EXPECT_EQ (callbackRuns, 0);
}

TEST_F (ListFixture, HostChangesRunTheDispatchAndAreNotSentBack)
{
    CountingControl knob (&list, 5);
    auto* hostParam = list.params[5]->hostParameter;
    // Set as a host would, with 2.0 mapped to 0..1. The dispatch stores 2.0, sends nothing back,
    // clears isFromHost again and marks the bound control.
    hostParam->setValue (hostParam->convertTo0to1 (2.0f));
    EXPECT_EQ (list.getParameter (5), 2.0f);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_FALSE (list.params[5]->isFromHost);
    EXPECT_TRUE (knob.isDirty);
}

TEST_F (ListFixture, GesturesOnlyForHostIndices)
{
    // Two begins and one end on 0 reach the host as one begin and one end, so a second begin while
    // one is open is dropped.
    list.beginParameterChangeGesture (0);
    list.beginParameterChangeGesture (0);
    list.endParameterChangeGesture (0);
    // None of these indices sends a gesture to the host.
    for (int index : { -1, 7, 312, 372, 400 })
    {
        list.beginParameterChangeGesture (index);
        list.endParameterChangeGesture (index);
    }
    EXPECT_EQ (host.gestureBegins, std::vector<int> { 0 });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { 0 });
}

TEST_F (ListFixture, StateRoundTripWithControllerAssignments)
{
    list.setParameter (5, 2.5f);
    list.setParameter (318, 96.0f);
    // The map is cleared first so the saved state holds only these three assignments.
    for (auto& entry : list.midiControllerMap)
        entry = -1;
    list.midiControllerMap[11] = 5;
    list.midiControllerMap[0] = 318;
    list.midiControllerMap[40] = 5;
    auto state = list.saveState();

    std::vector<std::pair<int, juce::String>> controls;
    for (auto* c : state->getChildWithTagNameIterator ("Control"))
        controls.push_back ({ c->getIntAttribute ("ID"), c->getStringAttribute ("Parameter") });
    // Each control is saved with its ID one above its map slot, in slot order: slot 0 gives ID 1,
    // slot 11 gives 12, and slot 40 gives 41.
    const std::vector<std::pair<int, juce::String>> expected { { 1, "Max Voices" }, { 12, "M-Pick A Ratio" },
                                                              { 41, "M-Pick A Ratio" } };
    EXPECT_EQ (controls, expected);

    // Names are matched exactly, among the host parameters only; identifiers outside 1..132 and
    // unknown names are skipped.
    auto addControl = [&state] (int id, const juce::String& parameter) {
        // The tag is lower case, yet ID 21 loads into slot 20, so the tag is matched whatever its
        // case.
        auto* c = state->createNewChildElement ("control");
        c->setAttribute ("ID", id);
        c->setAttribute ("Parameter", parameter);
    };
    addControl (20, "No Such Knob");
    addControl (21, "M-Mic 1 Vol");
    addControl (22, "m-mic 1 vol");
    addControl (133, "M-Mic 1 Vol");
    addControl (0, "M-Mic 1 Vol");

    KORParameterList other (nullptr, nullptr, nullptr);
    // Entry 99 must be cleared by the load, while learnParameter must survive it.
    other.midiControllerMap[99] = 7;
    other.learnParameter = 3;
    CountingControl knob (&other, 5);
    CountingRangeControl range (&other, 300, 320);
    other.loadState (state.get());

    EXPECT_EQ (other.getParameter (5), 2.5f);
    EXPECT_EQ (other.getParameter (318), 96.0f);
    EXPECT_EQ (other.midiControllerMap[11], 5);
    EXPECT_EQ (other.midiControllerMap[0], -1) << "318 is no host parameter";
    EXPECT_EQ (other.midiControllerMap[40], 5);
    EXPECT_EQ (other.midiControllerMap[99], -1);
    EXPECT_EQ (other.midiControllerMap[19], -1);
    // ID 21 becomes slot 20, holding parameter 0, M-Mic 1 Vol.
    EXPECT_EQ (other.midiControllerMap[20], 0);
    EXPECT_EQ (other.midiControllerMap[21], -1);
    EXPECT_EQ (other.learnParameter, 3);
    // isLoadingState is false again once loadState returns, and both bound controls are marked.
    EXPECT_FALSE (other.isLoadingState);
    EXPECT_TRUE (knob.isDirty);
    EXPECT_TRUE (range.isDirty);
}

TEST (ProcessorParameterServices, MarkBoundControlsAsTheChangeRequires)
{
    auto processor = GrwHeadless::createProcessor (48000.0, 256);
    ASSERT_NE (processor, nullptr);
    auto& list = processor->getParameters();
    EXPECT_EQ (static_cast<juce::AudioProcessor&> (*processor).getParameters().size(), 204);

    // Three controls share parameter 17 and a range control covers 10 to 20. The control passed as
    // sender is the only one left unmarked.
    CountingControl first (&list, 17), second (&list, 17), third (&list, 17);
    CountingRangeControl range (&list, 10, 20);

    processor->setParameterFromGUI (17, 0.4f, &second);
    EXPECT_EQ (list.getParameter (17), 0.4f);
    EXPECT_TRUE (first.isDirty);
    EXPECT_FALSE (second.isDirty);
    EXPECT_TRUE (third.isDirty);
    EXPECT_TRUE (range.isDirty);

    // Without an editor the audio side changes the value and marks nothing.
    first.isDirty = third.isDirty = range.isDirty = false;
    processor->setParameterFromAudio (17, 0.9f);
    EXPECT_EQ (list.getParameter (17), 0.9f);
    EXPECT_FALSE (first.isDirty || second.isDirty || third.isDirty || range.isDirty);
}
