// Loads the built VST3 and LV2 plug-ins through JUCE's hosting code, as a DAW would, and checks
// what only a real host sees: discovery, bus set-up, sample-accurate MIDI, state chunks wrapped
// by each format, allocation-free processing inside the wrappers, several instances, unloading.

#include "support/AllocationCounter.h"
#include "support/BusLayoutCases.h"
#include "support/SharedTables.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <thread>
#include <ostream>
#include <utility>
#include <vector>

// Defined with the malloc hooks: false where a sanitizer owns malloc and only operator new counts.
bool cAllocatorIsCounted();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* productName = "Vornak Metal Grimward";
// Hosts save sessions under this identity: it must never change.
constexpr const char* lv2Uri = "http://vornaksound.com/plugins/grimward";

enum class Kind
{
    vst3,
    lv2
};

const char* kindName (Kind kind) { return kind == Kind::vst3 ? "VST3" : "LV2"; }
void PrintTo (Kind kind, std::ostream* os) { *os << kindName (kind); }

juce::File vst3Binary() { return juce::File (GRW_VST3_BINARY); }
juce::File vst3Bundle() { return vst3Binary().getParentDirectory().getParentDirectory().getParentDirectory(); }
juce::File lv2Bundle() { return juce::File (GRW_LV2_BUNDLE); }

juce::File lv2Binary()
{
    const auto found = lv2Bundle().findChildFiles (juce::File::findFiles, false, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

juce::File pluginBinary (Kind kind) { return kind == Kind::vst3 ? vst3Binary() : lv2Binary(); }

//==============================================================================
// Which code asked for memory while a processing call was being counted.
namespace attribution
{
enum class Owner
{
    plugin,  // the plug-in binary under test
    host,    // this program, JUCE's hosting code included
    runtime, // C and C++ runtime libraries, when no code of the others is on the stack
    count
};

const char* ownerName (Owner owner)
{
    return owner == Owner::plugin ? "plug-in" : owner == Owner::host ? "host" : "runtime";
}

// The executable segments of one loaded binary.
struct CodeRanges
{
    std::uintptr_t begin[8] {}, end[8] {};
    int size = 0;

    bool contains (const void* address) const
    {
        const auto a = reinterpret_cast<std::uintptr_t> (address);
        for (int i = 0; i < size; ++i)
            if (a >= begin[i] && a < end[i])
                return true;
        return false;
    }
};

juce::String canonicalPath (const char* path)
{
    char resolved[PATH_MAX];
    return ::realpath (path, resolved) != nullptr ? juce::String (resolved) : juce::String (path);
}

// Finds the code of the program (empty name) or of a loaded library by its file.
CodeRanges findCode (const juce::String& canonicalFile)
{
    struct Search
    {
        juce::String file;
        CodeRanges ranges;
    } search { canonicalFile, {} };

    ::dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* context)
    {
        auto& s = *static_cast<Search*> (context);
        const bool isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == 0;
        if (s.file.isEmpty() ? ! isProgram : (isProgram || canonicalPath (info->dlpi_name) != s.file))
            return 0;

        for (int i = 0; i < info->dlpi_phnum && s.ranges.size < 8; ++i)
        {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
            {
                s.ranges.begin[s.ranges.size] = info->dlpi_addr + ph.p_vaddr;
                s.ranges.end[s.ranges.size++] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
            }
        }
        return 1;
    }, &search);

    return search.ranges;
}

// One counted operation, kept for the failure message.
struct Sample
{
    bool isAllocation;
    std::size_t bytes;
    const char* function;
    int block;
    void* frames[40];
    int numFrames;
};

// What the counted calls did to the heap. The observer runs inside the allocation hooks, so
// everything it touches is fixed storage and address arithmetic.
struct HeapUse
{
    explicit HeapUse (const juce::File& pluginBinary)
        : plugin (findCode (canonicalPath (pluginBinary.getFullPathName().toRawUTF8()))),
          host (findCode ({}))
    {
        current = this;
        AllocationCounter::setObserver (&observe);
    }

    ~HeapUse()
    {
        AllocationCounter::setObserver (nullptr);
        current = nullptr;
    }

    long operator[] (Owner owner) const { return counts[(int) owner]; }
    bool pluginUsed (const char* function) const
    {
        for (int i = 0; i < numPluginFunctions; ++i)
            if (std::strcmp (pluginFunctionNames[i], function) == 0)
                return true;
        return false;
    }
    bool foundPlugin() const { return plugin.size > 0 && host.size > 0; }

    // The innermost code of ours or the plug-in's on the way to the allocator: runtime frames in
    // between (std::string, strdup...) act for whoever called them.
    Owner ownerOf (void* caller, void* const* frames, int numFrames) const
    {
        auto owner = [this] (void* a) { return plugin.contains (a) ? Owner::plugin : host.contains (a) ? Owner::host : Owner::runtime; };
        if (owner (caller) != Owner::runtime)
            return owner (caller);

        int i = 0;
        while (i < numFrames && frames[i] != caller)
            ++i;
        for (++i; i < numFrames; ++i)
            if (owner (frames[i]) != Owner::runtime)
                return owner (frames[i]);
        return Owner::runtime;
    }

    static void observe (bool isAllocation, std::size_t bytes, void* caller, const char* function)
    {
        auto& self = *current;
        void* frames[40];
        const int numFrames = ::backtrace (frames, 40);
        const auto owner = self.ownerOf (caller, frames, numFrames);

        ++self.counts[(int) owner];
        if (owner == Owner::plugin && self.numPluginFunctions < 16)
        {
            bool known = false;
            for (int i = 0; i < self.numPluginFunctions; ++i)
                known = known || std::strcmp (self.pluginFunctionNames[i], function) == 0;
            if (! known)
                self.pluginFunctionNames[self.numPluginFunctions++] = function;
        }

        auto& kept = self.numSamples[(int) owner];
        if (kept < 3)
        {
            auto& s = self.samples[(int) owner][kept++];
            s = { isAllocation, bytes, function, self.block, {}, numFrames };
            std::copy (frames, frames + numFrames, s.frames);
        }
    }

    // Outside the counted calls only.
    juce::String describe() const
    {
        juce::String text;
        for (int o = 0; o < (int) Owner::count; ++o)
            for (int k = 0; k < numSamples[o]; ++k)
            {
                const auto& s = samples[o][k];
                text << ownerName ((Owner) o) << (s.block >= 0 ? ", block " + juce::String (s.block) : juce::String())
                     << ": " << s.function << " ("
                     << (s.isAllocation ? juce::String ((juce::int64) s.bytes) + " bytes" : juce::String ("release")) << ")\n";
                for (int i = 0; i < s.numFrames; ++i)
                {
                    Dl_info info {};
                    if (::dladdr (s.frames[i], &info) == 0)
                    {
                        text << "    ?\n";
                        continue;
                    }
                    // Binary and offset, for addr2line.
                    text << "    " << juce::String (info.dli_fname).fromLastOccurrenceOf ("/", false, false) << " +0x"
                         << juce::String::toHexString ((juce::int64) ((const char*) s.frames[i] - (const char*) info.dli_fbase));
                    if (info.dli_sname != nullptr)
                        text << " " << info.dli_sname;
                    text << "\n";
                }
            }
        return text;
    }

    int block = -1; // label of the samples taken from now on

private:
    inline static HeapUse* current = nullptr;

    CodeRanges plugin, host;
    long counts[(int) Owner::count] {};
    const char* pluginFunctionNames[16] {};
    int numPluginFunctions = 0;
    Sample samples[(int) Owner::count][3] {};
    int numSamples[(int) Owner::count] {};
};
} // namespace attribution


