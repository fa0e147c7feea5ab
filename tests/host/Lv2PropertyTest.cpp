// The LV2 plug-in through the plain LV2 C interface, the way jalv or Ardour drive it: its
// parameters are LV2 properties, which a host reads with patch:Get and follows through the
// patch:Set notifications on the plug-in's control output.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr const char* lv2PluginUri = "http://vornaksound.com/plugins/grimward";
constexpr uint32_t lv2BlockSize = 256;

juce::File lv2BundleFolder() { return juce::File (GRW_LV2_BUNDLE); }

// What the bundle's Turtle declares: each parameter's property URI with its label and default,
// and the index of each port by symbol.
struct Lv2Declaration
{
    struct Parameter
    {
        juce::String label;
        float defaultValue = 0.0f, minimum = 0.0f, maximum = 1.0f;
    };

    Lv2Declaration()
    {
        const auto ttl = lv2BundleFolder().getChildFile ("dsp.ttl").loadFileAsString();
        const auto field = [] (const juce::String& block, const juce::String& key) {
            return block.fromFirstOccurrenceOf (key + " ", false, false).upToFirstOccurrenceOf (" ;", false, false)
                .upToFirstOccurrenceOf (" .", false, false).trim();
        };
        for (auto rest = ttl; rest.contains ("\nplug:p");)
        {
            rest = rest.fromFirstOccurrenceOf ("\nplug:p", false, false);
            const auto id = rest.upToFirstOccurrenceOf ("\n", false, false);
            const auto block = rest.upToFirstOccurrenceOf ("\n\n", false, false);
            if (! id.containsOnly ("0123456789") || ! block.contains ("a lv2:Parameter"))
                continue;
            Parameter p;
            p.label = field (block, "rdfs:label").unquoted();
            p.defaultValue = field (block, "lv2:default").getFloatValue();
            p.minimum = field (block, "lv2:minimum").getFloatValue();
            p.maximum = field (block, "lv2:maximum").getFloatValue();
            parameters[juce::String (lv2PluginUri) + ":p" + id] = p;
        }
        for (const auto& block : juce::StringArray::fromTokens (ttl.fromFirstOccurrenceOf ("lv2:port [", false, false), "[]", ""))
            if (block.contains ("lv2:symbol") && block.contains ("lv2:index"))
                ports[field (block, "lv2:symbol").unquoted()] = field (block, "lv2:index").getIntValue();
    }

    std::map<juce::String, Parameter> parameters;
    std::map<juce::String, int> ports;
};

