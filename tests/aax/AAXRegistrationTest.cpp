// Results, tracing, the component base, registration and the host-interface wrappers.

#include "AAXTestHost.h"
#include "AAXTestSupport.h"

#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_CheckedResult.h"
#include "host/aax/AAX_Exception.h"
#include "host/aax/AAX_Registration.h"
#include "host/aax/AAX_VAutomationDelegate.h"
#include "host/aax/AAX_VCollection.h"
#include "host/aax/AAX_VController.h"
#include "host/aax/AAX_VHostServices.h"
#include "host/aax/AAX_VTransport.h"
#include "host/aax/AAX_CString.h"
#include "host/aax/CACFUnknown.h"
#include "host/aax/AAX_VViewContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
using aaxtest::thunkCalls;

// Host services of a test host for the length of one test.
struct ScopedServices
{
    // The members are constructed in declaration order, so `log` exists before the host is built
    // with a reference to it. The host is then installed as the process-wide services, so traces
    // from the code under test land in this log.
    explicit ScopedServices (aaxhost::Versions versions = {}) : host (new aaxhost::Host (versions, log))
    {
        AAX_CHostServices::Set (unknown());
    }
    ~ScopedServices()
    {
        // Services are cleared before the host is released, so no later trace can go to a host
        // that is being torn down.
        AAX_CHostServices::Set (nullptr);
        // Drops the reference the constructor made with new. Tests that end by checking
        // aaxhost::Object::liveObjects() for zero rely on this being the last reference.
        unknown()->Release();
    }
    // The cast goes through IACFComponentFactory so that every place handing a host out as an
    // IACFUnknown uses the same base. The tests cast a host the same way when they release it.
    IACFUnknown* unknown() { return static_cast<IACFComponentFactory*> (host); }

    aaxhost::Log log;
    aaxhost::Host* host;
};

TEST (AAXResults, NamesAndWhatTexts)
{
    // Codes without a name, whether positive or close to a named code (-20047 beside -20046), all
    // map to the same placeholder text.
    const std::pair<int, const char*> names[] = {
        { 0, "AAX_SUCCESS" }, { -20046, "AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW" }, { -20004, "AAX_ERROR_NULL_OBJECT" },
        { -20029, "<unknown error code>" }, { -20047, "<unknown error code>" }, { 1, "<unknown error code>" },
    };
    for (const auto& [code, name] : names)
        EXPECT_STREQ (AAX::AsStringResult (code), name) << code;

    // What() gives the name followed by the number in parentheses. CreateWhat joins description,
    // function and line with the fixed labels func: and line:.
    const AAX::Exception::ResultError error (-20004);
    EXPECT_EQ (error.What(), "AAX_ERROR_NULL_OBJECT (-20004)");
    EXPECT_EQ (error.Result(), -20004);
    EXPECT_EQ (AAX::Exception::Any ("plain").What(), "plain");
    EXPECT_EQ (AAX::Exception::Any::CreateWhat ("d", "f", "7"), "d func:f line:7");
}

TEST (AAXResults, CheckedResultThrowsAfterOneTrace)
{
    ScopedServices services;
    EXPECT_NO_THROW (AAX_CheckedResult (0));
    try
    {
        // Constructing from a nonzero result throws at once, so the FAIL line runs only if the
        // constructor returns.
        AAX_CheckedResult failing (-20009);
        FAIL() << "no exception";
    }
    catch (const AAX::Exception::ResultError& error)
    {
        EXPECT_EQ (error.Result(), -20009);
    }
    // Exactly one log line: the failure is traced once, at the throw, before the exception reaches
    // the catch.
    const auto lines = services.log.lines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0], "trace 0x04000000 AAX_CheckedResult - throwing AAX_ERROR_UNIMPLEMENTED (-20009)");

    // A default-built result starts at success. Assigning a failure throws, yet the current result
    // stays 0 and the failure is kept in LastError, so the object stays usable after a caught
    // error.
    AAX_CheckedResult reused;
    EXPECT_THROW (reused = -20004, AAX::Exception::ResultError);
    EXPECT_EQ (reused.GetCurrentResult(), 0);
    EXPECT_EQ (reused.LastError(), -20004);
}