//==============================================================================
// One host's view of the product: a format manager with the format under test, and the
// plug-in's description found in the build tree.
class Host
{
public:
    explicit Host (Kind k) : kind (k)
    {
        if (kind == Kind::vst3)
            manager.addFormat (new juce::VST3PluginFormat());
        else
            manager.addFormat (new juce::LV2PluginFormat());

        auto& format = *manager.getFormat (0);
        juce::OwnedArray<juce::PluginDescription> found;

        if (kind == Kind::vst3)
        {
            format.findAllTypesForFile (found, vst3Bundle().getFullPathName());
        }
        else
        {
            // JUCE's LV2 host only looks in the standard folders by itself.
            format.searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), false, false);
            format.findAllTypesForFile (found, lv2Uri);
        }

        numFound = found.size();
        if (numFound > 0)
            description = *found.getFirst();
    }

    int getNumFound() const { return numFound; }
    const juce::PluginDescription& getDescription() const { return description; }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error)
    {
        return manager.createPluginInstance (description, sampleRate, blockSize, error);
    }

    const Kind kind;

private:
    juce::AudioPluginFormatManager manager;
    juce::PluginDescription description;
    int numFound = 0;
};

//==============================================================================
// An instance set up as a host does before playback, with the buffers of one audio callback.
enum class Buses
{
    all,        // what JUCE's own hosts do
    outputOnly, // many hosts leave an instrument's input off
    asDeclared  // hosts that never touch bus layouts
};

enum class Mode
{
    live,
    offline // a bounce: the host renders as fast as it can
};

