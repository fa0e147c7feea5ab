// The built AAX bundle, loaded with dlopen and driven by our test host the way an AAX host does:
// registration, instances, parameters, chunks, rendering, MIDI and bypass.

#include "AAXTestHost.h"

#include "host/aax/AAX_CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// The bundle is loaded once in main before any test runs; every test registers against it and asks
// it about live instances through this one library.
aaxhost::Library bundle;
aaxhost::Log startupLog;
// Stays null until main creates it after a successful load; main passes it to startup and
// shutdown, and InstancesCountForUnloading asks canUnloadNow through it.
aaxhost::Host* startupHost = nullptr;

// The Host pointer is converted to IACFComponentFactory first, so the IACFUnknown handed to the
// bundle is that interface's base.
IACFUnknown* unknownOf (aaxhost::Host* host) { return static_cast<IACFComponentFactory*> (host); }

// Registers the bundle with a host of the given versions; the host keeps what was described.
struct Registered
{
    // Members initialise in declaration order (versions, log, host), so the host is built from an
    // already copied Versions and a constructed Log. The plug-in definition returned by
    // registration is released at once; only what the host recorded is kept.
    explicit Registered (aaxhost::Versions v = {}) : versions (v), host (new aaxhost::Host (versions, log))
    {
        IACFPluginDefinition* definition = nullptr;
        result = bundle.registerPlugin (unknownOf (host), &definition);
        if (definition != nullptr)
            definition->Release();
    }
    // Drops the reference this object took with new.
    ~Registered() { unknownOf (host)->Release(); }

    aaxhost::Versions versions;
    aaxhost::Log log;
    aaxhost::Host* host;
    // Holds registerPlugin's result; the tests require 0.
    ACFRESULT result = -1;

    // Finds the first component whose properties 51 and 52 equal the given input and output
    // formats; properties.at throws if a component lacks either key. When none matches it returns
    // components.size(), which the tests treat as not found: with two components, an absent pair
    // yields 2.
    size_t componentFor (int32_t in, int32_t out) const
    {
        const auto& components = host->registration.components;
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].properties.at (51) == in && components[i].properties.at (52) == out)
                return i;
        return components.size();
    }
};

// A function-local static, so the registration is made on first use, shared by every test that
// calls this, and lives until program exit.
Registered& stereoRegistration()
{
    static Registered registered;
    return registered;
}

// Three packets for notes 40, 47 and 52 at timestamps 0, 1 and 2. The default 0x90 gives velocity
// 100; passing 0x80 gives velocity 0, so one call starts the chord and another stops the same
// notes.
std::vector<AAX_CMidiPacket> chord (unsigned char status = 0x90)
{
    std::vector<AAX_CMidiPacket> packets;
    uint32_t time = 0;
    for (unsigned char note : { 40, 47, 52 })
    {
        AAX_CMidiPacket packet;
        packet.mTimestamp = time++;
        packet.mLength = 3;
        packet.mData[0] = status;
        packet.mData[1] = note;
        packet.mData[2] = status == 0x90 ? 100 : 0;
        packets.push_back (packet);
    }
    return packets;
}

// The largest absolute sample over all channels; 0 when there are no channels or no samples.
float peakOf (const std::vector<std::vector<float>>& channels)
{
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (float v : channel)
            peak = std::max (peak, std::abs (v));
    return peak;
}

// Renders `frames` in blocks of `block`, the chord at the start; all output channels appended.
std::vector<std::vector<float>> renderChord (aaxhost::Instance& instance, int frames, int block)
{
    std::vector<std::vector<float>> all ((size_t) instance.outputChannels());
    // Only the first block carries the chord; later blocks get an empty packet list. The last
    // block is shortened: 9000 frames at 512 are seventeen full blocks (8704 frames) and one of
    // 296.
    for (int done = 0; done < frames; done += block)
    {
        std::vector<std::vector<float>> out;
        instance.render (out, std::min (block, frames - done), done == 0 ? chord() : std::vector<AAX_CMidiPacket>());
        // Each block's channels are appended in order, so `all` holds one continuous signal per
        // channel.
        for (size_t ch = 0; ch < out.size(); ++ch)
            all[ch].insert (all[ch].end(), out[ch].begin(), out[ch].end());
    }
    return all;
}

