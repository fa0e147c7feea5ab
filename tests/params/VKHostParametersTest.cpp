/*
 * Checks how the parameters of a TableList are published to a HostProcessor, and how values move
 * between the host and the program. Registration or initParams creates one host parameter for each
 * published declaration. Host writes go through setValue and reach list.received only when a
 * control registry's checkUpdate runs. Program writes go through setParameter and update the host
 * copy without reaching the dispatch. A declaration gives kind, minimum, maximum, default and,
 * optionally, whether it is published.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

using namespace ParamTest;

TEST (HostParameters, RegistrationGivesIdsNamesRangesAndHostIndices)
{
    // Parameter 3 is declared unpublished; the defaults 3.9, 0.5 and 0.51 probe integer truncation
    // and the boolean threshold.
    TableList list ({
        { VKParam::kindFloat, 0.0f, 2.0f, 0.5f },
        { VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
        { VKParam::kindInt, -0.5f, 12.7f, 3.9f },
        { VKParam::kindBool, 0, 1, 0.5f, false },
        { VKParam::kindBool, 0, 1, 0.5f },
        { VKParam::kindBool, 0, 1, 0.51f },
    });
    HostProcessor processor;
    list.registerParameters (processor, 6);
    list.registerParameters (processor, 6); // a second call publishes nothing twice

    const auto& published = processor.getParameters();
    ASSERT_EQ (published.size(), 5);
    // IDs are the parameter index as text, so the unpublished index 3 leaves a gap, while host
    // indices stay contiguous from 0 to 4.
    const char* ids[] = { "0", "1", "2", "4", "5" };
    const int paramIndices[] = { 0, 1, 2, 4, 5 };
    for (int h = 0; h < published.size(); ++h)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (published[h]);
        ASSERT_NE (ranged, nullptr);
        auto& p = list.param (paramIndices[h]);
        EXPECT_EQ (ranged->getParameterID(), ids[h]);
        EXPECT_EQ (ranged->getParameterIndex(), h);
        EXPECT_EQ (ranged->getName (100), p.name);
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_TRUE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p.hostParameter, ranged);
    }
    EXPECT_EQ (list.param (3).hostParameter, nullptr);

    // Floats get a 0.01 step, and the 0.5 default is stored as is.
    auto* f = static_cast<VKParamFloat&> (list.param (0)).hostFloat;
    EXPECT_EQ (f->getNormalisableRange().interval, 0.01f);
    EXPECT_EQ (f->get(), 0.5f);

    // Integer ranges and defaults are truncated toward zero.
    auto* i = static_cast<VKParamInt&> (list.param (2)).hostInt;
    EXPECT_EQ (i->getRange(), juce::Range<int> (0, 12));
    EXPECT_EQ (i->get(), 3);

    // A boolean default counts as on only above one half: 0.5 gives off and 0.51 gives on.
    EXPECT_FALSE (static_cast<VKParamBool&> (list.param (4)).hostBool->get());
    EXPECT_TRUE (static_cast<VKParamBool&> (list.param (5)).hostBool->get());

    // A log parameter has a single host object, reached through all three pointers.
    auto& log = static_cast<VKParamFloatLog&> (list.param (1));
    EXPECT_EQ (log.hostFloatLog, log.hostFloat);
    EXPECT_EQ (log.hostFloatLog, log.hostParameter);
}

TEST (HostParameters, LogMappingAndValueText)
{
    TableList list ({ { VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f } });
    HostProcessor processor;
    list.initParams (processor);
    auto& host = *static_cast<VKParamFloatLog&> (list.param (0)).hostFloatLog;
    juce::AudioProcessorParameter& asHostSeesIt = host;

    struct Case { float normalised, value; };
    // The mapping is exponential, value = 20 x 1000^n: n = 1/3 gives 20 x 10 = 200, and n = 0.5
    // gives 20 x sqrt(1000) ≈ 632.456.
    const Case cases[] = { { 0.0f, 20.0f }, { 1.0f / 3.0f, 200.0f }, { 0.5f, 632.456f }, { 1.0f, 20000.0f } };
    for (auto c : cases)
    {
        EXPECT_NEAR (host.convertFrom0to1 (c.normalised), c.value, c.value * 1e-5f) << c.normalised;
        EXPECT_NEAR (host.convertTo0to1 (c.value), c.normalised, 1e-5f) << c.value;
    }

    const float at632 = host.convertTo0to1 (632.456f);
    // A length of 0 gives two decimals; a length of 4 cuts the same text to its first four
    // characters, "632.".
    EXPECT_EQ (asHostSeesIt.getText (at632, 0), "632.46");
    EXPECT_EQ (asHostSeesIt.getText (at632, 4), "632.");
    EXPECT_EQ (asHostSeesIt.getText (host.convertTo0to1 (20000.0f), 0), "20000.00");
}

TEST (HostParameters, HostValuesReachTheDispatchOnlyWhenTheyChangeIt)
{
    struct Case
    {
        const char* what;
        VKParam::Kind kind;
        float maximum;
        float current;
        float hostNormalised;
        bool delivered;
        float deliveredValue;
    };
    // Float steps are 0.01, so 0.5001 snaps back to the current 0.5 and is dropped, while 0.506
    // snaps to 0.51. Integers over 0 to 5 take 0.55 x 5 = 2.75, which rounds to 3, so a current 3
    // is unchanged.
    const Case cases[] = {
        { "within the float snap", VKParam::kindFloat, 1.0f, 0.5f, 0.5001f, false, 0.0f },
        { "snapped up to the next step", VKParam::kindFloat, 1.0f, 0.5f, 0.506f, true, 0.51f },
        { "log maps the position", VKParam::kindFloatLog, 20000.0f, 1000.0f, 0.5f, true, 632.456f },
        { "integer rounds", VKParam::kindInt, 5.0f, 0.0f, 0.55f, true, 3.0f },
        { "integer unchanged", VKParam::kindInt, 5.0f, 3.0f, 0.55f, false, 0.0f },
        { "boolean half is on", VKParam::kindBool, 1.0f, 0.0f, 0.5f, true, 1.0f },
        { "boolean already on", VKParam::kindBool, 1.0f, 1.0f, 0.9f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Log cases use the 20 to 20000 range that the expected 632.456 rests on; the others run
        // from 0.
        const float minimum = c.kind == VKParam::kindFloatLog ? 20.0f : 0.0f;
        TableList list ({ { c.kind, minimum, c.maximum, minimum } });
        HostProcessor processor;
        list.initParams (processor);
        list.setParameter (0, c.current);
        CountingControl control (&list, 0);

        // The host write only records the change; checkUpdate delivers it, and isFromHost must be
        // cleared again afterwards.
        list.param (0).hostParameter->setValue (c.hostNormalised);
        list.param (0).controls->checkUpdate();

        ASSERT_EQ (list.received.size(), c.delivered ? 1u : 0u) << c.what;
        EXPECT_EQ (control.updates, c.delivered ? 1 : 0) << c.what;
        EXPECT_FALSE (list.param (0).isFromHost) << c.what;
        if (c.delivered)
        {
            EXPECT_EQ (list.received[0].index, 0);
            // The tolerance is relative above 1, so the log case near 632 is allowed about 0.006.
            const float tolerance = 1e-5f * std::max (1.0f, c.deliveredValue);
            EXPECT_NEAR (list.received[0].value, c.deliveredValue, tolerance) << c.what;
            EXPECT_NEAR (list.getParameter (0), c.deliveredValue, tolerance) << c.what;
        }
    }
}

TEST (HostParameters, IgnoredDuringAGestureAndWhileTheDispatchPushes)
{
    TableList list ({ { VKParam::kindFloat, 0.0f, 1.0f, 0.0f } });
    HostProcessor processor;
    list.initParams (processor);
    auto& p = static_cast<VKParamFloat&> (list.param (0));
    CountingControl control (&list, 0);

    // Inside a gesture the host write leaves p.value untouched.
    p.beginChangeGesture();
    p.hostParameter->setValue (0.8f);
    EXPECT_EQ (p.value, 0.0f);
    EXPECT_NEAR (p.hostFloat->get(), 0.8f, 1e-6f); // the host keeps its value until the program pushes
    p.endChangeGesture();

    // While isUpdating is set, the host write is taken as the program's own push and is not sent
    // back.
    p.isUpdating = true;
    p.hostParameter->setValue (0.3f);
    p.isUpdating = false;

    // Neither ignored write may leave a pending update for checkUpdate to deliver.
    p.controls->checkUpdate();
    EXPECT_TRUE (list.received.empty());
    EXPECT_EQ (control.updates, 0);
}

TEST (HostParameters, HostChangesMarkRangeControlsWhoseRangeHoldsTheIndex)
{
    std::vector<Declaration> table (115, Declaration { VKParam::kindFloat, 0.0f, 1.0f, 0.0f });
    TableList list (table);
    HostProcessor processor;
    list.initParams (processor);
    // The range 56 to 113 is inclusive at both ends, as the cases 56 and 113 show; 55 and 114 fall
    // just outside.
    CountingRangeControl equaliser (&list, 56, 113);

    struct Case { int index; int expectedUpdates; };
    for (auto c : { Case { 60, 1 }, Case { 114, 0 }, Case { 56, 1 }, Case { 113, 1 }, Case { 55, 0 } })
    {
        // Reset for each case, since the counter accumulates across checkUpdate calls.
        equaliser.updates = 0;
        list.param (c.index).hostParameter->setValue (0.75f);
        list.multiParamControl->checkUpdate();
        EXPECT_EQ (equaliser.updates, c.expectedUpdates) << c.index;
    }
}

TEST (HostParameters, ProgramPushesWhatTheParameterKeeps)
{
    struct Case
    {
        VKParam::Kind kind;
        float maximum;
        float value;
        float kept;
    };
    // Program values follow the parameter's own rules: an integer 2.7 truncates to 2 and a boolean
    // 0.5 is off, where the host would round it or read it as on.
    const Case cases[] = {
        { VKParam::kindInt, 5.0f, 2.7f, 2.0f },     // not rounded up to 3 by the host
        { VKParam::kindBool, 1.0f, 0.5f, 0.0f },    // not read as on by the host
        { VKParam::kindFloat, 10.0f, 12.0f, 12.0f }, // kept unclamped; the host clamps
    };
    for (const auto& c : cases)
    {
        TableList list ({ { c.kind, 0.0f, c.maximum, 1.0f } });
        HostProcessor processor;
        list.initParams (processor);
        auto& p = list.param (0);
        list.setParameter (0, c.value);
        EXPECT_EQ (list.getParameter (0), c.kept) << c.kind;
        // The host's copy is clamped to the maximum, so 12 shows there as 10 while getParameter
        // still gives 12.
        EXPECT_EQ (p.hostParameter->convertFrom0to1 (p.hostParameter->getValue()), std::min (c.kept, c.maximum))
            << c.kind;
        // Setting a value from the program delivers nothing to the dispatch.
        EXPECT_TRUE (list.received.empty()) << c.kind;
    }
}