class Instance
{
public:
    explicit Instance (Host& host, Buses buses = Buses::all, Mode mode = Mode::live)
    {
        plugin = host.createInstance (error);
        if (plugin == nullptr)
            return;

        if (buses != Buses::asDeclared)
            plugin->enableAllBuses();
        if (buses == Buses::outputOnly && plugin->getBusCount (true) > 0)
        {
            auto layout = plugin->getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::disabled();
            plugin->setBusesLayout (layout);
        }
        // The format wrappers pass the processing mode on when the host prepares.
        plugin->setNonRealtime (mode == Mode::offline);
        plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (juce::jmax (2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
        midi.ensureSize (4096);
    }

    ~Instance()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool isValid() const { return plugin != nullptr; }
    const juce::String& getError() const { return error; }
    juce::AudioPluginInstance& operator*() { return *plugin; }
    juce::AudioPluginInstance* operator->() { return plugin.get(); }

    struct Event
    {
        int frame;
        juce::uint8 status, data1, data2;
    };

    // One audio callback with the given MIDI input. Only the plug-in's processing call is counted
    // when counting is asked for; filling the buffers is the host's business.
    void render (std::initializer_list<Event> events = {}, bool countAllocations = false)
    {
        buffer.clear();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent (juce::MidiMessage (e.status, e.data1, e.data2), e.frame);

        const juce::ScopedLock lock (plugin->getCallbackLock());
        if (countAllocations)
        {
            AllocationCounter::begin();
            plugin->processBlock (buffer, midi);
            AllocationCounter::end();
        }
        else
        {
            plugin->processBlock (buffer, midi);
        }
    }

    const juce::AudioBuffer<float>& output() const { return buffer; }
    const juce::MidiBuffer& midiOutput() const { return midi; }

    // The largest magnitude in [start, end) of every output channel, NaN if any sample isn't finite.
    float peak (int start = 0, int end = blockSize) const
    {
        float result = 0.0f;
        for (int ch = 0; ch < plugin->getTotalNumOutputChannels(); ++ch)
            for (int i = start; i < end; ++i)
            {
                const float v = buffer.getSample (ch, i);
                if (! std::isfinite (v))
                    return std::numeric_limits<float>::quiet_NaN();
                result = juce::jmax (result, std::abs (v));
            }
        return result;
    }

    // The instance loads its sample database on a thread and stays silent until that ends, so
    // play a probe note until it sounds, then let it die away again. A load that never ends ends
    // the program at the test runner's limit.
    bool waitUntilRendering()
    {
        bool sounding = false;
        while (! sounding)
        {
            render ({ { 0, 0x90, 60, 100 } });
            render ({ { 0, 0x80, 60, 0 } });
            sounding = peak() > 0.0f;
            if (! sounding)
                juce::Thread::sleep (5);
        }

        // The last of a tail can sit below the output's resolution for a block and show again in
        // the next (some -160 dB): silence counts once it lasts a few blocks.
        for (int block = 0, silent = 0; sounding && block < 1000; ++block)
        {
            render();
            silent = peak() == 0.0f ? silent + 1 : 0;
            if (silent == 8)
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String error;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

//==============================================================================
// The plug-in's own state chunk inside what each format's host stores.
namespace chunks
{
const juce::String vst3PrivateDataTag = "JUCEPrivateData";
const juce::String lv2StateKey = juce::String (lv2Uri) + ":StateString";

juce::MemoryBlock decode (const juce::String& text)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (text);
    return block;
}

// VST3: the component state inside JUCE's host XML, minus the trailer JUCE's wrapper adds:
// [int64 0][private data][int64 private data size]"JUCEPrivateData".
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    return component != nullptr ? decode (component->getAllSubText().trim()) : juce::MemoryBlock();
}

size_t vst3TrailerSize (const juce::MemoryBlock& component)
{
    const auto tagSize = (size_t) vst3PrivateDataTag.length();
    if (component.getSize() < tagSize + 8
        || std::memcmp ((const char*) component.getData() + component.getSize() - tagSize, vst3PrivateDataTag.toRawUTF8(), tagSize) != 0)
        return 0;

    juce::int64 privateSize = 0;
    std::memcpy (&privateSize, (const char*) component.getData() + component.getSize() - tagSize - 8, 8);
    const auto trailer = 8 + (size_t) privateSize + 8 + tagSize;
    return trailer <= component.getSize() ? trailer : 0;
}

// LV2: JUCE's wrapper stores the chunk as a base64 string property in the host's Turtle text.
juce::Range<int> lv2LiteralRange (const juce::String& turtle)
{
    const int key = turtle.indexOf (lv2StateKey);
    const int open = key < 0 ? -1 : turtle.indexOfChar (key + lv2StateKey.length(), '"');
    const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

juce::MemoryBlock pluginChunk (Kind kind, const juce::MemoryBlock& hostState)
{
    if (kind == Kind::vst3)
    {
        const auto component = vst3ComponentState (hostState);
        const auto trailer = vst3TrailerSize (component);
        return { component.getData(), component.getSize() - trailer };
    }

    const auto turtle = hostState.toString();
    const auto range = lv2LiteralRange (turtle);
    return range.isEmpty() ? juce::MemoryBlock() : decode (turtle.substring (range.getStart(), range.getEnd()));
}

// The host's state with the plug-in's chunk replaced, everything around it kept.
juce::MemoryBlock withPluginChunk (Kind kind, const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    if (kind == Kind::vst3)
    {
        const auto component = vst3ComponentState (hostState);
        const auto trailer = vst3TrailerSize (component);
        juce::MemoryBlock newComponent (chunk);
        newComponent.append ((const char*) component.getData() + component.getSize() - trailer, trailer);

        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* element = xml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (newComponent.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto turtle = hostState.toString();
    const auto range = lv2LiteralRange (turtle);
    const auto text = turtle.replaceSection (range.getStart(), range.getLength(), chunk.toBase64Encoding());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::unique_ptr<juce::XmlElement> document (const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace chunks

//==============================================================================
// The product's MIDI output switch lives in its settings file, as the installer writes it; an
// instance reads it when it is created.
class ScopedMidiOutputSwitch
{
public:
    explicit ScopedMidiOutputSwitch (bool on)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<plist version=\"1.0\"><dict><key>midiOut</key><string>"
                              + juce::String (on ? "true" : "false") + "</string></dict></plist>");
    }

    ~ScopedMidiOutputSwitch() { file.deleteFile(); }

private:
    const juce::File file = juce::File (juce::SystemStats::getEnvironmentVariable ("GRW_HOME", {}))
                                .getChildFile ("GRW/Configs/com.vornaksound.GRW.info.plist");
};

class HostedPlugin : public ::testing::TestWithParam<Kind>
{
protected:
    Kind kind() const { return GetParam(); }

    // An instance ready to play, or a failure.
    std::unique_ptr<Instance> load (Host& host, Buses buses = Buses::all)
    {
        auto instance = std::make_unique<Instance> (host, buses);
        EXPECT_TRUE (instance->isValid()) << instance->getError();
        if (instance->isValid())
        {
            EXPECT_TRUE (instance->waitUntilRendering()) << "the instance never played a note";
        }
        return instance;
    }
};

std::string formatTestName (const ::testing::TestParamInfo<Kind>& info)
{
    return kindName (info.param);
}

TEST_P (HostedPlugin, IsFoundAndSetUpLikeAnInstrument)
{
    Host host (kind());
    ASSERT_EQ (host.getNumFound(), 1);

    const auto& d = host.getDescription();
    EXPECT_EQ (d.name, productName);
    EXPECT_TRUE (d.isInstrument);
    if (kind() == Kind::vst3)
    {
        // JUCE's LV2 host doesn't report these.
        EXPECT_EQ (d.manufacturerName, "Vornak Sound");
        EXPECT_EQ (d.version, "3.5.0");
    }

    juce::String error;
    auto plugin = host.createInstance (error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), productName);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    plugin->enableAllBuses();
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    ASSERT_GE (plugin->getBusCount (false), 1);
    auto* out = plugin->getBus (false, 0);
    EXPECT_TRUE (out->isEnabled());
    EXPECT_EQ (out->getNumberOfChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    plugin->releaseResources();
}

TEST_P (HostedPlugin, PublishesTheInstrumentsParameters)
{
    Host host (kind());
    juce::String error;
    auto plugin = host.createInstance (error);
    ASSERT_NE (plugin, nullptr) << error;

    // The format wrappers add parameters of their own (bypass, MIDI controllers); ours are the rest.
    juce::StringArray names;
    for (auto* p : plugin->getParameters())
    {
        const auto name = p->getName (100);
        if (! name.startsWith ("MIDI CC") && ! name.equalsIgnoreCase ("Bypass"))
            names.add (name);
    }
    EXPECT_EQ (names.size(), 204) << names.joinIntoString (", ").substring (0, 400);
    for (const char* expected : { "M-Mic 1 Vol", "M-Master Vol", "M-Pan", "FX-Bypassed" })
        EXPECT_TRUE (names.contains (expected)) << expected;
    // Internal settings past the host range are never published.
    EXPECT_FALSE (names.contains ("Num Host Params"));
    EXPECT_FALSE (names.contains ("Max Voices"));
}

TEST_P (HostedPlugin, PlaysANoteFromItsFrameWithoutEchoingMidi)
{
    Host host (kind());
    auto instance = load (host);
    ASSERT_FALSE (HasFailure());
    auto& plugin = *instance;

    constexpr int noteFrame = 300;
    for (int block = 0; block < 3; ++block)
    {
        plugin.render();
        EXPECT_EQ (plugin.peak(), 0.0f) << "block " << block << " before any note";
        EXPECT_TRUE (plugin.midiOutput().isEmpty());
    }

    plugin.render ({ { noteFrame, 0x90, 52, 110 } });
    EXPECT_EQ (plugin.peak (0, noteFrame), 0.0f) << "sound before the note's frame";
    EXPECT_GT (plugin.peak (noteFrame, blockSize), 0.0f) << "no sound after the note's frame";
    // The product's MIDI output switch is off by default: nothing goes back to the host.
    EXPECT_TRUE (plugin.midiOutput().isEmpty());

    for (int block = 0; block < 4; ++block)
    {
        plugin.render (block == 2 ? std::initializer_list<Instance::Event> { { 17, 0x80, 52, 0 } }
                                  : std::initializer_list<Instance::Event> {});
        const float level = plugin.peak();
        EXPECT_TRUE (std::isfinite (level)) << "block " << block << " after the note";
        EXPECT_GT (level, 0.0f) << "block " << block << " after the note";
        EXPECT_TRUE (plugin.midiOutput().isEmpty());
    }
}

TEST_P (HostedPlugin, EchoesNotesWhenMidiOutputIsSwitchedOn)
{
    const ScopedMidiOutputSwitch midiOutput (true);
    Host host (kind());
    auto instance = load (host);
    ASSERT_FALSE (HasFailure());

    struct Case { juce::uint8 status; int frame; bool isNoteOn; };
    for (const auto& c : { Case { 0x90, 123, true }, Case { 0x80, 321, false } })
    {
        instance->render ({ { c.frame, c.status, 64, 100 } });
        std::vector<std::pair<juce::MidiMessage, int>> echoed;
        for (const auto m : instance->midiOutput())
            echoed.emplace_back (m.getMessage(), m.samplePosition);

        ASSERT_EQ (echoed.size(), 1u) << "status " << (int) c.status;
        EXPECT_EQ (echoed[0].first.isNoteOn(), c.isNoteOn);
        EXPECT_EQ (echoed[0].first.isNoteOff(), ! c.isNoteOn);
        EXPECT_EQ (echoed[0].first.getNoteNumber(), 64);
        EXPECT_EQ (echoed[0].second, c.frame);
    }
}

TEST_P (HostedPlugin, StateChunkSurvivesAFreshInstance)
{
    Host host (kind());
    auto a = load (host);
    ASSERT_FALSE (HasFailure());

    juce::MemoryBlock hostState;
    (*a)->getStateInformation (hostState);
    // Exactly one binary XML document: "VC2!", the text's length, the text and a terminator.
    const auto chunk = chunks::pluginChunk (kind(), hostState);
    ASSERT_GE (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);
    EXPECT_EQ (chunk.getSize(), 8u + (size_t) juce::ByteOrder::littleEndianInt (chunk.begin() + 4) + 1u);
    auto xml = chunks::document (chunk);
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("KRT_STATE"));

    // A default state would round-trip even if restoring did nothing, so give instance A a user
    // setting first: a MIDI-learn assignment, as made in the editor.
    auto* learned = xml->createNewChildElement ("Control");
    learned->setAttribute ("ID", 7);
    learned->setAttribute ("Parameter", "M-FR Gain");
    const auto edited = chunks::withPluginChunk (kind(), hostState, chunks::encode (*xml));
    (*a)->setStateInformation (edited.getData(), (int) edited.getSize());
    ASSERT_TRUE (a->waitUntilRendering());

    // Then host automation of every subsystem that publishes parameters: instrument, riff,
    // compressor, equaliser, delay, amp head and cabinet mixer.
    const char* automated[] = { "M-Pick A Ratio", "R-Swing", "FX-Comp-Thres", "FX-EQ-Gain2", "FX-Delay-Send",
                                "FX-Delay-Feedback1", "AMP-57D-Tone", "AMP-Cabinet Mic1 Gain" };
    auto findParameter = [] (juce::AudioPluginInstance& plugin, const char* name) -> juce::AudioProcessorParameter*
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    };
    std::vector<float> automatedValues;
    for (const char* name : automated)
    {
        auto* p = findParameter (**a, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (0.3f);
        automatedValues.push_back (p->getValue());
    }
    a->render ({}, false);

    juce::MemoryBlock stateA;
    (*a)->getStateInformation (stateA);
    const auto chunkA = chunks::pluginChunk (kind(), stateA);
    ASSERT_NE (chunkA, chunk) << "instance A ignored the state it was given";

    Host otherHost (kind());
    auto b = load (otherHost);
    ASSERT_FALSE (HasFailure());
    (*b)->setStateInformation (stateA.getData(), (int) stateA.getSize());
    ASSERT_TRUE (b->waitUntilRendering());

    juce::MemoryBlock stateB;
    (*b)->getStateInformation (stateB);
    EXPECT_EQ (chunks::pluginChunk (kind(), stateB), chunkA);
    for (size_t i = 0; i < std::size (automated); ++i)
    {
        auto* p = findParameter (**b, automated[i]);
        ASSERT_NE (p, nullptr) << automated[i];
        EXPECT_NEAR (p->getValue(), automatedValues[i], 1.0e-4f) << automated[i];
    }
}

// Without this, the zero counts below would prove nothing: the program's hooks must see the
// allocations made inside the plug-in binary, through both operator new and malloc.
TEST_P (HostedPlugin, AllocationCountingReachesIntoThePlugIn)
{
    Host host (kind());
    auto instance = load (host);
    ASSERT_FALSE (HasFailure());

    attribution::HeapUse heap (pluginBinary (kind()));
    ASSERT_TRUE (heap.foundPlugin());
    juce::MemoryBlock state;
    AllocationCounter::begin();
    (*instance)->getStateInformation (state);
    AllocationCounter::end();

    EXPECT_GT (heap[attribution::Owner::plugin], 0) << heap.describe();
    EXPECT_TRUE (heap.pluginUsed ("operator new")) << heap.describe();
    if (cAllocatorIsCounted())
    {
        EXPECT_TRUE (heap.pluginUsed ("malloc") || heap.pluginUsed ("realloc")) << heap.describe();
    }
}

TEST_P (HostedPlugin, ProcessingDoesNotTouchTheHeap)
{
    const struct
    {
        const char* name;
        Buses buses;
        bool midiOutput;
    } cases[] = {
        { "all buses", Buses::all, false },
        { "input bus off", Buses::outputOnly, false },
        { "MIDI output on", Buses::all, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedMidiOutputSwitch midiOutput (c.midiOutput);
        Host host (kind());
        auto instance = load (host, c.buses);
        ASSERT_FALSE (HasFailure());
        auto& plugin = *instance;

        // Every effect unit on: compressor, equaliser and delay join the reverb.
        for (auto* p : plugin->getParameters())
            for (const char* name : { "FX-Comp-Toggle", "FX-EQ-Toggle", "FX-Delay-Toggle", "FX-Reverb-Toggle", "FX-Bypassed" })
                if (p->getName (100) == name)
                    p->setValueNotifyingHost (1.0f);

        // A riff: notes starting and ending inside blocks, with controller and bend traffic.
        auto renderBlock = [&] (int block, bool count)
        {
            const int frame = (block * 37) % blockSize;
            const auto note = (juce::uint8) (40 + block % 24);
            if (block % 4 == 0)
                plugin.render ({ { frame, 0x90, note, 100 }, { (frame + 99) % blockSize, 0xB0, 1, (juce::uint8) (block % 128) } }, count);
            else if (block % 4 == 2)
                plugin.render ({ { 5, 0xE0, 0, 64 }, { frame, 0x80, (juce::uint8) (note - 2), 0 } }, count);
            else
                plugin.render ({}, count);
        };

        // Warm-up: first-call work in the wrappers is allowed.
        for (int block = 0; block < 8; ++block)
            renderBlock (block, false);

        attribution::HeapUse heap (pluginBinary (kind()));
        ASSERT_TRUE (heap.foundPlugin());
        for (int block = 8; block < 108; ++block)
        {
            heap.block = block;
            renderBlock (block, true);
        }

        EXPECT_EQ (heap[attribution::Owner::plugin], 0) << heap.describe();
        EXPECT_EQ (heap[attribution::Owner::runtime], 0) << heap.describe();
        // JUCE's hosting side isn't ours, but it must be clean too or it would hide the plug-in's.
        EXPECT_EQ (heap[attribution::Owner::host], 0) << heap.describe();
    }
}

// The bus layouts hosts use: switching an instrument's input off is ordinary (for LV2 it leaves the
// input ports unconnected, which the bundle allows with lv2:connectionOptional), and a host that
// never touches bus layouts must still get the instrument's two output channels.
TEST_P (HostedPlugin, PlaysWithTheBusLayoutsHostsUse)
{
    struct Case { const char* name; Buses buses; };
    for (const auto& c : { Case { "input switched off", Buses::outputOnly }, Case { "layouts as declared", Buses::asDeclared } })
    {
        SCOPED_TRACE (c.name);
        Host host (kind());
        auto instance = load (host, c.buses);
        ASSERT_FALSE (HasFailure());
        EXPECT_EQ ((*instance)->getTotalNumInputChannels(), 0);
        EXPECT_EQ ((*instance)->getTotalNumOutputChannels(), 2);

        instance->render ({ { 100, 0x90, 50, 100 } });
        EXPECT_EQ (instance->peak (0, 100), 0.0f);
        EXPECT_GT (instance->peak (100, blockSize), 0.0f);
    }
}

// A host may offer other layouts: the instrument takes only those it fills and refuses the rest,
// keeping the layout it had. An LV2 bundle declares its ports per channel, so there the host also
// keeps the declared channel counts (a mono input would leave a port unconnected). A bus switched
// off is the host's choice (VST3 bus activation), not a layout the plug-in may refuse.
TEST_P (HostedPlugin, RefusesBusLayoutsItDoesNotFill)
{
    Host host (kind());
    auto instance = load (host);
    ASSERT_FALSE (HasFailure());
    auto& plugin = **instance;
    for (const auto& c : BusLayoutCases::all())
    {
        if (c.output.isDisabled())
            continue;
        SCOPED_TRACE (c.name);
        const bool accepted = c.accepted && (kind() == Kind::vst3 || c.input != juce::AudioChannelSet::mono());
        auto layout = plugin.getBusesLayout();
        const auto before = layout;
        layout.inputBuses.getReference (0) = c.input;
        layout.outputBuses.getReference (0) = c.output;
        plugin.releaseResources();
        EXPECT_EQ (plugin.setBusesLayout (layout), accepted);
        EXPECT_TRUE (plugin.getBusesLayout() == (accepted ? layout : before));
        plugin.prepareToPlay (sampleRate, blockSize);
    }
}

// Automation of every published parameter while notes play, with state loads between: a busy
// session's automation lanes. Under the sanitizers this is the hunt for memory faults in the
// wrappers and the dispatch; here it must play on, finite, and come back to a state it saved.
TEST_P (HostedPlugin, PlaysThroughAutomationOfEveryParameterAndStateLoads)
{
    Host host (kind());
    auto instance = load (host);
    ASSERT_FALSE (HasFailure());
    auto& plugin = **instance;

    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* p : plugin.getParameters())
        if (! p->getName (100).startsWith ("MIDI CC") && ! p->getName (100).equalsIgnoreCase ("Bypass"))
            automated.push_back (p);
    ASSERT_EQ (automated.size(), 204u);

    juce::Random random (45);
    std::vector<juce::MemoryBlock> states (1);
    plugin.getStateInformation (states.back());
    constexpr int rounds = 6, blocksPerRound = 8;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        for (int block = 0; block < blocksPerRound; ++block)
        {
            // Every parameter moves once per round, spread over the round's blocks, as lanes do.
            for (size_t i = (size_t) block; i < automated.size(); i += blocksPerRound)
            {
                automated[i]->beginChangeGesture();
                automated[i]->setValueNotifyingHost (random.nextFloat());
                automated[i]->endChangeGesture();
            }
            const auto note = (juce::uint8) (40 + random.nextInt (30));
            instance->render ({ { random.nextInt (blockSize), 0x90, note, (juce::uint8) (40 + random.nextInt (87)) },
                                { random.nextInt (blockSize), 0xB0, 1, (juce::uint8) random.nextInt (128) },
                                { blockSize - 1, 0x80, (juce::uint8) (note - 3), 0 } });
            ASSERT_TRUE (std::isfinite (instance->peak())) << "block " << block;
        }

        // Save the automated state, then load one saved before (or this one again).
        plugin.getStateInformation (states.emplace_back());
        const auto& load = states[(size_t) random.nextInt ((int) states.size())];
        plugin.setStateInformation (load.getData(), (int) load.getSize());
        for (int block = 0; block < 4; ++block)
        {
            instance->render ({ { 0, 0x90, 52, 100 } });
            ASSERT_TRUE (std::isfinite (instance->peak()));
        }
    }

    // The first state comes back whole after all that.
    plugin.setStateInformation (states.front().getData(), (int) states.front().getSize());
    ASSERT_TRUE (instance->waitUntilRendering());
    juce::MemoryBlock again;
    plugin.getStateInformation (again);
    EXPECT_EQ (chunks::pluginChunk (kind(), again), chunks::pluginChunk (kind(), states.front()));
}

// The same with the host's audio thread playing on its own while the host's user-interface thread
// moves every parameter and loads states, as in a live session and in a bounce.
TEST_P (HostedPlugin, PlaysOnItsOwnThreadWhileEveryParameterMovesAndStatesLoad)
{
    for (const auto mode : { Mode::live, Mode::offline })
    {
        SCOPED_TRACE (mode == Mode::live ? "live" : "offline");
        Host host (kind());
        Instance instance (host, Buses::all, mode);
        ASSERT_TRUE (instance.isValid()) << instance.getError();
        ASSERT_TRUE (instance.waitUntilRendering());
        auto& plugin = *instance;

        std::vector<juce::AudioProcessorParameter*> automated;
        for (auto* p : plugin.getParameters())
            if (! p->getName (100).startsWith ("MIDI CC") && ! p->getName (100).equalsIgnoreCase ("Bypass"))
                automated.push_back (p);

        std::atomic<bool> stop { false }, finite { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::Random notes (7);
            while (! stop.load())
            {
                const auto note = (juce::uint8) (40 + notes.nextInt (30));
                instance.render ({ { notes.nextInt (blockSize), 0x90, note, 100 }, { blockSize - 1, 0x80, (juce::uint8) (note - 5), 0 } });
                if (! std::isfinite (instance.peak()))
                    finite = false;
                ++blocks;
            }
        });

        juce::Random random (46);
        std::vector<juce::MemoryBlock> states (1);
        plugin.getStateInformation (states.back());
        for (int round = 0; round < 24; ++round)
        {
            for (auto* p : automated)
                p->setValueNotifyingHost (random.nextFloat());
            // The audio thread plays a block between two rounds, however busy the machine.
            const int played = blocks.load();
            while (blocks.load() == played)
                std::this_thread::yield();
            if (round % 4 == 3)
            {
                plugin.getStateInformation (states.emplace_back());
                const auto& load = states[(size_t) random.nextInt ((int) states.size())];
                plugin.setStateInformation (load.getData(), (int) load.getSize());
            }
        }
        stop = true;
        audio.join();
        EXPECT_TRUE (finite.load());
        EXPECT_GT (blocks.load(), 0);
    }
}

// A host bouncing right after opening a project: the first block already plays its note, although
// the instance was still loading its samples when the block came.
TEST_P (HostedPlugin, AnOfflineRenderRightAfterConstructionPlaysItsFirstNote)
{
    Host host (kind());
    Instance instance (host, Buses::asDeclared, Mode::offline);
    ASSERT_TRUE (instance.isValid()) << instance.getError();
    instance.render ({ { 0, 0x90, 52, 110 } });
    EXPECT_GT (instance.peak(), 0.0f) << "the bounce starts silent";
}

// A plug-in shares the host's standard output: it must never write to it, from its construction
// and first load through playing to its destruction and the unloading of its binary. A process
// of its own (this program, started with --stdout-probe) does all of that; its stdout is read here.
TEST_P (HostedPlugin, NeverWritesToTheHostsStandardOutput)
{
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--stdout-probe", kindName (kind()) },
                              juce::ChildProcess::wantStdOut));
    const auto output = probe.readAllProcessOutput();
    ASSERT_TRUE (probe.waitForProcessToFinish (-1));
    EXPECT_EQ (probe.getExitCode(), 0u) << "the probe did not play (see its stderr above)";
    EXPECT_EQ (output, juce::String()) << "the plug-in wrote to stdout";
}

// What a probe (this program started with the given arguments) printed, and how it ended.
struct ProbeRun
{
    bool succeeded = false;
    juce::String out, err;
};

ProbeRun runProbe (const juce::StringArray& arguments, const juce::File& scratch)
{
    auto command = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().quoted ('\'');
    for (const auto& argument : arguments)
        command << " " << argument.quoted ('\'');
    const auto out = scratch.getChildFile ("probe.out"), err = scratch.getChildFile ("probe.err");
    command << " > " << out.getFullPathName().quoted ('\'') << " 2> " << err.getFullPathName().quoted ('\'');
    const int status = std::system (command.toRawUTF8());
    ProbeRun run { WIFEXITED (status) && WEXITSTATUS (status) == 0, out.loadFileAsString(), err.loadFileAsString() };
    out.deleteFile();
    err.deleteFile();
    return run;
}

// The value of `key` in a settings file (a property list of key and string elements).
juce::String settingsValue (const juce::File& file, const juce::String& key)
{
    const auto plist = juce::XmlDocument::parse (file);
    const auto* dict = plist != nullptr ? plist->getChildByName ("dict") : nullptr;
    for (auto* element = dict != nullptr ? dict->getFirstChildElement() : nullptr; element != nullptr;
         element = element->getNextElement())
        if (element->hasTagName ("key") && element->getAllSubText() == key && element->getNextElement() != nullptr)
            return element->getNextElement()->getAllSubText();
    return "(none)";
}

// The one line a plug-in writes when its library is missing: it names the folder and the command
// that makes the demo library there, with the generator the build made, which exists and runs.
void expectOneLineNamingTheFolderAndTheCommand (const juce::String& errText, const juce::String& samples)
{
    const auto lines = juce::StringArray::fromLines (errText.trimEnd());
    ASSERT_EQ (lines.size(), 1) << errText;
    const auto& line = lines[0];
    EXPECT_TRUE (line.startsWith ("Vornak Metal Grimward: The sample library in " + samples + " could not be loaded: "))
        << line;
    EXPECT_TRUE (line.contains ("\"GRWBg_DBConfig.cf\" is missing")) << line;
    const juce::String generator (GRW_GEN_LIBRARY_TOOL);
    EXPECT_TRUE (line.contains ("Make the demo library there with " + generator.quoted ('\'') + " --out " + samples.quoted ('\'')))
        << line;
    const auto named = line.fromFirstOccurrenceOf ("there with '", false, false).upToFirstOccurrenceOf ("'", false, false);
    EXPECT_TRUE (juce::File (named).existsAsFile()) << named;
    EXPECT_EQ (::access (named.toRawUTF8(), X_OK), 0) << named << " cannot be run";
}

// A host that loads the plug-in where its sample library is missing, with no editor open: the
// instance plays silence and the plug-in says so once, in one line on standard error that names
// the folder and how to make the demo library there; standard output stays empty. A process of
// its own (this program, started with --no-library-probe) loads and plays it; both its streams
// are read here.
TEST_P (HostedPlugin, WithoutItsLibraryItSaysSoInOneLine)
{
    const auto folder = juce::File::createTempFile ("grw-no-library");
    ASSERT_TRUE (folder.getChildFile ("Samples").createDirectory());
    const auto samples = folder.getChildFile ("Samples").getFullPathName();
    const auto run = runProbe ({ "--no-library-probe", kindName (kind()), samples }, folder);
    EXPECT_TRUE (run.succeeded) << "the probe failed:\n" << run.err;
    EXPECT_EQ (run.out, juce::String()) << "the plug-in wrote to stdout";
    expectOneLineNamingTheFolderAndTheCommand (run.err, samples);
    folder.deleteRecursively();
}

// The first load under an account where the product was never set up (a second user of the
// machine, bundles copied to another one): the plug-in creates the product's folders and initial
// settings, keeping every file already there, reads the library folder the settings name and,
// finding no library, says so in one line that names that folder and a command that works as
// typed. A process of its own (this program, started with --new-account-probe) loads and plays
// it with the data folder named by GRW_HOME or XDG_DATA_HOME and nothing else of the product's.
TEST_P (HostedPlugin, ANewAccountsFirstLoadSetsUpAndNamesTheFolderAndTheCommand)
{
    // A file of the user's. A settings file goes on taking what the plug-in stores (the language,
    // the preset folders): there the user's value of `key` must stay; any other file stays as it is.
    struct File { const char* path; const char* text; const char* key = nullptr; const char* value = nullptr; };
    struct Case
    {
        const char* name;
        const char* variable;
        const char* maker;   // the product's folder below the data folder
        std::vector<File> existing;
        const char* library; // the library folder the load reads, below the product's folder
        const char* bufferSize;
    };
    const char* const instPath = "GRW/Configs/com.vornaksound.GRW.inst.plist";
    const char* const infoPath = "GRW/Configs/com.vornaksound.GRW.info.plist";
    const Case cases[] = {
        { "nothing there, XDG_DATA_HOME", "XDG_DATA_HOME", "Vornak Sound", {}, "Samples", "8192" },
        { "nothing there, GRW_HOME", "GRW_HOME", "", {}, "Samples", "8192" },
        { "the user's settings and files", "GRW_HOME", "",
          { { instPath, "<plist version=\"1.0\"><dict><key>InstDir</key><string>@PRODUCT@/My Library</string></dict></plist>",
              "InstDir", "@PRODUCT@/My Library" },
            { infoPath, "<plist version=\"1.0\"><dict><key>BufSize</key><string>4096</string></dict></plist>",
              "BufSize", "4096" },
            { "GRW/Presets/Mine.grwpreset", "the user's preset" },
            { "Tabs/Guitar/Song.gp5", "the user's song" } },
          "My Library", "4096" },
        { "some folders, no settings", "XDG_DATA_HOME", "Vornak Sound",
          { { "GRW/Localisation/Translation_EN.txt", "language: English\n\"OK\" = \"Okay\"\n" },
            { "Samples/readme.txt", "the user's note" } },
          "Samples", "8192" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto data = juce::File::createTempFile ("grw-new-account");
        ASSERT_TRUE (data.createDirectory());
        const auto product = juce::String (c.maker).isEmpty() ? data : data.getChildFile (c.maker);
        const auto inProduct = [&] (const char* text)
        {
            return juce::String (text).replace ("@PRODUCT@", product.getFullPathName());
        };
        for (const auto& file : c.existing)
        {
            const auto target = product.getChildFile (file.path);
            ASSERT_TRUE (target.getParentDirectory().createDirectory());
            ASSERT_TRUE (target.replaceWithText (inProduct (file.text), false, false, "\n"));
        }
        const auto library = product.getChildFile (c.library);
        ASSERT_TRUE (library.createDirectory());

        const auto scratch = juce::File::createTempFile ("grw-new-account-streams");
        ASSERT_TRUE (scratch.createDirectory());
        const auto run = runProbe ({ "--new-account-probe", kindName (kind()), c.variable, data.getFullPathName() }, scratch);
        EXPECT_TRUE (run.succeeded) << "the probe failed:\n" << run.err;
        EXPECT_EQ (run.out, juce::String()) << "the plug-in wrote to stdout";
        expectOneLineNamingTheFolderAndTheCommand (run.err, library.getFullPathName());

        for (const char* folder : { "GRW/Presets", "GRW/Tune", "GRW/Localisation", "GRW/Configs", "Riffs/Guitar",
                                    "Strum Patterns", "Metal Chord Banks", "Tabs/Guitar", "Samples" })
            EXPECT_TRUE (product.getChildFile (folder).isDirectory()) << folder;
        // The settings, the user's or the initial ones: the library folder the load read, and a
        // streaming buffer size.
        EXPECT_EQ (settingsValue (product.getChildFile (instPath), "InstDir"), library.getFullPathName());
        EXPECT_EQ (settingsValue (product.getChildFile (infoPath), "BufSize"), c.bufferSize);
        for (const auto& file : c.existing)
        {
            const auto target = product.getChildFile (file.path);
            if (file.key != nullptr)
                EXPECT_EQ (settingsValue (target, file.key), inProduct (file.value))
                    << file.path << ": the user's " << file.key << " was changed";
            else
                EXPECT_EQ (target.loadFileAsString(), file.text) << file.path << " was changed";
        }

        data.deleteRecursively();
        scratch.deleteRecursively();
    }
}

TEST_P (HostedPlugin, TwoInstancesPlayAndGoInEitherOrder)
{
    for (const bool firstGoesFirst : { true, false })
    {
        SCOPED_TRACE (firstGoesFirst ? "destroyed in creation order" : "destroyed in reverse order");
        Host host (kind());
        auto first = load (host);
        auto second = load (host);
        ASSERT_FALSE (HasFailure());

        for (auto* instance : { first.get(), second.get() })
        {
            instance->render ({ { 10, 0x90, 64, 100 } });
            EXPECT_GT (instance->peak(), 0.0f);
            EXPECT_TRUE (std::isfinite (instance->peak()));
        }

        if (firstGoesFirst)
            first.reset();
        else
            second.reset();

        auto& remaining = first != nullptr ? *first : *second;
        remaining.render();
        EXPECT_GT (remaining.peak(), 0.0f) << "the remaining instance stopped";
        EXPECT_TRUE (std::isfinite (remaining.peak()));
    }
}

TEST_P (HostedPlugin, UnloadsAndLoadsAgain)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto host = std::make_unique<Host> (kind());
        auto instance = load (*host);
        ASSERT_FALSE (HasFailure());
        instance->render ({ { 0, 0x90, 45, 90 } });
        EXPECT_GT (instance->peak(), 0.0f);
        instance.reset();
        host.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Kind::vst3, Kind::lv2), formatTestName);

TEST (HostedPlugins, BothFormatsPlayInOneProcess)
{
    Host vst3Host (Kind::vst3), lv2Host (Kind::lv2);
    Instance vst3 (vst3Host), lv2 (lv2Host);
    ASSERT_TRUE (vst3.isValid()) << vst3.getError();
    ASSERT_TRUE (lv2.isValid()) << lv2.getError();
    ASSERT_TRUE (vst3.waitUntilRendering());
    ASSERT_TRUE (lv2.waitUntilRendering());

    for (auto* instance : { &vst3, &lv2 })
    {
        instance->render ({ { 0, 0x90, 57, 100 } });
        EXPECT_GT (instance->peak(), 0.0f);
    }
}

// A host that sets a toggle or an integer between its steps reads back the step the plug-in uses
// (and saves) rather than the value it sent, at once: the plug-in asks the host to read its values
// again on the host's own thread, inside the call that set the value. Asked later from the plug-in's
// message thread, the request reached a host that may have deleted the instance meanwhile (a
// validator's crash at shut-down).
TEST (HostedVst3, TogglesAndIntegersReadBackTheStepThePlugInUses)
{
    Host host (Kind::vst3);
    Instance instance (host);
    ASSERT_TRUE (instance.isValid()) << instance.getError();

    struct Case { const char* name; float set, kept; };
    const Case cases[] = { { "M-Doubling Tog", 0.806f, 1.0f }, { "FX-Comp-Toggle", 0.306f, 0.0f },
                           { "M-Capo", 0.806f, 9.0f / 11.0f }, { "Play Mode", 0.44f, 0.5f } };
    for (const auto& c : cases)
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* p : instance->getParameters())
            if (p->getName (100) == c.name)
                parameter = p;
        ASSERT_NE (parameter, nullptr) << c.name;