// An instance prepared for an offline pass, so that it waits for its samples.
std::unique_ptr<aaxhost::Instance> offlineInstance (Registered& registered, aaxhost::Log& log, size_t component)
{
    // The flag is set before the effect is uninitialised and initialised again with this context,
    // so it is in place while the effect initialises.
    auto instance = std::make_unique<aaxhost::Instance> (registered.host->registration, registered.versions, log, component);
    instance->context().audioSuite = true;
    (*instance)->Uninitialize();
    (*instance)->Initialize (static_cast<AAX_IACFController_V3*> (&instance->context()));
    return instance;
}

// Reads the object's first word as a table of function pointers and calls entry `slot` with the
// object as first argument. This is a call by table position, as a host makes it. The slot number,
// return type and argument types must match the interface's layout.
template <typename R, typename... Args>
R callSlot (void* object, int slot, Args... args)
{
    auto* table = *reinterpret_cast<void***> (object);
    return reinterpret_cast<R (*) (void*, Args...)> (table[slot]) (object, args...);
}

//==============================================================================
TEST (AAXBundle, RegistrationDescribesTheInstrument)
{
    // The shared registration's log holds the lines of that single registration. The first four
    // lines are checked in order, and no trace lines may appear.
    Registered& r = stereoRegistration();
    ASSERT_EQ (r.result, 0);
    const auto lines = r.log.lines();
    EXPECT_EQ (r.log.count ("effect[0].AddName"), 1u);
    EXPECT_EQ (lines[0], "effect[0].AddName \"Vornak Metal Grimward\"");
    EXPECT_EQ (lines[1], "effect[0].AddCategory 0x00000800");
    EXPECT_EQ (lines[2], "effect[0].AddProcPtr 1 set");
    EXPECT_EQ (lines[3], "effect[0].AddProcPtr 0 set");
    EXPECT_EQ (r.log.count ("trace"), 0u);
    // The last five lines; the log must hold at least five for this range to be valid.
    const std::vector<std::string> tail (lines.end() - 5, lines.end());
    // One component per layout pair the instrument fills: mono or stereo in, stereo out.
    EXPECT_EQ (tail, (std::vector<std::string> { "collection.AddEffect \"com.vornaksound.grimward\" components 2",
                                                 "collection.SetManufacturerName \"Vornak Sound\"",
                                                 "collection.AddPackageName \"Vornak Metal Grimward\"",
                                                 "collection.AddPackageName \"Vornak Metal Grimward\"",
                                                 "collection.SetPackageVersion 0x00030500" }));

    // ASSERT_LT stops the test when componentFor returns its not-found value, before the index is
    // used.
    const size_t stereo = r.componentFor (0x00010002, 0x00010002);
    ASSERT_LT (stereo, r.host->registration.components.size());
    const auto& component = r.host->registration.components[stereo];
    EXPECT_EQ (component.properties.at (13), 0x6A636363);
    EXPECT_EQ (component.properties.at (14), 0x6A796363);
    EXPECT_EQ (component.properties.at (11), 0x566E6B73); // 'Vnks'
    EXPECT_EQ (component.properties.at (12), 0x47727772); // 'Grwr'
    EXPECT_EQ (component.properties.at (60), 1);
    EXPECT_EQ (component.properties.at (304), 1);
    // Only the calls before "; ProcessProc" are compared. If that text is absent, find returns
    // npos and the whole record is compared.
    EXPECT_EQ (component.calls.substr (0, component.calls.find ("; ProcessProc")),
               "AudioIn 0; AudioOut 1; BufferLength 2; DataInPort 3 size 4 type 1; "
               "MIDINode 4 type 0 \"Vornak Metal Grimward\" mask 0x0000FFFF; "
               "MIDINode 5 type 1 \"Vornak Metal Grimward Out\" mask 0x0000FFFF; "
               "PrivateData 6 size 8 options 0; PrivateData 7 size 4 options 0; PrivateData 8 size 8 options 0; "
               "PrivateData 9 size 8 options 0");
    EXPECT_EQ (component.processProc != nullptr, true);
}