TEST (AAXHostServices, StartUpShutDownAndMissingVersions)
{
    // Outside start-up and shut-down nothing is reported, and that counts as success.
    EXPECT_EQ (AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, "dropped %d", 1), 0);
    {
        ScopedServices services;
        // While services are set, a second Set is ignored. The trace below still reaches this
        // test's log, so the second call changed nothing.
        AAX_CHostServices::Set (services.unknown()); // a second start-up keeps the first services
        EXPECT_EQ (AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, "kept %d", 2), 0);
        EXPECT_EQ (services.log.lines(), std::vector<std::string> { "trace 0x08000000 kept 2" });

        // A message longer than the buffer is cut at 511 characters, never written past it.
        services.log.clear();
        // 2000 characters are far past the limit. The kept line is the 17-character prefix plus
        // 511 characters, 528 in all.
        const std::string longText (2000, 'x');
        AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, "%s", longText.c_str());
        ASSERT_EQ (services.log.lines().size(), 1u);
        EXPECT_EQ (services.log.lines()[0].size(), std::string ("trace 0x08000000 ").size() + 511);
    }
    // The ScopedServices destructor has run at the closing brace, so the global services are unset
    // again.
    EXPECT_FALSE (AAX_CHostServices::IsSet());

    aaxhost::Log log;
    aaxhost::Versions onlyFirst;
    // Only version 1 of the host-services interface is offered. StackTrace answers unimplemented
    // and HandleAssertFailure answers null object, while Trace still succeeds through version 1.
    onlyFirst.hostServices = 1;
    auto* host = new aaxhost::Host (onlyFirst, log);
    {
        // The wrapper is built straight on the host, bypassing AAX_CHostServices, so the missing
        // versions are met directly.
        AAX_VHostServices services (static_cast<IACFComponentFactory*> (host));
        EXPECT_EQ (services.StackTrace (1, 1, "x"), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (services.HandleAssertFailure ("f", 1, "n", 1), AAX_ERROR_NULL_OBJECT);
        EXPECT_EQ (services.Trace (1, "x"), 0);
    }
    // The wrapper's scope has closed first, so its references are gone before the test drops its
    // own, and the live count can reach zero.
    static_cast<IACFComponentFactory*> (host)->Release();
    EXPECT_EQ (aaxhost::Object::liveObjects(), 0);
}

//==============================================================================
class CountedObject : public CACFUnknown
{
public:
    // Final releases are counted into a caller-owned integer, so the test can see an object go
    // away without touching it after it is gone.
    explicit CountedObject (int& finals) : finalReleases (finals) {}
    void FinalRelease() override { ++finalReleases; }
    int& finalReleases;
};

TEST (AAXComponentBase, ReferencesAndLiveObjects)
{
    // The active count is read relative to this baseline, because other objects in the process may
    // already be alive.
    const uint32_t before = CACFUnknown::GetActiveObjectCount();
    int finals = 0;
    auto* a = new CountedObject (finals);
    auto* b = new CountedObject (finals);
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), before + 2);
    // Here AAXCanUnloadNow answers the same active-object count, so a nonzero answer means objects
    // remain.
    EXPECT_EQ ((uint32_t) AAXCanUnloadNow (nullptr), before + 2);

    // out starts non-null so the test can see a failed query write nullptr into it.
    void* out = (void*) 1;
    EXPECT_EQ (a->InternalQueryInterface (IID_IAAXEffectGUIV1, &out), ACF_E_NOINTERFACE);
    EXPECT_EQ (out, nullptr);
    ASSERT_EQ (a->InternalQueryInterface (IID_IACFUnknown, &out), 0);
    // Objects start at a count of zero. The successful query took a to 1, so AddRef answers 2, and
    // the second Release reaches 0 and runs FinalRelease once.
    EXPECT_EQ (static_cast<IACFUnknown*> (out)->AddRef(), 2u);
    EXPECT_EQ (static_cast<IACFUnknown*> (out)->Release(), 1u);
    EXPECT_EQ (static_cast<IACFUnknown*> (out)->Release(), 0u);
    EXPECT_EQ (finals, 1);
    // b also starts at zero: one add and one release bring it back to 0, which runs the second
    // FinalRelease.
    b->InternalAddRef();
    b->InternalRelease();
    EXPECT_EQ (finals, 2);
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), before);
}

