/*
 * Builds the shipped presets from a static table and writes each one as an XML file. write walks
 * presets() and finds each kind's preset manager and library folder. For each preset it resets one
 * scratch parameter list to its defaults, applies the preset's settings and asks the list for a
 * document of that kind: an amp preset, an effect preset or a full state. The same list is reused
 * for every preset, so each document starts from a reset. install runs write with the folders the
 * managers already name and keeps files that are already there.
 */
#include "params/FactoryPresets.h"

#include "params/KORParameterList.h"
#include "performance/VKMusicTables.h"

namespace GrwFactoryPresets
{
namespace FactoryParts
{
// Whole-instrument sounds start from the amp head, its channel and the effects around it.
Preset state (const char* name, const char* category, const char* type, const char* dist, std::vector<Setting> s)
{
    // state fixes the kind to presetGlobal, so each whole-instrument entry gives only its name,
    // category, type, dist and settings.
    return { presetGlobal, name, category, type, dist, std::move (s) };
}

int categoryIndex (const char* category)
{
    // Categories are matched with exact, case-sensitive String equality; a category not in
    // CATEGORIES falls back to index 0.
    for (int i = 0; i < numCategories; ++i)
        if (juce::String (category) == CATEGORIES[i])
            return i;
    return 0;
}

void resetToDefaults (KORParameterList& list)
{
    // Every parameter goes back to its default, so no value from the preset built before this one
    // leaks into it.
    for (int i = 0; i < KORParameterList::numParams; ++i)
        list.setParameter (i, list.getDefaultValue (i));
}

std::unique_ptr<juce::XmlElement> documentFor (KORParameterList& list, const Preset& p, juce::String& errorText)
{
    resetToDefaults (list);
    for (const auto& s : p.settings)
    {
        const int index = list.findParameterIndex (s.parameter);
        // A name the list cannot resolve stops the whole build with errorText, so no preset is
        // written without one of its values.
        if (index < 0)
        {
            errorText = "Factory preset \"" + juce::String (p.name) + "\" names no parameter \"" + s.parameter + "\"";
            return nullptr;
        }
        // setParameter limits the value to the parameter's declared range (switches and the tab
        // track aside) and ignores values that are not finite, so a table value outside the range
        // is stored at its nearest limit.
        list.setParameter (index, s.value);
    }

    const juce::String author ("Vornak Sound");
    // An amp preset's document comes straight from the list with its category index and gets none
    // of the attributes set below.
    if (p.kind == presetAmp)
        return list.createAmpPresetXml (author, categoryIndex (p.category));

    std::unique_ptr<juce::XmlElement> document;
    if (p.kind == presetGlobal)
    {
        // A full-state document takes its name from the global manager's current preset, so the
        // name must be set before saveState.
        list.getGlobalPresetManager().currentPreset.name = p.name;
        document = list.saveState();
    }
    else
    {
        // For the effect kinds, the PresetType value is passed as an int to choose which effect's
        // document is made.
        document = list.createFXPresetXml ((int) p.kind);
    }
    if (document == nullptr)
    {
        errorText = "No document for factory preset \"" + juce::String (p.name) + "\"";
        return nullptr;
    }
    document->setAttribute ("Author", author);
    document->setAttribute ("Category", p.category);
    // Dist, Type and Lib are written only on whole-instrument documents.
    if (p.kind == presetGlobal)
    {
        document->setAttribute ("Dist", p.dist);
        document->setAttribute ("Type", p.type);
        document->setAttribute ("Lib", "Bridge");
    }
    document->setAttribute ("Rating", 0);
    return document;
}
} // namespace FactoryParts

const std::vector<Preset>& presets()
{
    using FactoryParts::state;
    // A function-local static: the table is built once, on the first call, and every later call
    // shares it.
    static const std::vector<Preset> all {
        // One amp preset per head and channel.
        { presetAmp, "57D Plexi Crunch", "Rock", "", "", { { "AMP-Type-Index", 0 }, { "AMP-57D-Gain", 7.5f }, { "AMP-57D-Tone", 7 } } },
        { presetAmp, "65T Sparkle", "Blues", "", "", { { "AMP-Type-Index", 1 }, { "AMP-65T-Volume", 4.5f }, { "AMP-65T-Bright", 1 } } },
        { presetAmp, "JC120 Chorus Clean", "Pop", "", "", { { "AMP-Type-Index", 2 }, { "AMP-JC120-Chorus", 1 }, { "AMP-JC120-Depth", 4 } } },
        { presetAmp, "Rock800 Hot", "Rock", "", "", { { "AMP-Type-Index", 3 }, { "AMP-Rock800-Preamp", 7.5f }, { "AMP-Rock800-Mid", 6.5f } } },
        { presetAmp, "Triple Ch1 Clean", "Other", "", "", { { "AMP-Type-Index", 4 }, { "AMP-Triple-ChannelIndex", 0 }, { "AMP-Triple-Ch1-Gain", 4 } } },
        { presetAmp, "Triple Ch2 Crunch", "Rock", "", "", { { "AMP-Type-Index", 4 }, { "AMP-Triple-ChannelIndex", 1 }, { "AMP-Triple-Ch2-Gain", 6 } } },
        { presetAmp, "Triple Ch3 Modern", "Metal", "", "", { { "AMP-Type-Index", 4 }, { "AMP-Triple-ChannelIndex", 2 }, { "AMP-Triple-Ch3-Gain", 8.5f }, { "AMP-Triple-Ch3-Mid", 4 } } },
        { presetAmp, "Double Ch1 Clean", "Other", "", "", { { "AMP-Type-Index", 5 }, { "AMP-Double-ChannelIndex", 0 }, { "AMP-Double-Ch1-Gain", 4 } } },
        { presetAmp, "Double Ch2 Raw", "Rock", "", "", { { "AMP-Type-Index", 5 }, { "AMP-Double-ChannelIndex", 1 }, { "AMP-Double-Ch2-Gain", 6.5f } } },
        { presetAmp, "Double Ch3 Djent", "Metal", "", "", { { "AMP-Type-Index", 5 }, { "AMP-Double-ChannelIndex", 2 }, { "AMP-Double-Ch3-Gain", 7.5f }, { "AMP-Double-Ch3-Bass", 4 } } },

        // One preset per effect.
        { presetComp, "Tight Rhythm Squeeze", "Metal", "", "", { { "FX-Comp-Toggle", 1 }, { "FX-Comp-Thres", -24 }, { "FX-Comp-Ratio", 4 }, { "FX-Comp-AttackTime", 10 } } },
        { presetEcho, "Quarter Note Echo", "Rock", "", "", { { "FX-Delay-Toggle", 1 }, { "FX-Delay-Grid", 4 }, { "FX-Delay-Send", -14 } } },
        { presetEQ, "Scooped Mids", "Metal", "", "", { { "FX-EQ-Toggle", 1 }, { "68", 650 }, { "84", -4.5f } } }, // third band: a cut at 650 Hz
        { presetReverb, "Small Room", "Other", "", "", { { "FX-Reverb-Toggle", 1 }, { "FX-Reverb-Size", 40 }, { "FX-Reverb-Send", -18 } } },

        // Whole-instrument sounds.
        state ("Clean Arpeggios", "Pop", "Ambience", "Clean", { { "AMP-Type-Index", 2 }, { "AMP-JC120-Chorus", 1 }, { "FX-Reverb-Toggle", 1 }, { "FX-Reverb-Send", -10 } }),
        state ("Glass Clean", "Alternative", "Strum", "Clean", { { "AMP-Type-Index", 1 }, { "AMP-65T-Bright", 1 }, { "FX-Delay-Toggle", 1 } }),
        state ("Blues Crunch", "Blues", "Lead", "Overdrive", { { "AMP-Type-Index", 0 }, { "AMP-57D-Gain", 6 } }),
        state ("Classic Crunch", "Rock", "Rhythm", "Overdrive", { { "AMP-Type-Index", 3 }, { "AMP-Rock800-Preamp", 5 } }),
        state ("Hard Rock Rhythm", "Rock", "Rhythm", "Distortion", { { "AMP-Type-Index", 3 }, { "AMP-Rock800-Preamp", 8 } }),
        state ("Rock Lead", "Rock", "Lead", "Distortion", { { "AMP-Type-Index", 3 }, { "AMP-Rock800-Preamp", 8.5f }, { "FX-Delay-Toggle", 1 } }),
        state ("Modern Metal Rhythm", "Metal", "Rhythm", "Metal", { { "AMP-Type-Index", 4 }, { "AMP-Triple-ChannelIndex", 2 }, { "FX-Comp-Toggle", 1 } }),
        state ("Djent Rhythm", "Metal", "Rhythm", "Metal", { { "AMP-Type-Index", 5 }, { "AMP-Double-ChannelIndex", 2 }, { "FX-Comp-Toggle", 1 }, { "FX-Comp-Thres", -24 } }),
        state ("Metal Lead", "Metal", "Lead", "Metal", { { "AMP-Type-Index", 4 }, { "AMP-Triple-ChannelIndex", 2 }, { "FX-Delay-Toggle", 1 }, { "FX-Reverb-Toggle", 1 } }),
        state ("Doom Wall", "Metal", "Rhythm", "Metal", { { "AMP-Type-Index", 5 }, { "AMP-Double-ChannelIndex", 2 }, { "AMP-Double-Ch3-Bass", 7 } }),
        state ("Funk Chops", "Funk", "Strum", "Clean", { { "AMP-Type-Index", 2 }, { "FX-Comp-Toggle", 1 } }),
        state ("Ambient Swells", "Other", "Ambience", "Clean", { { "M-Fade In", 3 }, { "FX-Reverb-Toggle", 1 }, { "FX-Reverb-Size", 140 } }),
    };
    return all;
}

int write (const std::function<juce::String (PresetType)>& libraryFolder, bool keepExisting, juce::String& errorText)
{
    // A list made with null arguments; here it only collects values and builds documents.
    KORParameterList list (nullptr, nullptr, nullptr);
    int written = 0;
    for (const auto& p : presets())
    {
        auto* manager = list.getPresetManager ((int) p.kind);
        const auto library = libraryFolder (p.kind);
        // A kind with no manager or no library folder is skipped without an error and is not
        // counted.
        if (manager == nullptr || library.isEmpty())
            continue;
        const juce::File folder = juce::File (library).getChildFile (folderName);
        // The file is named after the preset plus the first of the manager's extensions.
        const auto file = folder.getChildFile (juce::String (p.name) + "." + manager->getExtensions()[0]);
        // An existing file is skipped before its document is built, so keeping it costs no work
        // and it is not counted.
        if (keepExisting && file.exists())
            continue;
        auto document = FactoryParts::documentFor (list, p, errorText);
        // The first failure ends the run; files already written stay, and errorText names the
        // preset that failed.
        if (document == nullptr)
            return -1;
        // The text is written without Unicode and without a byte-order mark, with CRLF line
        // endings.
        if (! folder.createDirectory() || ! file.replaceWithText (document->toString (juce::XmlElement::TextFormat()), false, false, "\r\n"))
        {
            errorText = "Cannot write the factory preset " + file.getFullPathName();
            return -1;
        }
        ++written;
    }
    return written;
}

bool install (juce::String& errorText)
{
    // The libraries' folders as the managers find them (settings or defaults).
    KORParameterList list (nullptr, nullptr, nullptr);
    // Maps a kind to its manager's root path, or to an empty string when there is no manager,
    // which write then skips.
    const auto folderOf = [&list] (PresetType kind) {
        auto* m = list.getPresetManager ((int) kind);
        return m != nullptr ? m->root.path : juce::String();
    };
    // Any count, including zero, counts as success; only -1 is a failure.
    return write (folderOf, true, errorText) >= 0;
}
} // namespace GrwFactoryPresets