// The host's side of one instance: features, buffers for every port, a sequence of events in
// and the notifications that came out.
class Lv2Host
{
public:
    Lv2Host()
    {
        mapFeature = { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2Host*> (handle)->map (uri); } };
        blockLength = (int32_t) lv2BlockSize;
        sequenceSize = (int32_t) sizeof (outputBuffer);
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), map (LV2_ATOM__Int), &sequenceSize };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeatureEntry = { LV2_URID__map, &mapFeature };
        optionsEntry = { LV2_OPTIONS__options, options };
        boundedEntry = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features[0] = &mapFeatureEntry;
        features[1] = &optionsEntry;
        features[2] = &boundedEntry;
        features[3] = nullptr;
        lv2_atom_forge_init (&forge, &mapFeature);

        const auto binary = lv2BundleFolder().findChildFiles (juce::File::findFiles, false, "*.so");
        if (binary.isEmpty())
            return;
        library = ::dlopen (binary[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<LV2_Descriptor_Function> (::dlsym (library, "lv2_descriptor")) : nullptr;
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr || std::strcmp (descriptor->URI, lv2PluginUri) != 0)
            return;
        instance = descriptor->instantiate (descriptor, 48000.0, (lv2BundleFolder().getFullPathName() + "/").toRawUTF8(), features);
        if (instance == nullptr)
            return;

        const auto& ports = declaration.ports;
        for (const auto& [symbol, index] : ports)
            if (symbol.startsWith ("audio_"))
            {
                auto& buffer = audio[symbol];
                buffer.resize (lv2BlockSize);
                descriptor->connect_port (instance, (uint32_t) index, buffer.data());
            }
        descriptor->connect_port (instance, (uint32_t) ports.at ("in"), inputBuffer);
        descriptor->connect_port (instance, (uint32_t) ports.at ("out"), outputBuffer);
        descriptor->connect_port (instance, (uint32_t) ports.at ("latency"), &latency);
        descriptor->connect_port (instance, (uint32_t) ports.at ("freeWheeling"), &freeWheeling);
        descriptor->connect_port (instance, (uint32_t) ports.at ("enabled"), &enabled);
        stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        descriptor->activate (instance);
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
        if (library != nullptr)
            ::dlclose (library);
    }

    bool isValid() const { return instance != nullptr; }

    void reactivate()
    {
        descriptor->deactivate (instance);
        descriptor->activate (instance);
    }

    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
    std::string unmap (LV2_URID urid) const { return urid > 0 && urid <= uris.size() ? uris[urid - 1] : std::string(); }

    // Messages for the next run.
    void get (const juce::String& property = {}, const juce::String& subject = lv2PluginUri)
    {
        messages.push_back ({ map (LV2_PATCH__Get), property, subject, 0.0f });
    }
    void set (const juce::String& property, float value) { messages.push_back ({ map (LV2_PATCH__Set), property, lv2PluginUri, value }); }

    // One run with the queued messages; returns the patch:Set notifications it wrote, by property.
    std::map<juce::String, float> run()
    {
        lv2_atom_forge_set_buffer (&forge, inputBuffer, sizeof (inputBuffer));
        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        for (const auto& m : messages)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_object (&forge, &objectFrame, 0, m.type);
            if (m.subject.isNotEmpty())
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__subject));
                lv2_atom_forge_urid (&forge, map (m.subject.toRawUTF8()));
            }
            if (m.property.isNotEmpty())
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map (m.property.toRawUTF8()));
            }
            if (m.type == map (LV2_PATCH__Set))
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, m.value);
            }
            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        messages.clear();

        // The output's capacity, as hosts pass it.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer);
        out->atom.type = 0;
        out->atom.size = (uint32_t) (sizeof (outputBuffer) - sizeof (LV2_Atom));
        descriptor->run (instance, lv2BlockSize);

        std::map<juce::String, float> notified;
        if (out->atom.type != map (LV2_ATOM__Sequence))
            return notified;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (property != nullptr && property->type == map (LV2_ATOM__URID) && value != nullptr && value->type == map (LV2_ATOM__Float))
                notified[unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return notified;
    }

    // The state as a host saves it, and a restore from it.
    std::map<LV2_URID, std::string> saveState()
    {
        std::map<LV2_URID, std::string> saved;
        stateInterface->save (instance, [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
            (*static_cast<std::map<LV2_URID, std::string>*> (handle))[key] = std::string (static_cast<const char*> (value), size);
            return LV2_STATE_SUCCESS;
        }, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        return saved;
    }

    LV2_State_Status restoreState (std::map<LV2_URID, std::string>& saved)
    {
        restoring = &saved;
        return stateInterface->restore (instance, [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            auto& self = *static_cast<Lv2Host*> (handle);
            const auto it = self.restoring->find (key);
            if (it == self.restoring->end())
                return nullptr;
            *size = it->second.size();
            *type = self.map (LV2_ATOM__String);
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return it->second.data();
        }, this, 0, features);
    }

    const Lv2Declaration declaration;

private:
    struct Message
    {
        LV2_URID type;
        juce::String property, subject;
        float value;
    };

    std::vector<std::string> uris;
    LV2_URID_Map mapFeature {};
    int32_t blockLength = 0, sequenceSize = 0;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeatureEntry {}, optionsEntry {}, boundedEntry {};
    const LV2_Feature* features[4] {};
    LV2_Atom_Forge forge {};

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;
    std::map<LV2_URID, std::string>* restoring = nullptr;

    alignas (8) uint8_t inputBuffer[65536] {};
    alignas (8) uint8_t outputBuffer[65536] {};
    std::map<juce::String, std::vector<float>> audio;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<Message> messages;
};

juce::String propertyNamed (const Lv2Declaration& declaration, const juce::String& label)
{
    for (const auto& [uri, p] : declaration.parameters)
        if (p.label == label)
            return uri;
    return {};
}
} // namespace