//==============================================================================
// Registration with our own host and a stand-in description callback.
AAX_Result describeFailing (AAX_ICollection*) { return AAX_ERROR_NULL_OBJECT; }
// Each callback ends the description differently: a thrown int, a std::exception, a library
// exception, or plain success. These exercise every catch branch of registration.
AAX_Result describeForeign (AAX_ICollection*) { throw 42; }
AAX_Result describeStd (AAX_ICollection*) { throw std::runtime_error ("bad description"); }
AAX_Result describeAny (AAX_ICollection*) { throw AAX::Exception::Any ("library fault"); }
AAX_Result describeNothing (AAX_ICollection*) { return AAX_SUCCESS; }

TEST (AAXRegistration, FailuresBecomeResultsAndTraces)
{
    struct Case
    {
        AAX_DescriptionCallback describe;
        // With pluginDefinition false, even a description that succeeds ends in -20004, as the
        // second row expects.
        bool pluginDefinition;
        ACFRESULT result;
        const char* trace;
    };
    const Case cases[] = {
        { describeFailing, true, -20004, "trace 0x08000000 AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)" },
        { describeNothing, false, -20004, "trace 0x08000000 AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)" },
        { describeForeign, true, -20042, "trace 0x08000000 AAXRegisterPlugin exception caught: unknown" },
        { describeStd, true, -20042, "trace 0x08000000 AAXRegisterPlugin exception caught: bad description" },
        { describeAny, true, -20042, "trace 0x08000000 AAXRegisterPlugin exception caught: library fault" },
        { describeNothing, true, 0, nullptr },
    };
    for (const auto& c : cases)
    {
        aaxhost::Versions versions;
        versions.pluginDefinition = c.pluginDefinition;
        ScopedServices services (versions);
        // A recognizable non-null pointer that is never dereferenced. After a failure it proves
        // *out was not written.
        IACFPluginDefinition* passed = reinterpret_cast<IACFPluginDefinition*> (0x1234);
        IACFPluginDefinition* out = passed;
        EXPECT_EQ (AAXRegisterPluginWith (c.describe, services.unknown(), &out), c.result);
        if (c.describe != describeNothing)
        {
            EXPECT_EQ (out, passed) << "a failed description leaves *out as the host passed it";
        }
        bool traced = false;
        // The expected line may sit among other log lines. A row without a trace passes only if no
        // line matched, so traced stays false.
        for (const auto& line : services.log.lines())
            traced = traced || (c.trace != nullptr && line == c.trace);
        EXPECT_EQ (traced, c.trace != nullptr) << (c.trace ? c.trace : "no trace");
        // On success, out holds a definition carrying a reference the test must drop, or the final
        // liveObjects check would not reach zero.
        if (c.result == 0 && out != nullptr)
            out->Release();
    }
    EXPECT_EQ (aaxhost::Object::liveObjects(), 0);
}

TEST (AAXRegistration, ExportFunctionsOutsideRegistration)
{
    unsigned long long version = 0;
    EXPECT_EQ (AAXGetSDKVersion (&version), 0);
    EXPECT_EQ (version, 0x0000020300C96BF5ULL);
    void* factory = (void*) 1;
    // Outside a registration, the factory query is unimplemented, and it clears the out pointer it
    // was given.
    EXPECT_EQ (AAXGetClassFactory (nullptr, IID_IACFUnknown, IID_IACFUnknown, &factory), -20009);
    EXPECT_EQ (factory, nullptr);
    IACFComponentDefinition* component = reinterpret_cast<IACFComponentDefinition*> (1);
    // Component registration outside a registration reports success but hands back a null
    // component.
    EXPECT_EQ (AAXRegisterComponent (nullptr, 0, &component), 0);
    EXPECT_EQ (component, nullptr);
}