TEST (AAXBundle, StemFormatsFollowTheHostsFeatureTable)
{
    aaxhost::Versions versions;
    // With support level 4, each format's entry in the table decides whether it is offered; the
    // mono format's entry is 0.
    versions.stemSupportLevel = 4;
    versions.stemTable = { { 0x00000001, 0 }, { 0x00010002, 2 }, { 0x00120009, 2 } };
    Registered r (versions);
    ASSERT_EQ (r.result, 0);
    // Mono is refused; first-order ambisonics (looked up under 0x00120009) would join, but the
    // instrument fills only a stereo output from a mono or stereo input: stereo to stereo is left.
    EXPECT_EQ (r.host->registration.components.size(), 1u);
    EXPECT_EQ (r.componentFor (0x00010002, 0x00010002), 0u);
    // Neither of these input formats gets a stereo-output component.
    EXPECT_EQ (r.componentFor (0x000E0004, 0x00010002), r.host->registration.components.size());
    EXPECT_EQ (r.componentFor (0x00000001, 0x00010002), r.host->registration.components.size());

    // Another support level: the table is not consulted.
    versions.stemSupportLevel = 3;
    // At level 3 both components are registered, as with default versions.
    Registered other (versions);
    EXPECT_EQ (other.host->registration.components.size(), 2u);
}

TEST (AAXBundle, InstancesCountForUnloading)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    // No instance is alive here, so the answer is 0. Inside the scope two live instances give 2,
    // and after both destructors it is 0 again: the count follows live instances, whichever
    // registration made them.
    EXPECT_EQ (bundle.canUnloadNow (unknownOf (startupHost)), 0);
    {
        aaxhost::Instance a (r.host->registration, r.versions, log, r.componentFor (0x00010002, 0x00010002));
        aaxhost::Instance b (r.host->registration, r.versions, log, r.componentFor (0x00010002, 0x00010002));
        EXPECT_EQ (bundle.canUnloadNow (unknownOf (startupHost)), 2);
    }
    EXPECT_EQ (bundle.canUnloadNow (unknownOf (startupHost)), 0);
}

TEST (AAXBundle, ParametersGoThroughTheHost)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    aaxhost::Instance instance (r.host->registration, r.versions, log, r.componentFor (0x00010002, 0x00010002));
    ASSERT_TRUE (instance.valid());
    int32_t count = 0;
    instance->GetNumberOfParameters (&count);
    EXPECT_GT (count, 100);
    // The context registered exactly one parameter per published index.
    EXPECT_EQ ((int32_t) instance.context().registered.size(), count);
    AAX_CString id;
    // The last index is the master bypass, which GetMasterBypassParameter also names.
    ASSERT_EQ (instance->GetParameterIDFromIndex (count - 1, &id), 0);
    EXPECT_STREQ (id.Get(), "MasterBypassID");
    AAX_CString bypass;
    instance->GetMasterBypassParameter (&bypass);
    EXPECT_STREQ (bypass.Get(), "MasterBypassID");

    // Every published parameter: at most 31 characters of name, three decimals, 2 to 2048 steps.
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_CString pid, name, text;
        instance->GetParameterIDFromIndex (i, &pid);
        instance->GetParameterName (pid.Get(), &name);
        EXPECT_LE (name.Length(), 31u) << pid.Get();
        int32_t steps = 0;
        instance->GetParameterNumberOfSteps (pid.Get(), &steps);
        EXPECT_GE (steps, 2) << pid.Get();
        EXPECT_LE (steps, 2048) << pid.Get();
        // Every parameter renders a normalised 0.5 as "0.500": its text form is the normalised
        // value with three decimals.
        instance->GetParameterStringFromValue (pid.Get(), 0.5, &text, 32);
        EXPECT_STREQ (text.Get(), "0.500") << pid.Get();
    }

    // A set is a touch, a request and a release; the value waits for the host's confirmation,
    // which reaches the processor (its state changes) and comes back as the current value.
    AAX_CString first;
    instance->GetParameterIDFromIndex (0, &first);
    double before = 0, after = 0;
    instance->GetParameterNormalizedValue (first.Get(), &before);
    // The target lies on the far side of 0.5, so it always differs from the current value: 0.2
    // gives 0.875, and 0.7 gives 0.125.
    const double target = before > 0.5 ? 0.125 : 0.875;
    const auto stateBefore = instance.saveChunks();
    // Clears the log so that only the lines this set produces are compared.
    log.clear();
    instance->SetParameterNormalizedValue (first.Get(), target);
    const std::string pidText = first.Get();
    EXPECT_EQ (log.lines(), (std::vector<std::string> { "automation.touch " + pidText, "automation.request " + pidText + " " + std::to_string (target),
                                                        "automation.release " + pidText }));
    instance->GetParameterNormalizedValue (first.Get(), &after);
    // Until the host confirms, the reported value is still the old one.
    EXPECT_EQ (after, before);
    // confirmRequests applies the queued request, after which both the effect and the host's
    // current value equal the target.
    instance.context().confirmRequests (instance.get());
    instance->GetParameterNormalizedValue (first.Get(), &after);
    EXPECT_FLOAT_EQ ((float) after, (float) target);
    EXPECT_FLOAT_EQ ((float) instance.context().currentValues[pidText], (float) target);
    const auto stateAfter = instance.saveChunks();
    ASSERT_EQ (stateAfter.size(), 2u);
    // Chunk 1 is compared, the one the processor's state is checked through.
    EXPECT_NE (stateBefore[1].second, stateAfter[1].second) << "the processor's own state follows the confirmation";

    // The bypass packet: 4 bytes on field 3, once until it changes.
    instance.context().packetCounts.clear();
    instance->GenerateCoefficients();
    instance->GenerateCoefficients();
    EXPECT_EQ (instance.context().packetCounts[3], 1);
    EXPECT_EQ (instance.context().packets[3].size(), 4u);
}

