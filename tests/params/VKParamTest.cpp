/*
 * Tests the VKParam kinds on their own: conversion from normalised values with and without a host
 * parameter, initial state and the smoother, re-declaration through assignParam, and forwarding of
 * change gestures to the host. Each test builds a TableList from declarations. Where host
 * behaviour matters, it first calls initParams on a HostProcessor, since until then hostParameter
 * stays null and the parameter uses its own linear conversion.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

using namespace ParamTest;

TEST (VKParam, ConvertFromNormValueByKindPublishedAndNot)
{
    struct Case
    {
        VKParam::Kind kind;
        float minimum, maximum;
        bool published;
        float normalised, expected, tolerance;
    };
    // Worked unpublished cases: 0.55 x 5 = 2.75 gives 3, 0.5 x 4 = 2 gives 2, and -3 + 0.25 x 6 =
    // -1.5 gives -2. The log kind is linear here too, so 20 + 0.5 x 19980 = 10010. Booleans turn
    // on only above one half.
    const Case cases[] = {
        // Unpublished: linear, without clamping; integers round halves away from zero.
        { VKParam::kindFloat, 0.0f, 1.0f, false, 0.1234f, 0.1234f, 1e-6f },
        { VKParam::kindFloat, 0.0f, 10.0f, false, 1.5f, 15.0f, 1e-5f },
        { VKParam::kindFloatLog, 20.0f, 20000.0f, false, 0.5f, 10010.0f, 1e-2f },
        { VKParam::kindInt, 0.0f, 5.0f, false, 0.55f, 3.0f, 0.0f },
        { VKParam::kindInt, 0.0f, 4.0f, false, 0.5f, 2.0f, 0.0f },
        { VKParam::kindInt, -3.0f, 3.0f, false, 0.25f, -2.0f, 0.0f },
        { VKParam::kindBool, 0.0f, 1.0f, false, 0.5f, 0.0f, 0.0f },
        { VKParam::kindBool, 0.0f, 1.0f, false, 0.5001f, 1.0f, 0.0f },
        // Published: the host range's rules (0.01 steps, log mapping, rounding, clamping).
        { VKParam::kindFloat, 0.0f, 1.0f, true, 0.1234f, 0.12f, 1e-6f },
        { VKParam::kindFloat, 0.0f, 10.0f, true, 1.5f, 10.0f, 1e-6f },
        { VKParam::kindFloatLog, 20.0f, 20000.0f, true, 0.5f, 632.456f, 0.01f },
        { VKParam::kindInt, 0.0f, 5.0f, true, 0.55f, 3.0f, 0.0f },
        { VKParam::kindInt, 0.0f, 4.0f, true, 0.5f, 2.0f, 0.0f },
        { VKParam::kindBool, 0.0f, 1.0f, true, 0.4f, 0.0f, 0.0f },
        { VKParam::kindBool, 0.0f, 1.0f, true, 0.6f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // The default equals the minimum, and the fifth field decides whether initParams publishes
        // the parameter.
        TableList list ({ { c.kind, c.minimum, c.maximum, c.minimum, c.published } });
        HostProcessor processor;
        list.initParams (processor);
        // Published parameters convert through the host range: 0.1234 snaps to 0.12, 1.5 clamps to
        // 10, and the log midpoint gives 632.456.
        ASSERT_EQ (list.param (0).hostParameter != nullptr, c.published);
        EXPECT_NEAR (list.param (0).convertFromNormValue (c.normalised), c.expected, c.tolerance)
            << "kind " << c.kind << (c.published ? " published" : " unpublished") << " at " << c.normalised;
    }
}

TEST (VKParam, InitialValuesOfEachKind)
{
    TableList list ({ { VKParam::kindFloat, 0, 1, 0 }, { VKParam::kindFloatLog, 20, 20000, 20 },
                      { VKParam::kindInt, 0, 5, 0 }, { VKParam::kindBool, 0, 1, 0 } });
    EXPECT_EQ (list.getParameter (0), 0.0f);
    // Before any value is set, the log parameter reads 1, not its declared minimum of 20.
    EXPECT_EQ (list.getParameter (1), 1.0f);
    EXPECT_EQ (list.getParameter (2), 0.0f);
    EXPECT_EQ (list.getParameter (3), 0.0f);

    auto& f = static_cast<VKParamFloat&> (list.param (0));
    EXPECT_EQ (f.smoothedValue, 0.0f);
    // The input gain is 1 - 0.995 as computed in float, so each smoothing call closes about 0.5%
    // of the remaining gap.
    EXPECT_EQ (f.smoothingInputGain, 0.00499999523f);
    EXPECT_EQ (f.smoothingFeedback, -0.995f);
    for (int i = 0; i < 4; ++i)
    {
        // type holds the kind's number, and the declarations are listed in kind order, so it
        // equals the index.
        EXPECT_EQ (list.param (i).type, i);
        EXPECT_FALSE (list.param (i).isUpdating);
        EXPECT_FALSE (list.param (i).isFromHost);
        EXPECT_FALSE (list.param (i).isInGesture);
        EXPECT_EQ (list.param (i).hostParameter, nullptr);
    }
}

TEST (VKParam, SmootherRisesFromSilence)
{
    TableList list ({ { VKParam::kindFloat, 0, 1, 0 }, { VKParam::kindFloatLog, 20, 20000, 20 } });
    auto& f = static_cast<VKParamFloat&> (list.param (0));
    f.value = 1.0f;
    // Moving from 0 toward 1, the first call covers 0.5% of the way.
    EXPECT_FLOAT_EQ (f.getSmoothedValue(), 0.00499999523f);

    int steps = 1;
    // Reaching 0.99 takes about ln(0.01) / ln(0.995) ≈ 919 calls; the bounds allow for float
    // rounding.
    while (f.getSmoothedValue() <= 0.99f)
        ++steps;
    EXPECT_GE (steps + 1, 918);
    EXPECT_LE (steps + 1, 921);

    // A log parameter read through its float base smooths its one current value.
    list.setParameter (1, 400.0f);
    // Through the float base, the log parameter smooths its plain value, so the first call from 0
    // gives 0.005 x 400 = 2; getParameter is not affected by smoothing.
    auto& asFloat = static_cast<VKParamFloat&> (list.param (1));
    EXPECT_FLOAT_EQ (asFloat.getSmoothedValue(), 0.00499999523f * 400.0f);
    EXPECT_EQ (list.getParameter (1), 400.0f);
}

TEST (VKParam, AssignParamDeclaresAndReplacesTheRegistry)
{
    TableList list ({ { VKParam::kindFloat, 0, 1, 0 }, { VKParam::kindFloatLog, 20, 20000, 20 } });
    auto& p = list.param (0);
    CountingControl control (&list, 0);
    // The counting control has registered itself in this parameter's control registry.
    ASSERT_EQ (p.controls->size(), 1);

    // The final false clears isResettable, and the pointer array receives this parameter at index
    // 0.
    p.assignParam ("Gain", 0, -6.0f, 6.0f, 1.5f, "Gain\n*Output level", list.params.get(), false);
    EXPECT_EQ (p.name, "Gain");
    EXPECT_EQ (p.minValue, -6.0f);
    EXPECT_EQ (p.maxValue, 6.0f);
    EXPECT_EQ (p.defaultValue, 1.5f);
    EXPECT_EQ (p.longName, "Gain\n*Output level");
    EXPECT_FALSE (p.isResettable);
    EXPECT_EQ (list.params[0], &p);
    EXPECT_EQ (p.parameterList, &list); // left as it was

    // The old registry is gone: the control is no longer marked.
    EXPECT_EQ (p.controls->size(), 0);
    // Marking the new, empty registry must not reach the control that sat in the old one.
    p.controls->triggerUpdate (nullptr, -1);
    p.controls->checkUpdate();
    EXPECT_EQ (control.updates, 0);

    // The log kind is always resettable.
    static_cast<VKParamFloatLog&> (list.param (1)).assignParam ("Freq", 1, 20, 20000, 100, {}, list.params.get());
    EXPECT_TRUE (list.param (1).isResettable);
}

TEST (VKParam, GesturesReachTheHostOnce)
{
    TableList list ({ { VKParam::kindFloat, 0, 1, 0 }, { VKParam::kindFloat, 0, 1, 0, false },
                      { VKParam::kindInt, 0, 3, 0 } });
    HostProcessor processor;
    // HostEvents records the host index of each gesture begin and end that the processor reports.
    HostEvents host;
    processor.addListener (&host);
    list.initParams (processor);

    auto& published = list.param (2);
    published.endChangeGesture(); // without a begin: nothing
    published.beginChangeGesture();
    // A second begin inside a gesture is not sent again, and likewise the second end after the
    // gesture has closed.
    published.beginChangeGesture();
    EXPECT_TRUE (published.isInGesture);
    published.endChangeGesture();
    published.endChangeGesture();
    EXPECT_FALSE (published.isInGesture);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { 1 }); // host index 1: parameter 1 is not published
    EXPECT_EQ (host.gestureEnds, std::vector<int> { 1 });

    auto& unpublished = list.param (1);
    // An unpublished parameter has no host object, so its gesture neither starts nor reaches the
    // listener.
    unpublished.beginChangeGesture();
    EXPECT_FALSE (unpublished.isInGesture);
    EXPECT_EQ (host.gestureBegins.size(), 1u);
    // The listener is detached because host is destroyed before processor, in reverse order of
    // declaration.
    processor.removeListener (&host);
}