// A host that connects asks for the values, and is told at activation those that differ from the
// declared defaults it starts from: every declared property answers with what the plug-in plays
// with, not with 0. Activation tells nothing more: a host that makes a new instance at every
// prepare (JUCE's own) would otherwise queue all 204 values each time.
TEST (Lv2Properties, HostsLearnEveryValueAtActivationAndOnPatchGet)
{
    Lv2Host host;
    ASSERT_TRUE (host.isValid());
    const auto& declared = host.declaration.parameters;
    ASSERT_EQ (declared.size(), 204u);

    const auto checkAll = [&] (const std::map<juce::String, float>& notified, const char* when) {
        SCOPED_TRACE (when);
        EXPECT_EQ (notified.size(), declared.size());
        for (const auto& [uri, p] : declared)
        {
            const auto it = notified.find (uri);
            ASSERT_NE (it, notified.end()) << p.label;
            // A fresh instance plays with the declared defaults.
            EXPECT_NEAR (it->second, p.defaultValue, 1.0e-4f * juce::jmax (1.0f, std::abs (p.defaultValue))) << p.label;
        }
    };
    EXPECT_TRUE (host.run().empty()) << "a fresh instance plays with the declared defaults";
    // All 204 arrive over a few runs: a run reports a few at most, so that a host's queue of what
    // the plug-in writes never fills between two turns of its message loop.
    host.get();
    std::map<juce::String, float> all;
    for (auto some = host.run(); ! some.empty(); some = host.run())
    {
        EXPECT_LE (some.size(), 8u);
        all.insert (some.begin(), some.end());
    }
    checkAll (all, "patch:Get without a property");

    // One property, after the host set it; a patch:Get for something else, or for another
    // subject, gets no answer.
    const auto pan = propertyNamed (host.declaration, "M-Pan");
    const auto volume = propertyNamed (host.declaration, "M-Master Vol");
    ASSERT_TRUE (pan.isNotEmpty() && volume.isNotEmpty());
    host.set (volume, 0.45f);
    EXPECT_TRUE (host.run().empty()) << "a host's own change is not echoed";
    host.get (volume);
    host.get (juce::String (lv2PluginUri) + ":nothing");
    host.get (pan, "http://example.org/another-plugin");
    const auto answered = host.run();
    ASSERT_EQ (answered.size(), 1u);
    EXPECT_NEAR (answered.begin()->second, 0.45f, 1.0e-5f);
    EXPECT_EQ (answered.begin()->first, volume);

    // Activated again, it tells the one value away from its default.
    host.reactivate();
    const auto announced = host.run();
    ASSERT_EQ (announced.size(), 1u);
    EXPECT_EQ (announced.begin()->first, volume);
    EXPECT_NEAR (announced.begin()->second, 0.45f, 1.0e-5f);
}

// A change the plug-in makes itself (here: a state the host restores) reaches the host as patch:Set.
TEST (Lv2Properties, AStateLoadIsReportedToTheHost)
{
    Lv2Host first;
    ASSERT_TRUE (first.isValid());
    const auto volume = propertyNamed (first.declaration, "M-Master Vol");
    first.run();
    first.set (volume, 0.3f);
    first.run();
    auto saved = first.saveState();
    ASSERT_FALSE (saved.empty());

    Lv2Host second;
    ASSERT_TRUE (second.isValid());
    second.run();
    ASSERT_EQ (second.restoreState (saved), LV2_STATE_SUCCESS);
    const auto notified = second.run();
    ASSERT_EQ (notified.count (volume), 1u);
    EXPECT_NEAR (notified.at (volume), 0.3f, 1.0e-5f);
    second.get (volume);
    const auto answered = second.run();
    ASSERT_EQ (answered.count (volume), 1u) << "no answer to patch:Get";
    EXPECT_NEAR (answered.at (volume), 0.3f, 1.0e-5f);
}