TEST (AAXBundle, PluginObjectsAnswerByRawSlot)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    aaxhost::Instance instance (r.host->registration, r.versions, log, r.componentFor (0x00010002, 0x00010002));
    void* effect = instance.get();
    int32_t count = 0, chunks = 0;
    // Slot numbers follow the trailing names. The chunk IDs come back by index, index 0 and index
    // 1 each giving a different fixed ID.
    EXPECT_EQ (callSlot<AAX_Result> (effect, 6, &count), 0); // GetNumberOfParameters
    EXPECT_GT (count, 0);
    EXPECT_EQ (callSlot<AAX_Result> (effect, 33, &chunks), 0); // GetNumberOfChunks
    EXPECT_EQ (chunks, 2);
    AAX_CTypeID id = 0;
    EXPECT_EQ (callSlot<AAX_Result> (effect, 34, (int32_t) 1, &id), 0); // GetChunkIDFromIndex
    EXPECT_EQ (id, 0x6A756365u);
    EXPECT_EQ (callSlot<AAX_Result> (effect, 34, (int32_t) 0, &id), 0);
    EXPECT_EQ (id, 0x656C636Bu);

    // The host's string object, filled by the plug-in through its slots.
    AAX_CString text;
    EXPECT_EQ (callSlot<AAX_Result> (effect, 7, static_cast<AAX_IString*> (&text)), 0); // GetMasterBypassParameter
    // 14 is the length of "MasterBypassID".
    EXPECT_EQ (callSlot<uint32_t> (&text, 2), 14u);                                      // Length
    EXPECT_STREQ (callSlot<const char*> (&text, 4), "MasterBypassID");                    // Get
    callSlot<void> (&text, 5, "abc");                                                     // Set
    EXPECT_STREQ (text.Get(), "abc");

    // The editor object: created by procedure 1, answering its interface, refusing without a context.
    auto create = (IACFUnknown * (*) ()) r.host->registration.createGUI;
    ASSERT_NE (create, nullptr);
    IACFUnknown* unknown = create();
    AAX_IACFEffectGUI* gui = nullptr;
    ASSERT_EQ (unknown->QueryInterface (IID_IAAXEffectGUIV1, (void**) &gui), 0);
    void* nothing = nullptr;
    EXPECT_EQ (unknown->QueryInterface (IID_IAAXEffectParametersV1, &nothing), ACF_E_NOINTERFACE);
    // Without a context, Initialize is refused. The later request for slot 11's label fails with a
    // null-object error because no context was ever given.
    EXPECT_EQ (callSlot<AAX_Result> (gui, 3, (IACFUnknown*) nullptr), AAX_ERROR_NOT_INITIALIZED); // Initialize
    AAX_CString label;
    EXPECT_EQ (callSlot<AAX_Result> (gui, 11, (int32_t) 0, static_cast<AAX_IString*> (&label)), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (callSlot<AAX_Result> (gui, 4), 0); // Uninitialize
    // A count of 0 after Release shows the test held the only reference.
    EXPECT_EQ (callSlot<uint32_t> (gui, 2), 0u);  // Release: the last reference
}