        parameter->setValueNotifyingHost (c.set);
        EXPECT_NEAR (parameter->getValue(), c.kept, 1.0e-6f) << c.name;
    }
}

// Hosts find LV2 plug-ins through the bundle's Turtle files, by absolute URI.
TEST (Lv2Bundle, DeclaresTheProductUri)
{
    const auto manifest = lv2Bundle().getChildFile ("manifest.ttl").loadFileAsString();
    const auto subject = "<" + juce::String (lv2Uri) + ">";
    ASSERT_TRUE (manifest.isNotEmpty());
    const int at = manifest.indexOf (subject);
    ASSERT_GE (at, 0) << manifest;
    EXPECT_TRUE (manifest.substring (at + subject.length()).trimStart().startsWith ("a lv2:Plugin")) << manifest;
    EXPECT_TRUE (lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString().contains (subject));
    EXPECT_TRUE (lv2Binary().existsAsFile());
}
} // namespace

//==============================================================================
#if defined(__SANITIZE_ADDRESS__)
// The lilv copy inside JUCE's LV2 host drops the previous search path whenever a new one is set
// (lilv_world_set_option), which every LV2 format object here does once, and the plug-in classes
// of the previous scan whenever a world loads its bundles again (lilv_world_load_plugin_classes).
// Host code, not ours.
extern "C" __attribute__ ((visibility ("default"))) const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_set_option\nleak:lilv_world_load_plugin_classes\n";
}
#endif