//==============================================================================
TEST (AAXDescriptionWrappers, MissingVersionsAndStemCheck)
{
    aaxhost::Log log;
    aaxhost::Versions old;
    // These are version-1 descriptors and property map, with no description host. The wrappers
    // must answer for the calls these interfaces lack.
    old.effectDescriptor = 1;
    old.componentDescriptor = 1;
    old.propertyMap = 1;
    old.descriptionHost = false;
    auto* host = new aaxhost::Host (old, log);
    {
        AAX_VCollection collection (static_cast<IACFComponentFactory*> (host));
        EXPECT_EQ (collection.DescriptionHost(), nullptr);
        // A null effect descriptor is refused as a null object before anything reaches the host.
        EXPECT_EQ (collection.AddEffect ("id", nullptr), AAX_ERROR_NULL_OBJECT);
        AAX_IEffectDescriptor* effect = collection.NewDescriptor();
        EXPECT_EQ (effect->AddControlMIDINode (1, 0, "n", 0xFFFF), AAX_ERROR_UNIMPLEMENTED);
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        EXPECT_EQ (component->AddTemporaryData (1, 4), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (component->AddAudioIn (0), 0);

        AAX_IPropertyMap* map = component->NewPropertyMap();
        ASSERT_NE (map, nullptr);
        const struct
        {
            AAX_EProperty property;
            int32_t value;
            AAX_Result result;
        } stems[] = {
            { 51, 0x000D000A, -20039 }, { 51, 0x000C0008, 0 }, { 52, (int32_t) 0xFF9C0000, 0 },
            { 51, (int32_t) 0xFFFE0001, -20039 }, { 52, (int32_t) 0xFFFF0000, 0 }, { 53, 0x000D000A, 0 },
        };
        // Each row pairs a property with a packed value. Both values rejected under 51 return
        // -20039, while the first of them is accepted under 53, so the check is made per property.
        for (const auto& s : stems)
            EXPECT_EQ (map->AddProperty (s.property, s.value), s.result) << s.property << " " << std::hex << s.value;

        // Without version 3 the pointer properties of the process procedures stay with us.
        int marker = 0;
        const void* back = nullptr;
        EXPECT_EQ (map->AddPointerProperty (36, (const void*) &marker), 0);
        EXPECT_TRUE (map->GetPointerProperty (36, &back));
        EXPECT_EQ (back, &marker);
        // Property 43 is not kept locally the way 36 is, so the version-1 map answers
        // unimplemented.
        EXPECT_EQ (map->AddPointerProperty (43, (const void*) &marker), AAX_ERROR_UNIMPLEMENTED);
        // A null out pointer makes GetPointerProperty answer false, even for a property that is
        // stored.
        EXPECT_FALSE (map->GetPointerProperty (36, nullptr));

        // DuplicatePropertyMap copies the range 10 to 401 only.
        map->AddProperty (10, 1);
        map->AddProperty (401, 2);
        map->AddProperty (9, 3);
        map->AddProperty (402, 4);
        // Besides the plain values in range, the duplicate also gets the locally kept pointer
        // property 36, as checked at the end of this block.
        AAX_IPropertyMap* copy = component->DuplicatePropertyMap (map);
        AAX_CPropertyValue v = 0;
        EXPECT_TRUE (copy->GetProperty (10, &v));
        EXPECT_TRUE (copy->GetProperty (401, &v));
        EXPECT_FALSE (copy->GetProperty (9, &v));
        EXPECT_FALSE (copy->GetProperty (402, &v));
        const void* copied = nullptr;
        EXPECT_TRUE (copy->GetPointerProperty (36, &copied));
    }
    static_cast<IACFComponentFactory*> (host)->Release();
    EXPECT_EQ (aaxhost::Object::liveObjects(), 0);
}

// A procedure that does nothing: only its address is stored in the map.
void processNothing (void* const[], const void*) {}

TEST (AAXDescriptionWrappers, AddProcessProcFallbackWithoutVersion3)
{
    // The services are installed so the fallback's trace, checked at the end, lands in
    // services.log rather than in either host's log.
    ScopedServices services;
    aaxhost::Versions v2;
    // Version 2 of the component descriptor has no AddProcessProc of its own, so the wrapper
    // registers the procedures by hand.
    v2.componentDescriptor = 2;
    aaxhost::Log log;
    auto* host = new aaxhost::Host (v2, log);
    {
        AAX_VComponentDescriptor component (static_cast<IACFComponentFactory*> (host));
        EXPECT_EQ (component.AddProcessProc (nullptr, nullptr, 0), AAX_ERROR_NULL_OBJECT);
        AAX_IPropertyMap* map = component.NewPropertyMap();
        map->AddProperty (AAX_eProperty_PlugInID_Native, 1);
        map->AddPointerProperty (AAX_eProperty_NativeProcessProc, (const void*) &processNothing);

        AAX_CTypeID one[1] = { 77 };
        // The id buffer needs room for the ids and a trailing zero. One slot overflows and is left
        // untouched, at 77. Two slots get an id in two[0] and 0 in two[1].
        EXPECT_EQ (component.AddProcessProc (map, one, 1), AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW);
        EXPECT_EQ (one[0], 77u);
        AAX_CTypeID two[2] = { 77, 77 };
        EXPECT_EQ (component.AddProcessProc (map, two, 2), 0);
        EXPECT_NE (two[0], 0u);
        EXPECT_EQ (two[1], 0u);

        // A native buffer length goes to the host on a duplicate; the caller's map keeps it.
        map->AddProperty (AAX_eProperty_NativeAudioBufferLength, 256);
        AAX_CTypeID ids[4] = {};
        EXPECT_EQ (component.AddProcessProc (map, ids, 4), 0);
        AAX_CPropertyValue kept = 0;
        EXPECT_TRUE (map->GetProperty (AAX_eProperty_NativeAudioBufferLength, &kept));
        EXPECT_EQ (kept, 256);
    }
    // The by-hand path found its procedure pointer here, so nothing was traced into this host's
    // log.
    EXPECT_EQ (log.count ("trace"), 0u);
    static_cast<IACFComponentFactory*> (host)->Release();

    // Without the procedure pointer the host still decides, after a trace.
    aaxhost::Log log2;
    auto* host2 = new aaxhost::Host (v2, log2);
    {
        AAX_VComponentDescriptor component (static_cast<IACFComponentFactory*> (host2));
        AAX_IPropertyMap* map = component.NewPropertyMap();
        map->AddProperty (AAX_eProperty_PlugInID_AudioSuite, 1);
        // A null id buffer with a size of zero is accepted, so the caller may ignore the ids.
        EXPECT_EQ (component.AddProcessProc (map, nullptr, 0), 0);
    }
    static_cast<IACFComponentFactory*> (host2)->Release();
    // The missing-pointer trace goes through the global services, so it appears exactly once in
    // services.log.
    EXPECT_EQ (services.log.count ("trace 0x08000000 AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_NativeProcessProc"), 1u);
}

TEST (AAXDescriptionWrappers, AcquiredObjectsGiveTheHostsReferenceBack)
{
    aaxhost::Log log;
    aaxhost::Versions versions;
    versions.stemSupportLevel = 4;
    // The stem table entry checked below is read back through the acquired feature-info object.
    versions.stemTable[0x00010002] = 2;
    auto* host = new aaxhost::Host (versions, log);
    {
        AAX_VCollection collection (static_cast<IACFComponentFactory*> (host));
        ASSERT_NE (collection.DescriptionHost(), nullptr);
        // The acquired object belongs to the caller. unique_ptr deletes it, which returns the host
        // reference the wrapper holds.
        std::unique_ptr<AAX_IFeatureInfo> info (collection.DescriptionHost()->AcquireFeatureProperties (AAXATTR_ClientFeature_StemFormat));
        ASSERT_NE (info, nullptr);
        AAX_ESupportLevel level = 0;
        EXPECT_EQ (info->SupportLevel (level), 0);
        EXPECT_EQ (level, 4);
        // The property table is owned the same way and deleted at scope end, before the host is
        // released.
        std::unique_ptr<AAX_IPropertyMap> table (info->AcquireProperties());
        ASSERT_NE (table, nullptr);
        AAX_CPropertyValue entry = 0;
        EXPECT_TRUE (table->GetProperty (0x00010002, &entry));
        EXPECT_EQ (entry, 2);
    }
    static_cast<IACFComponentFactory*> (host)->Release();
    // Every host object, the feature information and its table included, is gone again.
    EXPECT_EQ (aaxhost::Object::liveObjects(), 0);
}

//==============================================================================
// A hand-built vtable is no C++ object: the sanitizer build's dynamic-type check (rightly)
// refuses calls through it, so the slot positions are checked by the release build alone.
#if defined(__SANITIZE_ADDRESS__)
#define GRW_SKIP_THUNK_TEST GTEST_SKIP() << "thunk objects have no type information for the sanitizers' check"
#else
#define GRW_SKIP_THUNK_TEST
#endif

// Each wrapper operation reaches the host position of its table, whatever its own slot order.
TEST (AAXSlotOrder, WrappersReachTheTabledPositions)
{
    GRW_SKIP_THUNK_TEST;
    // Each call through a ThunkObject records its slot position in thunkCalls().
    aaxtest::ThunkObject object;
    IACFUnknown* unknown = object.unknown();
    float f = 0;
    uint32_t u = 0;
    int32_t i = 0;
    int64_t l = 0;
    uint8_t b = 0;
    bool flag = false;
    double d = 0;
    AAX_CMidiPacket packet;
    AAX_Point point;

    struct Case
    {
        const char* name;
        std::function<void()> call;
        int position;
    };
    AAX_VController controller (unknown);
    AAX_VTransport transport (unknown);
    AAX_VViewContainer view (unknown);
    AAX_VAutomationDelegate automation (unknown);
    AAX_VPageTable table (unknown);
    // Built on nullptr: the slot cases below do not use it.
    AAX_VHostServices services (nullptr);
    // Positions are host slot numbers and do not follow the wrappers' own order. GetMeterCount
    // goes to 18, though it is listed before GetMeterClipped at 16.
    const Case cases[] = {
        { "GetEffectID", [&] { controller.GetEffectID (nullptr); }, 3 },
        { "GetSampleRate", [&] { controller.GetSampleRate (&f); }, 4 },
        { "PostPacket", [&] { controller.PostPacket (3, nullptr, 0); }, 12 },
        { "GetCurrentMeterValue", [&] { controller.GetCurrentMeterValue (0, &f); }, 13 },
        { "GetMeterPeakValue", [&] { controller.GetMeterPeakValue (0, &f); }, 14 },
        { "ClearMeterPeakValue", [&] { controller.ClearMeterPeakValue (0); }, 15 },
        { "GetMeterCount", [&] { controller.GetMeterCount (&u); }, 18 },
        { "GetMeterClipped", [&] { controller.GetMeterClipped (0, &b); }, 16 },
        { "ClearMeterClipped", [&] { controller.ClearMeterClipped (0); }, 17 },
        { "GetNextMIDIPacket", [&] { controller.GetNextMIDIPacket (&i, &packet); }, 19 },
        { "SendNotification", [&] { controller.SendNotification (1); }, 20 },
        { "GetHostName", [&] { controller.GetHostName (nullptr); }, 23 },
        { "GetIsAudioSuite", [&] { controller.GetIsAudioSuite (&b); }, 25 },
        { "GetCurrentTempo", [&] { transport.GetCurrentTempo (&d); }, 3 },
        { "GetCurrentTicksPerBeat", [&] { transport.GetCurrentTicksPerBeat (&u); }, 12 },
        { "IsMetronomeEnabled", [&] { transport.IsMetronomeEnabled (&i); }, 16 },
        { "IsTransportPlaying", [&] { transport.IsTransportPlaying (&flag); }, 5 },
        { "GetCurrentNativeSampleLocation", [&] { transport.GetCurrentNativeSampleLocation (&l); }, 8 },
        { "GetType", [&] { view.GetType(); }, 3 },
        { "SetViewSize", [&] { view.SetViewSize (point); }, 6 },
        { "HandleMultipleParametersMouseUp", [&] { view.HandleMultipleParametersMouseUp (nullptr, 0, 0); }, 12 },
        { "RegisterParameter", [&] { automation.RegisterParameter ("a"); }, 3 },
        { "PostSetValueRequest", [&] { automation.PostSetValueRequest ("a", 0.5); }, 5 },
        { "PostReleaseRequest", [&] { automation.PostReleaseRequest ("a"); }, 8 },
        { "GetTouchState", [&] { automation.GetTouchState ("a", &b); }, 9 },
        { "PageTable Clear", [&] { table.Clear(); }, 3 },
        { "MapParameterID", [&] { table.MapParameterID ("a", 0, 0); }, 11 },
        { "SetParameterNameVariation", [&] { table.SetParameterNameVariation ("a", AAX_CString ("x"), 1); }, 19 },
    };
    for (const auto& c : cases)
    {
        // The record is cleared before each call, so exactly one position must appear. A wrapper
        // that calls twice, or not at all, fails its row.
        thunkCalls().clear();
        c.call();
        EXPECT_EQ (thunkCalls(), std::vector<int> { c.position }) << c.name;
    }
}

TEST (AAXSlotOrder, DescriptionWrappersReachTheTabledPositions)
{
    GRW_SKIP_THUNK_TEST;
    aaxtest::ThunkObject object;
    aaxtest::ThunkFactory factory (object);
    // Descriptors come from the collection built on the factory, so the effect, component and map
    // calls below are recorded too.
    AAX_VCollection collection (&factory);
    auto* effect = collection.NewDescriptor();
    auto* component = effect->NewComponentDescriptor();
    auto* map = component->NewPropertyMap();
    ASSERT_NE (map, nullptr);
    AAX_CPropertyValue v = 0;
    const void* p = nullptr;
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int position;
    };
    const Case cases[] = {
        { "AddEffect", [&] { collection.AddEffect ("x", effect); }, 7 },
        { "SetManufacturerName", [&] { collection.SetManufacturerName ("x"); }, 8 },
        { "SetPackageVersion", [&] { collection.SetPackageVersion (1); }, 10 },
        { "AddComponent", [&] { effect->AddComponent (component); }, 3 },
        { "AddCategory", [&] { effect->AddCategory (1); }, 5 },
        { "AddProcPtr", [&] { effect->AddProcPtr (nullptr, 0); }, 7 },
        { "AddControlMIDINode", [&] { effect->AddControlMIDINode (1, 0, "x", 1); }, 11 },
        { "Clear", [&] { component->Clear(); }, 3 },
        { "AddReservedField", [&] { component->AddReservedField (0, 0); }, 4 },
        { "AddAudioIn", [&] { component->AddAudioIn (0); }, 5 },
        { "AddDataInPort", [&] { component->AddDataInPort (3, 4, 1); }, 11 },
        { "AddMIDINode", [&] { component->AddMIDINode (4, 0, "x", 1); }, 15 },
        { "AddMeters", [&] { component->AddMeters (8, nullptr, 0); }, 18 },
        { "AddTemporaryData", [&] { component->AddTemporaryData (1, 1); }, 19 },
        { "AddProcessProc", [&] { component->AddProcessProc (map, nullptr, 0); }, 20 },
        { "GetProperty", [&] { map->GetProperty (1, &v); }, 3 },
        { "AddProperty", [&] { map->AddProperty (11, 1); }, 4 },
        { "GetPointerProperty", [&] { map->GetPointerProperty (36, &p); }, 8 },
        { "AddPointerProperty", [&] { map->AddPointerProperty (36, (const void*) nullptr); }, 9 },
    };
    for (const auto& c : cases)
    {
        thunkCalls().clear();
        c.call();
        EXPECT_EQ (thunkCalls(), std::vector<int> { c.position }) << c.name;
    }
}