TEST (AAXBundle, ChunksRestoreAFreshInstanceExactly)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    const size_t stereo = r.componentFor (0x00010002, 0x00010002);
    auto a = offlineInstance (r, log, stereo);
    // Move a few parameters away from their defaults.
    for (int32_t i = 0; i < 6; ++i)
    {
        // Parameters 0, 7, 14, 21, 28 and 35 are set to 0.30, 0.35 … 0.55. They take effect only
        // through the confirmation that follows, before saving.
        AAX_CString id;
        (*a)->GetParameterIDFromIndex (i * 7, &id);
        (*a)->SetParameterNormalizedValue (id.Get(), 0.3 + 0.05 * i);
    }
    a->context().confirmRequests (a->get());
    const auto saved = a->saveChunks();
    ASSERT_EQ (saved.size(), 2u);
    EXPECT_EQ (saved[0].first, 0x656C636Bu);
    EXPECT_EQ (saved[1].first, 0x6A756365u);

    // A fresh instance is given every saved chunk, then confirmed, and must compare equal to the
    // first chunk and save identical bytes for both.
    auto b = offlineInstance (r, log, stereo);
    for (const auto& [id, chunk] : saved)
        EXPECT_EQ (b->loadChunk (id, chunk), 0);
    b->context().confirmRequests (b->get());
    uint8_t equal = 0;
    (*b)->CompareActiveChunk (reinterpret_cast<const AAX_SPlugInChunk*> (saved[0].second.data()), &equal);
    EXPECT_EQ (equal, 1);
    const auto again = b->saveChunks();
    ASSERT_EQ (again.size(), 2u);
    EXPECT_EQ (again[0].second, saved[0].second);
    EXPECT_EQ (again[1].second, saved[1].second);

    // Both instances render the same chord in the same blocks; the outputs must match bit for bit,
    // and the chord must be audible.
    const auto renderA = renderChord (*a, 24000, 512);
    const auto renderB = renderChord (*b, 24000, 512);
    EXPECT_GT (peakOf (renderA), 0.001f);
    EXPECT_EQ (renderA, renderB) << "the restored instance renders bit for bit the same";

    // Malformed chunks of the processor's own kind leave the instance running.
    std::vector<char> empty = aaxhost::makeChunkBuffer (0);
    // A negative or zero payload size for the processor's chunk ID is accepted with 0 and leaves
    // the instance usable. An unknown ID is rejected with AAX_ERROR_INVALID_CHUNK_ID.
    aaxhost::chunkOf (empty)->fSize = -5;
    EXPECT_EQ (b->loadChunk (0x6A756365, empty), 0);
    aaxhost::chunkOf (empty)->fSize = 0;
    EXPECT_EQ (b->loadChunk (0x6A756365, empty), 0);
    EXPECT_EQ (b->loadChunk (0x11111111, empty), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST (AAXBundle, RendersAnyBlockSizeAndBypasses)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    auto instance = offlineInstance (r, log, r.componentFor (0x00010002, 0x00010002));
    // The sizes include 1 and 3000, which is neither a power of two nor at most 1024. After each
    // pass, note-offs and 80 blocks of 1024 frames let the chord end before the next size starts.
    for (int block : { 1, 32, 512, 1024, 3000 })
    {
        const auto out = renderChord (*instance, 9000, block);
        EXPECT_GT (peakOf (out), 0.001f) << "block " << block;
        std::vector<std::vector<float>> release;
        instance->render (release, 256, chord (0x80));
        for (int i = 0; i < 80; ++i) // let the notes ring out
            instance->render (release, 1024);
    }
    // No settings file with MIDI output on exists at this point, so nothing is posted.
    EXPECT_TRUE (instance->takeMidiOut().empty()) << "MIDI out stays off unless the setting says \"true\"";

    (*instance)->UpdateParameterNormalizedValue ("MasterBypassID", 1.0, 0);
    // With bypass at 1.0 the output is exactly silent; setting it back to 0.0 brings the chord
    // back.
    EXPECT_EQ (peakOf (renderChord (*instance, 9000, 512)), 0.0f);
    (*instance)->UpdateParameterNormalizedValue ("MasterBypassID", 0.0, 0);
    EXPECT_GT (peakOf (renderChord (*instance, 9000, 512)), 0.001f);
}

// Besides stereo to stereo, a mono input beside the stereo output. Other formats (a mono output,
// LCR, surround) are not offered: the instrument fills two channels, no more and no fewer.
TEST (AAXBundle, MonoInputStemFormatRenders)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    // The mono-input, stereo-output component must exist and report one input and two output
    // channels.
    const size_t monoToStereo = r.componentFor (0x00000001, 0x00010002);
    ASSERT_LT (monoToStereo, r.host->registration.components.size());
    auto instance = offlineInstance (r, log, monoToStereo);
    EXPECT_EQ (instance->inputChannels(), 1);
    EXPECT_EQ (instance->outputChannels(), 2);
    EXPECT_GT (peakOf (renderChord (*instance, 9000, 512)), 0.001f);
    // None of these pairs was registered.
    for (const auto& [in, out] : { std::pair { 0x00000001, 0x00000001 }, std::pair { 0x00020003, 0x00000001 },
                                   std::pair { 0x00010002, 0x00050005 }, std::pair { 0x00020003, 0x00010002 } })
        EXPECT_EQ (r.componentFor (in, out), r.host->registration.components.size()) << std::hex << in << " to " << out;
}