// Where the plug-in keeps another value than the one a host set (a toggle or a step snaps it,
// the range clamps it, a value that is no number is refused), the host holds a value the plug-in
// does not play with until it is told the value kept: in the next run, and in the answer to a
// patch:Get. A value kept as sent is not echoed.
TEST (Lv2Properties, AHostLearnsTheValueThePluginKeepsOfWhatItSet)
{
    Lv2Host host;
    ASSERT_TRUE (host.isValid());
    host.run();

    struct Case
    {
        const char* label;
        float sent, kept;
    };
    const Case cases[] = {
        { "M-Doubling Tog", 0.4f, 0.0f },   // stays off, its default
        { "M-Doubling Tog", 0.7f, 1.0f },
        { "M-Doubling Tog", 1.0f, 1.0f },
        { "M-Capo", 2.4f, 2.0f },
        { "M-Capo", 3.0f, 3.0f },
        { "M-Master Vol", 0.453f, 0.45f },
        { "M-Master Vol", 0.45f, 0.45f },
        { "M-Master Vol", 5.0f, 2.0f },
        { "M-Pan", -250.0f, -100.0f },
        { "M-Master Vol", std::numeric_limits<float>::quiet_NaN(), 2.0f },
        { "M-Master Vol", std::numeric_limits<float>::infinity(), 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " set to " + juce::String (c.sent));
        const auto property = propertyNamed (host.declaration, c.label);
        ASSERT_TRUE (property.isNotEmpty());
        host.set (property, c.sent);
        const auto notified = host.run();
        if (c.kept == c.sent)
        {
            EXPECT_EQ (notified.count (property), 0u) << "a value kept as sent is echoed";
            continue;
        }
        ASSERT_EQ (notified.count (property), 1u) << "the host keeps a value the plug-in does not play with";
        EXPECT_NEAR (notified.at (property), c.kept, 1.0e-5f);
        host.get (property);
        const auto answered = host.run();
        ASSERT_EQ (answered.count (property), 1u);
        EXPECT_NEAR (answered.at (property), c.kept, 1.0e-5f);
    }
}

// More parameters marked in every run than one run reports: each is still reported within the
// runs it takes to report them all once, the highest-indexed one too.
TEST (Lv2Properties, ParametersMarkedInEveryRunAreReportedInTurn)
{
    Lv2Host host;
    ASSERT_TRUE (host.isValid());
    host.run();

    // The parameters by index; the host sets the twelve lowest below their minimum in every run
    // (the plug-in keeps the minimum and reports it), and the highest once.
    std::vector<std::pair<int, juce::String>> byIndex;
    for (const auto& [uri, p] : host.declaration.parameters)
        byIndex.emplace_back (uri.fromLastOccurrenceOf (":p", false, false).getIntValue(), uri);
    std::sort (byIndex.begin(), byIndex.end());
    ASSERT_GT (byIndex.size(), 13u);
    std::vector<juce::String> everyRun;
    for (size_t i = 0; i < 12; ++i)
        everyRun.push_back (byIndex[i].second);
    const auto once = byIndex.back().second;

    constexpr size_t perRun = 8;
    const int runsForAll = (int) ((everyRun.size() + 1 + perRun - 1) / perRun);
    const auto minimumOf = [&] (const juce::String& uri) { return host.declaration.parameters.at (uri).minimum; };

    std::map<juce::String, int> lastReported;
    host.set (once, minimumOf (once) - 1.0f);
    for (int run = 0; run < 12; ++run)
    {
        for (const auto& uri : everyRun)
            host.set (uri, minimumOf (uri) - 1.0f);
        const auto notified = host.run();
        EXPECT_LE (notified.size(), perRun);
        for (const auto& [uri, value] : notified)
        {
            lastReported[uri] = run;
            if (host.declaration.parameters.count (uri) != 0)
            {
                EXPECT_NEAR (value, minimumOf (uri), 1.0e-5f) << host.declaration.parameters.at (uri).label;
            }
        }
        if (run + 1 < runsForAll)
            continue;
        for (const auto& uri : everyRun)
            EXPECT_TRUE (lastReported.count (uri) != 0 && lastReported[uri] > run - runsForAll)
                << host.declaration.parameters.at (uri).label << " not reported in runs " << run - runsForAll + 1 << " to " << run;
        EXPECT_EQ (lastReported.count (once), 1u) << host.declaration.parameters.at (once).label << " not reported by run " << run;
    }
}