// The probe for NeverWritesToTheHostsStandardOutput: loads one format's plug-in, plays a note and
// lets everything go. Prints nothing on stdout itself; 0 when the note sounded.
int runStdoutProbe (const juce::String& format)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    bool sounded = false;
    {
        Host host (format == "LV2" ? Kind::lv2 : Kind::vst3);
        Instance instance (host, Buses::asDeclared);
        if (! instance.isValid())
        {
            std::fprintf (stderr, "cannot load the %s plug-in: %s\n", format.toRawUTF8(), instance.getError().toRawUTF8());
            return 1;
        }
        sounded = instance.waitUntilRendering();
    }
    if (! sounded)
        std::fprintf (stderr, "the %s plug-in never played\n", format.toRawUTF8());
    return sounded ? 0 : 1;
}

// The probe for WithoutItsLibraryItSaysSoInOneLine and for a new account's first load: loads one
// format's plug-in, bounces a note as a host does right after loading (the block waits for the
// sample library's load) and lets everything go. Prints nothing itself; 0 when the note came out
// silent.
int runNoLibraryProbe (const juce::String& format)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    Host host (format == "LV2" ? Kind::lv2 : Kind::vst3);
    Instance instance (host, Buses::asDeclared, Mode::offline);
    if (! instance.isValid())
        return 1;
    instance.render ({ { 0, 0x90, 52, 110 } });
    return instance.peak() == 0.0f ? 0 : 1;
}