TEST (AAXRuntimeWrappers, MissingVersionsAnswerFixedResults)
{
    aaxhost::Log log;
    aaxhost::Versions first;
    first.controller = 1;
    first.transport = 1;
    first.viewContainer = 0;
    // Without a component factory, the controller cannot make table copies, whatever its version.
    first.componentFactory = false;
    auto* context = new aaxhost::Context (first, log);
    IACFUnknown* unknown = static_cast<AAX_IACFController_V3*> (context);
    {
        AAX_VController controller (unknown);
        uint8_t b = 0;
        float rate = 0;
        AAX_CString name;
        // Version 1 of the controller lacks these three calls, so the wrapper answers
        // unimplemented, while GetSampleRate exists in version 1.
        EXPECT_EQ (controller.SendNotification (1), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (controller.GetHostName (&name), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (controller.GetIsAudioSuite (&b), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (controller.GetSampleRate (&rate), 0);
        // No component factory: no table copies, even with a page-table controller.
        EXPECT_EQ (controller.CreateTableCopyForEffect (1, 2, 3, 0, 1), nullptr);

        AAX_VTransport transport (unknown);
        int32_t enabled = 0;
        double bpm = 0;
        EXPECT_EQ (transport.IsMetronomeEnabled (&enabled), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (transport.GetCurrentTempo (&bpm), 0);
        // The test context reports a tempo of 120 beats per minute.
        EXPECT_EQ (bpm, 120.0);

        // A view built on nullptr still answers 0 for SetViewSize and GetType, but unimplemented
        // for GetModifiers.
        AAX_VViewContainer view (nullptr);
        uint32_t modifiers = 0;
        AAX_Point size;
        EXPECT_EQ (view.GetPtr(), nullptr);
        EXPECT_EQ (view.GetModifiers (&modifiers), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (view.SetViewSize (size), 0);
        EXPECT_EQ (view.GetType(), 0);
        AAX_VPageTable table (nullptr);
        // A null page table answers unimplemented, while a null automation delegate answers null
        // object, so the code depends on the wrapper.
        EXPECT_EQ (table.Clear(), AAX_ERROR_UNIMPLEMENTED);
        AAX_VAutomationDelegate automation (nullptr);
        EXPECT_EQ (automation.PostTouchRequest ("a"), AAX_ERROR_NULL_OBJECT);
    }
    // The context is released through its own lowercase release, not through an interface's
    // Release.
    context->release();

    // With a factory the copy comes back as a wrapper the caller owns.
    aaxhost::Versions all;
    auto* full = new aaxhost::Context (all, log);
    {
        AAX_VController controller (static_cast<AAX_IACFController_V3*> (full));
        // The copy is a new wrapper owned by the caller, and unique_ptr deletes it before the
        // context is released.
        std::unique_ptr<AAX_IPageTable> copy (controller.CreateTableCopyForLayout ("e", "l", 0, 1));
        ASSERT_NE (copy, nullptr);
        int32_t pages = -1;
        EXPECT_EQ (copy->GetNumPages (pages), 0);
    }
    full->release();
    EXPECT_EQ (aaxhost::Object::liveObjects(), 0);
}
} // namespace
