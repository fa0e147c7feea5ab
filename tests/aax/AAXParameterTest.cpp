// Strings, parameters, the effect-parameters base, the packet dispatcher and the editor base.

#include "AAXTestHost.h"

#include "host/aax/AAX_CEffectGUI.h"
#include "host/aax/AAX_CEffectParameters.h"
#include "host/aax/AAX_CParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <atomic>
#include <cstring>
#include <thread>

namespace
{
using FloatParameter = AAX_CParameter<float>;
// Shared by every test in this file: a 0..1 linear taper and a three-decimal display.
const AAX_CLinearTaperDelegate<float, 0> unitTaper (0.0f, 1.0f);
const AAX_CNumberDisplayDelegate<float, 3u, 0u> threeDecimals;

TEST (AAXString, NumbersAndParts)
{
    // The second argument is the number of decimals; AppendNumber appends to any existing text and
    // returns the string, so calls chain.
    EXPECT_STREQ (AAX_CString().AppendNumber (0.5, 3).Get(), "0.500");
    EXPECT_STREQ (AAX_CString().AppendNumber (-1.23456, 2).Get(), "-1.23");
    EXPECT_STREQ (AAX_CString().AppendNumber (2.0, 0).Get(), "2");
    EXPECT_STREQ (AAX_CString ("x").AppendNumber (1.0, 1).Get(), "x1.0");

    const struct
    {
        const char* text;
        bool ok;
        double value;
    } reads[] = { { "2.5", true, 2.5 }, { " 2.5", true, 2.5 }, { "2.5 dB", true, 2.5 }, { "", false, 0.0 },
                  { "1e999", false, 0.0 }, { "abc", false, 0.0 }, { "-3e2", true, -300.0 } };
    // Leading spaces and trailing text are accepted; empty, non-numeric and out-of-range (1e999)
    // text fails, and each failing row expects 0.0, so a failed read overwrites the 99.0 with
    // zero.
    for (const auto& r : reads)
    {
        double value = 99.0;
        EXPECT_EQ (AAX_CString (r.text).ToDouble (&value), r.ok) << r.text;
        EXPECT_EQ (value, r.value) << r.text;
    }

    AAX_CString whole;
    // A length past the end is cut to the characters there, so the whole "abc" is copied.
    AAX_CString ("abc").SubString (0, 10, &whole);
    EXPECT_STREQ (whole.Get(), "abc");
    // A null text builds an empty string.
    EXPECT_TRUE (AAX_CString (nullptr) == AAX_CString (""));
    // The reported limit is one less than the uint32_t maximum.
    EXPECT_EQ (AAX_CString().MaxLength(), 4294967294u);
}

TEST (AAXParameter, StepsTaperAndDisplay)
{
    FloatParameter p ("p", AAX_CString ("Param"), 0.0f, unitTaper, threeDecimals, true);
    // A new parameter has 128 steps, so the top normalized value 1.0 is step 127.
    EXPECT_EQ (p.GetNumberOfSteps(), 128u);
    EXPECT_EQ (p.GetStepValueFromNormalizedValue (1.0), 127u);
    EXPECT_EQ (p.GetNormalizedValueFromStep (127), 1.0);
    // A step past the last clamps to the top, 1.0.
    EXPECT_EQ (p.GetNormalizedValueFromStep (200), 1.0);
    p.SetNumberOfSteps (2);
    // With 2 steps the step is the rounded normalized value: 0.49 gives step 0 and 0.5 gives step
    // 1.
    EXPECT_EQ (p.GetStepValueFromNormalizedValue (0.49), 0u);
    EXPECT_EQ (p.GetStepValueFromNormalizedValue (0.5), 1u);
    EXPECT_EQ (p.GetNormalizedValueFromStep (1), 1.0);
    p.SetNumberOfSteps (0); // refused: the count stays
    EXPECT_EQ (p.GetNumberOfSteps(), 2u);
    // With one step only step 0 exists, so setting step 1 leaves the value at 0.0.
    p.SetNumberOfSteps (1);
    p.SetStepValue (1);
    EXPECT_EQ (p.GetNormalizedValue(), 0.0);

    // The taper clamps both ways: 1.5 maps to the top of the range and -2 to normalized 0.
    EXPECT_EQ (unitTaper.NormalizedToReal (1.5), 1.0f);
    EXPECT_EQ (unitTaper.RealToNormalized (-2.0f), 0.0);
    // A range of zero width maps any real value to the middle, 0.5.
    EXPECT_EQ ((AAX_CLinearTaperDelegate<float, 0> (3.0f, 3.0f).RealToNormalized (7.0f)), 0.5);

    // Rows with length -1 use the form without a length; the others cut to at most that many
    // characters: "0.500" in 4 gives "0.50", in 2 gives "0" without its point, and 123.456 in 4
    // gives "123".
    const struct
    {
        float value;
        int32_t length;
        const char* text;
    } texts[] = { { 0.5f, -1, "0.500" }, { 0.5f, 4, "0.50" }, { 0.5f, 2, "0" }, { 0.5f, 0, "" }, { 123.456f, 4, "123" },
                  { 0.5f, 10, "0.500" } };
    for (const auto& t : texts)
    {
        AAX_CString text;
        if (t.length < 0)
            threeDecimals.ValueToString (t.value, &text);
        else
            threeDecimals.ValueToString (t.value, t.length, &text);
        EXPECT_STREQ (text.Get(), t.text) << t.value << " " << t.length;
    }
    float parsed = 1.0f;
    EXPECT_TRUE (threeDecimals.StringToValue (AAX_CString ("2.5"), &parsed));
    EXPECT_EQ (parsed, 2.5f);
    EXPECT_FALSE (threeDecimals.StringToValue (AAX_CString ("dB"), &parsed));
    // A failed parse sets the output to 0 rather than keeping the 2.5.
    EXPECT_EQ (parsed, 0.0f);

    // A value text asked for with a length is not cut by the float parameter.
    AAX_CString full;
    // p is still at 0.0, and the full three-decimal text comes back although only 1 character was
    // asked for.
    p.GetValueString (1, &full);
    EXPECT_STREQ (full.Get(), "0.000");
}

TEST (AAXParameter, ShortenedNames)
{
    FloatParameter p ("p", AAX_CString ("Twelve chars"), 0.0f, unitTaper, threeDecimals, true);
    // The shortened names stand beside the full name; for a given length the longest one that fits
    // is chosen.
    p.AddShortenedName (AAX_CString ("Four"));
    p.AddShortenedName (AAX_CString ("EightChr"));
    // Length 10 gets the 8-character name; 5 gets "Four", and so does 2, where nothing fits and
    // the shortest is used; 12 fits the whole 12-character name, and -1 asks for the full name.
    const std::pair<int, const char*> cases[] = { { 10, "EightChr" }, { 5, "Four" }, { 2, "Four" }, { 12, "Twelve chars" },
                                                  { -1, "Twelve chars" } };
    for (const auto& [length, name] : cases)
        EXPECT_STREQ (p.ShortenedName (length).Get(), name) << length;
}

//==============================================================================
// An effect-parameters object with a few float parameters, on our host's context.
class TestEffect : public AAX_CEffectParameters
{
public:
    // Adds one float parameter at 0.25 for each entry in ids and, with withBypass, a bypass
    // parameter bound to packet field 3; returning initResult lets a test make initialisation
    // fail.
    AAX_Result EffectInit() override
    {
        for (const char* id : ids)
        {
            auto* p = new FloatParameter (id, AAX_CString (id), 0.25f, unitTaper, threeDecimals, true);
            mParameterManager.AddParameter (p);
        }
        if (withBypass)
        {
            mParameterManager.AddParameter (new FloatParameter ("MasterBypassID", AAX_CString ("Bypass"), 0.0f, unitTaper, threeDecimals, true));
            mPacketDispatcher.RegisterPacket ("MasterBypassID", 3);
        }
        return initResult;
    }