// The plug-ins run under a product home and HOME of their own (nothing of the user's is read or
// written, no LV2 bundles of the user's get in the way), on a message thread, headless.
int main (int argc, char** argv)
{
    const bool probe = argc == 3 && std::strcmp (argv[1], "--stdout-probe") == 0;
    // --no-library-probe FORMAT FOLDER: the sample folder is FOLDER, with no library in it.
    const bool noLibraryProbe = argc == 4 && std::strcmp (argv[1], "--no-library-probe") == 0;
    // --new-account-probe FORMAT VARIABLE FOLDER: the data folder is FOLDER, named by VARIABLE
    // (GRW_HOME or XDG_DATA_HOME), and the product has no settings yet.
    const bool newAccountProbe = argc == 5 && std::strcmp (argv[1], "--new-account-probe") == 0;
    if (! probe && ! noLibraryProbe && ! newAccountProbe)
        ::testing::InitGoogleTest (&argc, argv);

    const auto root = juce::File::createTempFile ("grw-host-test");
    if (! root.getChildFile ("product").createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", root.getFullPathName().toRawUTF8());
        return 1;
    }
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    ::setenv ("GRW_HOME", root.getChildFile ("product").getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("XDG_CACHE_HOME");
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("DISPLAY");

    if (newAccountProbe)
    {
        // Nothing else is made for it: a silent load reads no valve table.
        ::unsetenv ("GRW_HOME");
        ::setenv (argv[3], argv[4], 1);
    }
    else
    {
        shareTriodeTables (root.getChildFile ("product/Table"));

        // The plug-ins play the demo library the build generated.
        const auto instSettings = root.getChildFile ("product/GRW/Configs/com.vornaksound.GRW.inst.plist");
        instSettings.getParentDirectory().createDirectory();
        instSettings.replaceWithText (juce::String ("<plist version=\"1.0\"><dict><key>InstDir</key><string>")
                                      + (noLibraryProbe ? juce::String (argv[3]) : juce::String (GRW_TEST_LIBRARY_DIR))
                                      + "</string></dict></plist>");
    }

    // backtrace() loads its unwinder on first use; not inside an allocation hook.
    void* frames[4];
    ::backtrace (frames, 4);

    int result;
    if (probe)
    {
        result = runStdoutProbe (argv[2]);
    }
    else if (noLibraryProbe || newAccountProbe)
    {
        result = runNoLibraryProbe (argv[2]);
    }
    else
    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    root.deleteRecursively();
    return result;
}