// The host confirms parameter changes on its own thread while the audio thread renders.
TEST (AAXBundle, ParametersChangeWhileRendering)
{
    Registered& r = stereoRegistration();
    aaxhost::Log log;
    auto instance = offlineInstance (r, log, r.componentFor (0x00010002, 0x00010002));
    // Turned off here; the host thread below calls GenerateCoefficients itself each round.
    instance->coefficientsOnRender = false;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        AAX_CString id;
        // Rounds cycle over parameter indices 0 to 39 with values 0.0 to 0.9 until rendering ends.
        for (int round = 0; ! done.load(); ++round)
        {
            (*instance)->GetParameterIDFromIndex (round % 40, &id);
            (*instance)->SetParameterNormalizedValue (id.Get(), (round % 10) / 10.0);
            instance->context().confirmRequests (instance->get());
            (*instance)->GenerateCoefficients();
        }
    });
    // 48000 frames at 256 are 187 full blocks and one of 128. Afterwards only finite samples are
    // required, not any particular signal.
    const auto out = renderChord (*instance, 48000, 256);
    done = true;
    host.join();
    for (const auto& channel : out)
        for (float v : channel)
            ASSERT_TRUE (std::isfinite (v));
}

TEST (AAXBundle, MidiOutFollowsTheSetting)
{
    Registered& r = stereoRegistration();
    // The "info" settings a set-up writes, with MIDI output switched on; read at construction.
    const auto settings = std::filesystem::path (std::getenv ("GRW_HOME")) / "GRW/Configs/com.vornaksound.GRW.info.plist";
    std::ofstream (settings) << "<plist version=\"1.0\"><dict><key>midiOut</key><string>true</string></dict></plist>";
    aaxhost::Log log;
    auto instance = offlineInstance (r, log, r.componentFor (0x00010002, 0x00010002));
    std::filesystem::remove (settings);
    renderChord (*instance, 4096, 512);
    const auto posted = instance->takeMidiOut();
    // Rendering the chord must post MIDI, each packet at most three bytes long.
    EXPECT_FALSE (posted.empty());
    for (const auto& packet : posted)
        EXPECT_LE (packet.mLength, 3u);
}
} // namespace

// The bundle plays the small test library under a product home and HOME of its own, headless.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The process id keeps each run's folder apart; HOME and the product home both point into it,
    // and the display variable is removed.
    const auto root = std::filesystem::temp_directory_path() / ("grw-aax-test-" + std::to_string (::getpid()));
    std::filesystem::create_directories (root / "product/GRW/Configs");
    ::setenv ("HOME", root.c_str(), 1);
    ::setenv ("GRW_HOME", (root / "product").c_str(), 1);
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("XDG_CACHE_HOME");
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("DISPLAY");
    // The amp's triode tables are computed once per build folder and shared by every test program.
    std::filesystem::create_directories (GRW_TEST_TABLE_DIR);
    // Links the shared table folder into this run's product home. The remove_all at the end
    // deletes the link, not the folder it points to.
    std::filesystem::create_directory_symlink (GRW_TEST_TABLE_DIR, root / "product/Table");
    // Points the instrument at the test library folder named when the build is configured.
    std::ofstream (root / "product/GRW/Configs/com.vornaksound.GRW.inst.plist")
        << "<plist version=\"1.0\"><dict><key>InstDir</key><string>" GRW_TEST_LIBRARY_DIR "</string></dict></plist>";

    std::string error;
    // A failed load ends the program with 1 before any test runs.
    if (! bundle.load (GRW_AAX_BUNDLE, error))
    {
        std::fprintf (stderr, "cannot load the bundle: %s\n", error.c_str());
        return 1;
    }
    // The startup host is created only after a successful load. Startup precedes every test, and
    // shutdown and the host's release follow them all.
    startupHost = new aaxhost::Host (aaxhost::Versions(), startupLog);
    bundle.startup (unknownOf (startupHost));
    const int result = RUN_ALL_TESTS();
    bundle.shutdown (unknownOf (startupHost));
    unknownOf (startupHost)->Release();
    std::filesystem::remove_all (root);
    return result;
}