    // Tests change these fields before Initialize to shape the effect.
    std::vector<const char*> ids { "Gain", "Tone" };
    bool withBypass = true;
    AAX_Result initResult = AAX_SUCCESS;
    // These accessors open the base class's protected members to the tests.
    AAX_CParameterManager& manager() { return mParameterManager; }
    AAX_CPacketDispatcher& dispatcher() { return mPacketDispatcher; }
    std::set<std::string>& filtered() { return mFilteredParameters; }
    // Lets a test put the change counter anywhere, including past the signed range.
    void setChangeCount (uint32_t n) { mNumPlugInChanges = n; }
};

struct AAXEffect : ::testing::Test
{
    // The constructor's AddRef is balanced by the destructor's Release; there is no SetUp, so each
    // test calls Initialize itself and one can make it fail.
    AAXEffect() : context (new aaxhost::Context (aaxhost::Versions(), log)), effect (new TestEffect())
    {
        effect->AddRef();
    }
    ~AAXEffect() override
    {
        effect->Uninitialize();
        effect->Release();
        context->release();
    }
    // The effect and the editor take the context through this controller interface.
    IACFUnknown* unknown() { return static_cast<AAX_IACFController_V3*> (context); }

    aaxhost::Log log;
    aaxhost::Context* context;
    TestEffect* effect;
};

TEST_F (AAXEffect, RequestConfirmAndQueries)
{
    ASSERT_EQ (effect->Initialize (unknown()), 0);
    // Gain and Tone are chunked, the bypass is not, though all three are registered with the host.
    EXPECT_EQ (effect->NumChunkedParameters(), 2);
    EXPECT_EQ (context->registered.size(), 3u);

    // A second parameter of an identifier already present is neither taken nor registered.
    FloatParameter duplicate ("Gain", AAX_CString ("Other"), 0.0f, unitTaper, threeDecimals, true);
    // duplicate lives on the stack; the manager leaves it out, so "Gain" keeps its first name.
    effect->manager().AddParameter (&duplicate);
    EXPECT_EQ (effect->manager().NumParameters(), 3);
    EXPECT_EQ (context->registered.size(), 3u);
    EXPECT_STREQ (effect->manager().GetParameterByID ("Gain")->Name().Get(), "Gain");

    // A set is only a request: touch, request, release; the value changes on confirmation.
    log.clear();
    EXPECT_EQ (effect->SetParameterNormalizedValue ("Gain", 0.8), 0);
    // The value in the request is logged with six decimals.
    EXPECT_EQ (log.lines(), (std::vector<std::string> { "automation.touch Gain", "automation.request Gain 0.800000", "automation.release Gain" }));
    double value = 0;
    effect->GetParameterNormalizedValue ("Gain", &value);
    EXPECT_EQ (value, 0.25);
    context->confirmRequests (effect);
    effect->GetParameterNormalizedValue ("Gain", &value);
    EXPECT_FLOAT_EQ ((float) value, 0.8f);
    // Confirmation sets the parameter, reports the current value to the host and counts as one
    // plug-in change.
    EXPECT_FLOAT_EQ ((float) context->currentValues["Gain"], 0.8f);
    int32_t changes = 0;
    effect->GetNumberOfChanges (&changes);
    EXPECT_EQ (changes, 1);
    // The same value again changes nothing but still marks the packet dirty.
    effect->UpdateParameterNormalizedValue ("Gain", effect->manager().GetParameterByID ("Gain")->GetNormalizedValue(), 0);
    effect->GetNumberOfChanges (&changes);
    EXPECT_EQ (changes, 1);

    // Relative changes clamp to the range; a missing identifier changes nothing.
    effect->UpdateParameterNormalizedValue ("Tone", 0.8, 0);
    effect->SetParameterNormalizedRelative ("Tone", 0.5);
    EXPECT_EQ (context->pendingRequests.back().second, 1.0);
    // That request was never confirmed, so Tone is still 0.8 and -1.0 asks for -0.2, clamped to
    // 0.0.
    effect->SetParameterNormalizedRelative ("Tone", -1.0);
    EXPECT_EQ (context->pendingRequests.back().second, 0.0);
    EXPECT_EQ (effect->SetParameterNormalizedRelative ("Nope", 0.1), AAX_ERROR_INVALID_PARAMETER_ID);
    // The update form moves the value itself, clamped the same way.
    effect->UpdateParameterNormalizedValue ("Tone", 0.8, 0);
    // 0.8 + 0.5 clamps to 1.0; then 1.0 - 0.25 gives 0.75.
    effect->UpdateParameterNormalizedRelative ("Tone", 0.5);
    effect->GetParameterNormalizedValue ("Tone", &value);
    EXPECT_EQ (value, 1.0);
    effect->UpdateParameterNormalizedRelative ("Tone", -0.25);
    effect->GetParameterNormalizedValue ("Tone", &value);
    EXPECT_DOUBLE_EQ (value, 0.75);
    EXPECT_EQ (effect->UpdateParameterNormalizedRelative ("Nope", 0.1), AAX_ERROR_INVALID_PARAMETER_ID);

    AAX_CString text ("x");
    // An unknown identifier still returns success for the name, with the text emptied.
    EXPECT_EQ (effect->GetParameterName ("Nope", &text), 0);
    EXPECT_STREQ (text.Get(), "");
    EXPECT_EQ (effect->GetParameterNormalizedValue ("Nope", &value), AAX_ERROR_INVALID_PARAMETER_ID);
    // A negative index fails and empties the output.
    EXPECT_EQ (effect->GetParameterIDFromIndex (-1, &text), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_STREQ (text.Get(), "");
    int32_t index = 0;
    EXPECT_EQ (effect->GetParameterIndex ("Nope", &index), AAX_ERROR_INVALID_PARAMETER_ID);
    // A failed index lookup writes -1.
    EXPECT_EQ (index, -1);
    EXPECT_EQ (effect->GetMasterBypassParameter (&text), 0);
    EXPECT_STREQ (text.Get(), "MasterBypassID");

    // A counter past the signed range is not reported.
    effect->setChangeCount (0x80000000u);
    changes = 7;
    // 0x80000000 is one past the int32_t maximum, so the output keeps the 7 it held.
    effect->GetNumberOfChanges (&changes);
    EXPECT_EQ (changes, 7);
}

TEST_F (AAXEffect, NameOfLength)
{
    ASSERT_EQ (effect->Initialize (unknown()), 0);
    auto* gain = effect->manager().GetParameterByID ("Gain");
    gain->SetName (AAX_CString ("Gain control"));
    // The results below show the newline splitting this into two shortened names, "Gain" and "Gn".
    gain->AddShortenedName (AAX_CString ("Gain\nGn"));
    // Length 3 gets "Gn"; 10 gets "Gain" since "Gain control" is 12; unlike ShortenedName, this
    // call cuts to the length, so 1 gives "G" and 0 gives "".
    const std::pair<int, const char*> cases[] = { { 3, "Gn" }, { 10, "Gain" }, { 1, "G" }, { 0, "" } };
    for (const auto& [length, name] : cases)
    {
        AAX_CString out ("unchanged");
        EXPECT_EQ (effect->GetParameterNameOfLength ("Gain", &out, length), 0);
        EXPECT_STREQ (out.Get(), name) << length;
    }
    // A null output is refused with a string conversion error.
    EXPECT_EQ (effect->GetParameterNameOfLength ("Gain", nullptr, 3), AAX_ERROR_INVALID_STRING_CONVERSION);
}

TEST_F (AAXEffect, LifecycleAndNotifications)
{
    // EffectInit's failure comes back from Initialize unchanged.
    effect->initResult = AAX_ERROR_UNIMPLEMENTED;
    EXPECT_EQ (effect->Initialize (unknown()), AAX_ERROR_UNIMPLEMENTED);
    // After the failed init nothing is filtered, counted or registered, and controller and
    // transport are null after Uninitialize.
    EXPECT_TRUE (effect->filtered().empty());
    EXPECT_EQ (effect->Uninitialize(), 0);
    EXPECT_EQ (effect->Controller(), nullptr);
    EXPECT_EQ (effect->Transport(), nullptr);
    int32_t count = -1;
    effect->GetNumberOfParameters (&count);
    EXPECT_EQ (count, 0);
    EXPECT_TRUE (context->registered.empty());

    const int32_t zero = 0;
    // A notification with a 4-byte payload is accepted with success.
    EXPECT_EQ (effect->NotificationReceived (AAX_eNotificationEvent_ASPreviewState, &zero, 4), 0);

    // QueryInterface answers the four effect-parameters versions and the root only.
    void* out = nullptr;
    ASSERT_EQ (effect->QueryInterface (IID_IAAXEffectParametersV3, &out), 0);
    // QueryInterface adds a reference, so releasing it returns 1: the fixture's own reference
    // remains.
    EXPECT_EQ (static_cast<IACFUnknown*> (out)->Release(), 1u);
    EXPECT_EQ (effect->QueryInterface (IID_IAAXEffectGUIV1, &out), ACF_E_NOINTERFACE);
}

TEST_F (AAXEffect, BypassPacketIsPostedOncePerChange)
{
    ASSERT_EQ (effect->Initialize (unknown()), 0);
    // The first call posts the bypass packet on field 3, a 4-byte float; the second posts nothing
    // since that packet is no longer dirty.
    EXPECT_EQ (effect->GenerateCoefficients(), 0);
    EXPECT_EQ (context->packetCounts[3], 1);
    EXPECT_EQ (context->packets[3].size(), 4u);
    EXPECT_EQ (effect->GenerateCoefficients(), 0);
    EXPECT_EQ (context->packetCounts[3], 1);
    // Changing the bypass dirties its packet again, so the next call posts it once more, with the
    // new value 1.0.
    effect->UpdateParameterNormalizedValue ("MasterBypassID", 1.0, 0);
    effect->GenerateCoefficients();
    EXPECT_EQ (context->packetCounts[3], 2);
    float posted = 0;
    std::memcpy (&posted, context->packets[3].data(), 4);
    EXPECT_EQ (posted, 1.0f);

    // Two parameters on one field share a packet: posted once.
    effect->dispatcher().RegisterPacket ("Gain", 5);
    effect->dispatcher().RegisterPacket ("Tone", 5);
    effect->GenerateCoefficients();
    EXPECT_EQ (context->packetCounts[5], 1);
    // Both dirty marks land on the same packet, which is posted only once more.
    effect->dispatcher().SetDirty ("Gain");
    effect->dispatcher().SetDirty ("Tone");
    effect->GenerateCoefficients();
    EXPECT_EQ (context->packetCounts[5], 2);
    // An unknown identifier is ignored with success.
    EXPECT_EQ (effect->dispatcher().SetDirty ("Nope"), 0);

    // A handler that fails leaves its packet clean and unposted.
    struct Failing : AAX_IPacketHandler
    {
        AAX_IPacketHandler* Clone() const override { return new Failing(); }
        // Always fails, so its packet never reaches the host.
        AAX_Result Call (AAX_CParamID, AAX_CPacket&) const override { return AAX_ERROR_NULL_OBJECT; }
    } failing;
    effect->dispatcher().RegisterPacket ("Failing", 9, &failing);
    EXPECT_EQ (effect->GenerateCoefficients(), 0);
    // GenerateCoefficients still returns success, and nothing is posted on field 9.
    EXPECT_EQ (context->packetCounts.count (9), 0u);
    // A handler built with a null member function reports a null object when called.
    const AAX_CPacketHandler<TestEffect> empty (effect, (AAX_CPacketHandler<TestEffect>::OneArg) nullptr);
    AAX_CPacket packet (1);
    EXPECT_EQ (empty.Call ("x", packet), AAX_ERROR_NULL_OBJECT);
}

// A host confirms values on one thread and asks for coefficients on another.
TEST_F (AAXEffect, ConfirmationsWhileCoefficientsAreDispatched)
{
    ASSERT_EQ (effect->Initialize (unknown()), 0);
    effect->dispatcher().RegisterPacket ("Gain", 5);
    std::atomic<bool> done { false };
    std::thread coefficients ([&] {
        while (! done.load())
            effect->GenerateCoefficients();
    });
    for (int i = 0; i < 2000; ++i)
        effect->UpdateParameterNormalizedValue (i % 2 == 0 ? "Gain" : "MasterBypassID", (i % 7) / 7.0, 0);
    done = true;
    coefficients.join();
    // After the join one more call posts what the last update left dirty: the last Gain update is
    // at i = 1998, and 1998 % 7 = 3, so 3/7 is expected.
    effect->GenerateCoefficients();
    float posted = -1.0f;
    std::memcpy (&posted, context->packets[5].data(), 4);
    EXPECT_FLOAT_EQ (posted, (float) (1998 % 7) / 7.0f);
}

TEST (AAXMutex, NestedGuardsLockOnceAndOtherThreadsWait)
{
    AAX_CMutex mutex;
    // Lock returns true when it takes the mutex and false when this thread already holds it, so
    // the nested Lock needs no Unlock of its own.
    EXPECT_TRUE (mutex.Lock());
    EXPECT_FALSE (mutex.Lock());
    mutex.Unlock();
    bool taken = false;
    std::thread other ([&] {
        taken = mutex.Lock();
        mutex.Unlock();
    });
    // join makes the other thread's write to taken visible here.
    other.join();
    EXPECT_TRUE (taken) << "locking twice and unlocking once leaves it unlocked";
}

//==============================================================================
class TestGUI : public AAX_CEffectGUI
{
public:
    // Each hook only records or counts its call, for the checks below.
    AAX_Result ParameterUpdated (AAX_CParamID id) override
    {
        updates.emplace_back (id);
        return 0;
    }
    void CreateViewContents() override { ++contents; }
    void CreateViewContainer() override { ++containers; }
    void DeleteViewContainer() override { ++deletions; }
    int contents = 0, containers = 0, deletions = 0;
    std::vector<std::string> updates;
};

// A view container of our host: an X11 window id that nobody draws into.
class FakeView : public aaxhost::ViewBase
{
public:
    // An X11 window type with a fixed pointer, checked through GetViewContainerPtr.
    int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
    void* GetPtr() override { return (void*) 0x1234; }
    AAX_Result SetViewSize (AAX_Point&) override { return 0; }
};

TEST_F (AAXEffect, EditorObjectAttachDetach)
{
    effect->ids = { "a", "b", "c", "d" }; // four and the bypass: five parameters
    ASSERT_EQ (effect->Initialize (unknown()), 0);
    // The editor reaches the effect's parameters through this context field, which the test clears
    // at the end.
    context->effectForGUI = static_cast<AAX_IACFEffectParameters_V4*> (effect);
    // Live host objects are counted before the editor so the end can check that every wrapper it
    // made was freed.
    const int hostObjects = aaxhost::Object::liveObjects();
    {
        auto* gui = new TestGUI();
        gui->AddRef();
        // Without a controller, Initialize fails before CreateViewContents.
        EXPECT_EQ (gui->Initialize (nullptr), AAX_ERROR_NOT_INITIALIZED);
        EXPECT_EQ (gui->contents, 0);
        ASSERT_EQ (gui->Initialize (unknown()), 0);
        EXPECT_EQ (gui->contents, 1);

        auto* view = new FakeView();
        IACFUnknown* viewUnknown = view->unknown();
        for (int attach = 0; attach < 2; ++attach)
        {
            gui->updates.clear();
            // Each attach creates the container and reports every parameter once, in the order
            // they were added, bypass last.
            gui->SetViewContainer (viewUnknown);
            EXPECT_EQ (gui->GetViewContainerPtr(), (void*) 0x1234);
            EXPECT_EQ (gui->updates, (std::vector<std::string> { "a", "b", "c", "d", "MasterBypassID" }));
            // Detaching clears the pointer and calls DeleteViewContainer.
            gui->SetViewContainer (nullptr);
            EXPECT_EQ (gui->GetViewContainerPtr(), nullptr);
        }
        EXPECT_EQ (gui->containers, 2);
        EXPECT_EQ (gui->deletions, 2);
        gui->SetViewContainer (viewUnknown);
        gui->SetViewContainer (viewUnknown); // a replacement frees the wrapper it replaces

        void* out = nullptr;
        // The editor answers its own interface, not the effect-parameters one.
        EXPECT_EQ (gui->QueryInterface (IID_IAAXEffectParametersV1, &out), ACF_E_NOINTERFACE);
        ASSERT_EQ (gui->QueryInterface (IID_IAAXEffectGUIV1, &out), 0);
        static_cast<IACFUnknown*> (out)->Release();
        EXPECT_EQ (gui->Uninitialize(), 0);
        // A second Uninitialize also returns success.
        EXPECT_EQ (gui->Uninitialize(), 0);
        // Uninitialising lets the links go, not the window the host attached.
        EXPECT_EQ (gui->GetViewContainerPtr(), (void*) 0x1234);
        // Neither the replacement nor uninitialising called DeleteViewContainer again.
        EXPECT_EQ (gui->deletions, 2);
        gui->Release();
        // The test drops its own reference to the view last.
        viewUnknown->Release();
    }
    // Every view-container wrapper let its reference go.
    EXPECT_EQ (aaxhost::Object::liveObjects(), hostObjects);
    context->effectForGUI = nullptr;
}
} // namespace
