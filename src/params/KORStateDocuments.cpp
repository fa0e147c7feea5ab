/*
 * Converts the instrument's state to and from XML documents: the full state (KRT_STATE), amp
 * presets, riff files and effect presets. Parameters are written by name, with value text from
 * convertParameterToString, which gives names for some indices and shortest round-trip numbers for
 * the rest. They are read back by lowercased name through nameToIndex and applyParameterText.
 * loadState walks the children in document order and sets isLoadingState for the whole walk. It
 * keeps position, database and tune path aside until the walk ends, then rebuilds the equaliser
 * and reverb once. Riff notes are held in grid steps but files store ticks, so save and load
 * convert with the same step size.
 */
#include "params/KORParameterList.h"
#include "params/RelaxedAccess.h"

#include "amp/VKAmpCabinet.h"
#include "amp/VKAmpModule.h"
#include "amp/models/VKGuitarPedalModule.h"
#include "base/AtomicFile.h"
#include "base/LocalAppInfo.h"
#include "base/VKPluginExtAPI.h"
#include "base/XmlFiles.h"
#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "params/ParamControls.h"
#include "performance/KORLocalCtrlModule.h"
#include "performance/KRTRiffer.h"
#include "performance/VKMusicTables.h"
#include "performance/VKRiffer.h"
#include "tab/VKTabPlayer.h"
#include "performance/KORParameterIndices.h"

#include <cstdlib>
#include <locale>
#include <optional>
#include <sstream>

namespace
{
// Written as the "Ver" attribute of state and amp documents; none of the loaders in this file read
// it back.
const char* const stateVersion = "3.5.0";

// Names of the articulation codes 151..158.
const juce::StringArray articulationNames { "Sus", "NH", "PM", "Sus&PM", "SIO", "LS", "HP", "Tap" };
// Name i stands for code 151 + i, so "PM" at index 2 is code 153 and "Tap" at 7 is code 158.
constexpr int firstArticulationCode = 151;

// The integer at the start of a text: blanks, a sign, digits; 0 when there is none.
int leadingInt (const juce::String& text)
{
    // strtol in base 10 stops at the first non-digit, so "12abc" gives 12, and "abc" or an empty
    // text give 0.
    return (int) std::strtol (text.toRawUTF8(), nullptr, 10);
}

// The shortest decimal text, in any locale, that the readers bring back as the same value of
// its type (a float is read as a double and rounded), with at least `minimumDigits` digits.
template <typename Number>
juce::String shortestDecimal (Number value, int minimumDigits = 1)
{
    // Tries 1 to 17 significant digits and stops at the first text that reads back as the same
    // value, so for 0.1f with minimumDigits 1 the first try "0.1" already matches.
    std::string text;
    for (int digits = minimumDigits; digits <= 17; ++digits)
    {
        std::ostringstream out;
        // The classic locale keeps '.' as the decimal point whatever the global locale is, so
        // files read the same everywhere.
        out.imbue (std::locale::classic());
        out.precision (digits);
        out << (double) value;
        text = out.str();
        auto readBack = juce::CharPointer_UTF8 (text.c_str());
        // The comparison is made in Number's own type, so a float is judged after rounding back to
        // float. NaN never compares equal, so for NaN the loop runs out and the 17-digit text is
        // returned.
        if ((Number) juce::CharacterFunctions::readDoubleValue (readBack) == value)
            break;
    }
    return text;
}

// StringArray::indexOf with false compares case-sensitively, and a miss (-1) becomes the caller's
// fallback.
int indexOfExactly (const juce::StringArray& table, const juce::String& text, int fallback)
{
    const int i = table.indexOf (text, false);
    return i >= 0 ? i : fallback;
}

template <size_t N>
int indexOfExactly (const char* const (&table)[N], const juce::String& text, int fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (text == table[i])
            return (int) i;
    return fallback;
}

template <size_t N>
juce::String entryOrEmpty (const char* const (&table)[N], int index)
{
    // An index outside the table gives an empty text, so a stored index out of range is written as
    // an empty attribute instead of reading past the array.
    return index >= 0 && index < (int) N ? juce::String (table[index]) : juce::String();
}

juce::String entryOrEmpty (const juce::StringArray& table, int index)
{
    return index >= 0 && index < table.size() ? table[index] : juce::String();
}

// Parameters whose file text is a name.
const juce::StringArray* nameTable (int index)
{
    // Indices listed here are saved as names from a string table rather than as numbers; 282 has
    // its own rule below, and every other index is a plain number.
    switch (index)
    {
        case 189: return &VKAmpModule::ampTypeStrings_;
        case 264:
        case 265: return &AmpCabinet::micTypeStrings_;
        case 266: return &AmpCabinet::cabTypeStrings_;
        case 341:
        case 342:
        case 345:
        case 347: return &VKGuitarPedalModule::pedalTypeStrings_;
        default: return nullptr;
    }
}

// Two inclusive ranges, 188..280 (93 indices) and 331..367 (37 indices), 130 in all; both writing
// and loading an amp preset use this same test.
bool isAmpPresetIndex (int index) { return (index >= 188 && index <= 280) || (index >= 331 && index <= 367); }

juce::String fileText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat());
}

// Lines end in CRLF and no unicode header bytes are written; the result is false when the file
// could not be replaced.
bool writeDocument (const juce::XmlElement& element, const juce::File& file)
{
    // Written whole or not at all: a failed write must not leave half a preset behind.
    return file.replaceWithText (fileText (element), false, false, "\r\n");
}
} // namespace

//==============================================================================
juce::String KORParameterList::convertParameterToString (int index, float value) const
{
    // For a named parameter the value is truncated toward zero and clamped into the table, e.g.
    // 2.7 gives entry 2 and -3 gives entry 0.
    if (const auto* table = nameTable (index))
    {
        const double whole = std::trunc ((double) value);
        // NaN and values beyond int's range fail both comparisons, take int's minimum, and so
        // clamp to entry 0 instead of overflowing the cast.
        int i = whole >= (double) std::numeric_limits<int>::min() && whole <= (double) std::numeric_limits<int>::max()
                    ? (int) whole : std::numeric_limits<int>::min();
        i = juce::jlimit (0, table->size() - 1, i);
        return (*table)[i];
    }
    if (index == 282)
    {
        // The float is clamped to the valid range first and then truncated, so 2.9 gives name 2
        // and -1 gives name 0.
        const int j = (int) juce::jlimit (0.0f, (float) (soundModeNames.size() - 1), value);
        return soundModeNames[j];
    }
    // The number's default text (six significant digits), with more digits where six would not
    // bring back the very value the parameter holds.
    return shortestDecimal (value, 6);
}

float KORParameterList::convertStringToParameter (const juce::XmlElement& parameter, int index) const
{
    // A missing Value attribute reads as empty text.
    const auto text = parameter.getStringAttribute ("Value");
    // Names are matched ignoring case; a name not in the table gives -1, which jmax turns into 0.
    if (const auto* table = nameTable (index))
        return (float) juce::jmax (0, table->indexOf (text, true));

    if (index == 282)
    {
        int result = 0;
        // Text with any letter is treated as a name and matched case-sensitively; otherwise its
        // leading integer is used. "7" gives 7 if that is within the names, else 0.
        if (text.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            result = soundModeNames.indexOf (text, false);
        else
        {
            const int n = leadingInt (text);
            result = n >= 0 && n < soundModeNames.size() ? n : 0;
        }
        return (float) juce::jmax (0, result);
    }

    // Every other parameter is parsed as a double and rounded to float.
    auto p = text.getCharPointer();
    return (float) juce::CharacterFunctions::readDoubleValue (p);
}

// One parameter from a document through the editor's road, then every control showing it.
void KORParameterList::applyParameterText (int index, const juce::XmlElement& element)
{
    // Both loadAmpPreset and loadState set parameters through this one function, so both paths
    // update the shown controls the same way.
    setParameter (index, convertStringToParameter (element, index));
    triggerControlUpdates (index, nullptr);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KORParameterList::createAmpPresetXml (const juce::String& author, int category)
{
    // Only the amp ranges are written, each as Name, Value text and Index.
    auto root = std::make_unique<juce::XmlElement> ("amp");
    root->setAttribute ("Ver", stateVersion);
    for (int i = 0; i < numParams; ++i)
    {
        if (! isAmpPresetIndex (i))
            continue;
        auto* p = root->createNewChildElement ("Parameter");
        p->setAttribute ("Name", params[(size_t) i]->name);
        p->setAttribute ("Value", convertParameterToString (i, getParameter (i)));
        // Index is written out, but loadAmpPreset and loadState find parameters by name only.
        p->setAttribute ("Index", i);
    }
    root->setAttribute ("Author", author);
    // A category outside 0..numCategories-1 is saved as CATEGORIES[0].
    root->setAttribute ("Category", CATEGORIES[category >= 0 && category < numCategories ? category : 0]);
    // Rating is always written as 0 here.
    root->setAttribute ("Rating", 0);
    return root;
}

bool KORParameterList::loadAmpPreset (const juce::String& path)
{
    // Only an absolute path to an existing file is loaded; the false result also covers a file
    // that does not parse.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;
    auto root = GrwXml::parseComplete (juce::File (path));
    if (root == nullptr)
        return false;

    isLoadingState = true;
    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Parameter"))
            continue;
        // Names are looked up lowercased, so any letter case matches. A known name outside the amp
        // ranges is skipped, so even a full state document applies only its amp rows here.
        const auto it = nameToIndex.find (child->getStringAttribute ("Name").toLowerCase());
        if (it == nameToIndex.end() || ! isAmpPresetIndex (it->second))
            continue;
        applyParameterText (it->second, *child);
    }
    // Runs once, after every parameter is in place, instead of per parameter.
    updateAmpChannelStatus();
    isLoadingState = false;
    return true;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KORParameterList::saveState()
{
    // Children are written in a fixed order, but loadState recognises them by tag in any order;
    // PresetDirectory is written here but loadState does not read it.
    auto root = std::make_unique<juce::XmlElement> ("KRT_STATE");
    root->setAttribute ("Name", globalPresetManager->currentPreset.name);
    root->setAttribute ("Ver", stateVersion);

    // The code is clamped to the name table, e.g. 151 gives "Sus", 200 gives "Tap" and anything
    // below 151 gives "Sus".
    const int code = articulationCode;
    root->createNewChildElement ("Articulation")
        ->setAttribute ("Value", articulationNames[juce::jlimit (0, articulationNames.size() - 1, code - firstArticulationCode)]);
    root->createNewChildElement ("Position")->setAttribute ("Value", (int) handPosition);
    root->createNewChildElement ("Riff-Path")->setAttribute ("Value", riffFilePath);

    // The riff element carries createRiffXml's attributes plus Path and Name, which loadState
    // reads back from the "Riff" child.
    auto riff = createRiffXml (currentRiff);
    riff->setAttribute ("Path", currentRiff.folder);
    riff->setAttribute ("Name", currentRiff.name);
    root->addChildElement (riff.release());

    root->createNewChildElement ("Tab-Path")->setAttribute ("Value", tabPath);

    // One Layer per velocity layer, with a 1-based ID, and only when an instrument exists.
    if (instrument != nullptr)
        for (int i = 0; i < instrument->velocityLayers.size(); ++i)
        {
            auto* layer = root->createNewChildElement ("Layer");
            layer->setAttribute ("ID", i + 1);
            layer->setAttribute ("Value", instrument->velocityLayers[i]);
        }

    // Slots holding -1 or an index out of range are skipped, so only assigned controllers are
    // saved, each under its 1-based slot.
    for (int slot = 0; slot < numMidiSources; ++slot)
    {
        const int assigned = midiControllerMap[slot];
        if (assigned < 0 || assigned >= numParams)
            continue;
        auto* c = root->createNewChildElement ("Control");
        c->setAttribute ("ID", slot + 1);
        c->setAttribute ("Parameter", params[(size_t) assigned]->name);
    }

    // Every parameter is written, including those outside the amp ranges.
    for (int i = 0; i < numParams; ++i)
    {
        auto* p = root->createNewChildElement ("Parameter");
        p->setAttribute ("Name", params[(size_t) i]->name);
        p->setAttribute ("Value", convertParameterToString (i, getParameter (i)));
        p->setAttribute ("Index", i);
    }

    // The instrument's current database name is preferred; dbName is used only when there is no
    // instrument.
    root->createNewChildElement ("DBName")->setAttribute ("Value", instrument != nullptr ? instrument->currentDBName : dbName);
    root->createNewChildElement ("Tune-Path")->setAttribute ("Value", tunePath);
    root->createNewChildElement ("PresetDirectory")->setAttribute ("PresetDir", globalPresetManager->root.path);
    return root;
}

void KORParameterList::loadState (const juce::XmlElement* root)
{
    if (root == nullptr)
        return;

    // Held in a local until loadState returns.
    const auto serialised = serialiseEngineWork (false);
    isLoadingState = true;
    // A playing riff is told to stop before anything is changed.
    if (riffer != nullptr && riffer->isPlaying())
        riffer->requestPlay (false, 1.0);

    // A missing Name attribute sets an empty preset name.
    globalPresetManager->currentPreset.name = root->getStringAttribute ("Name");

    // Equaliser and reverb rebuild once at the end instead of once per parameter.
    if (fxModule != nullptr)
    {
        fxModule->eq.initialized = false;
        fxModule->reverb.prepared = false;
    }

    // The audio thread reads the map as MIDI arrives.
    for (auto& entry : midiControllerMap)
        relaxedStore (entry, -1);

    // Values gathered here are applied after the walk, so when a tag appears more than once the
    // last one wins.
    juce::String collectedDB, collectedTune;
    // The position is saved as the hand stood under the saved capo: it is placed once the capo
    // and the capo logic of the document hold, so that it comes back as it was saved.
    std::optional<int> collectedPosition;
    // Parameter elements are applied as they are met, so a name that appears twice ends with its
    // later value.
    for (auto* child : root->getChildIterator())
    {
        const auto tag = child->getTagName();
        const auto value = child->getStringAttribute ("Value");
        auto is = [&tag] (const char* name) { return tag.equalsIgnoreCase (name); };

        if (is ("Articulation"))
        {
            // Matched case-sensitively; an unknown name leaves the articulation as it was. When a
            // control module exists it is told the code, otherwise the code is stored directly.
            const int i = articulationNames.indexOf (value, false);
            if (i >= 0)
            {
                if (controlModule != nullptr)
                    controlModule->setArticulation (firstArticulationCode + i);
                else
                    articulationCode = firstArticulationCode + i;
            }
        }
        else if (is ("Position"))
            collectedPosition = leadingInt (value);
        else if (is ("Riff-Path"))
        {
            // A path that is empty, relative or missing on disk leaves the previous riff path in
            // place.
            if (value.isNotEmpty() && juce::File::isAbsolutePath (value) && juce::File (value).exists())
                riffFilePath = value;
        }
        else if (is ("Riff"))
        {
            const auto folder = child->getStringAttribute ("Path");
            if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder) && juce::File (folder).exists())
                currentRiff.folder = folder;
            // The name is always sanitised and replaced; the folder changes only when it is
            // absolute and exists.
            currentRiff.name = GrwFiles::sanitiseFileName (child->getStringAttribute ("Name"));
            loadRiffFromXml (*child);
        }
        else if (is ("Tab-Path"))
        {
            // tabPath changes only when the tab player accepted the file.
            if (tabPlayer != nullptr && tabPlayer->load (value))
            {
                tabPath = value;
                raiseGuiFlag (11);
            }
        }
        else if (is ("Layer"))
        {
            const int id = leadingInt (child->getStringAttribute ("ID"));
            // IDs are 1-based and must fall within the existing layers; others are ignored.
            if (instrument != nullptr && id >= 1 && id <= (int) instrument->velocityLayers.size())
                instrument->velocityLayers.set (id - 1, leadingInt (value));
        }
        else if (is ("Control"))
        {
            const int id = leadingInt (child->getStringAttribute ("ID"));
            const auto name = child->getStringAttribute ("Parameter");
            // IDs outside 1..numMidiSources are skipped. The name must match exactly, letter case
            // included, among the first numHostParams parameters, and the first match wins. An
            // unmatched name leaves the slot at -1 from the clearing above.
            if (id < 1 || id > numMidiSources)
                continue;
            for (int i = 0; i < numHostParams; ++i)
                if (params[(size_t) i]->name == name)
                {
                    relaxedStore (midiControllerMap[id - 1], i);
                    break;
                }
        }
        else if (is ("Parameter"))
        {
            // Unlike Control, parameters are found through the lowercased-name map, so letter case
            // does not matter here.
            const auto it = nameToIndex.find (child->getStringAttribute ("Name").toLowerCase());
            if (it != nameToIndex.end())
                applyParameterText (it->second, *child);
        }
        else if (is ("DBName"))
            collectedDB = value;
        else if (is ("Tune-Path"))
            collectedTune = value;
    }

    // Applied only if the document had a Position; otherwise the hand position is left untouched.
    if (collectedPosition)
        clampHandPosition (*collectedPosition);

    // Amp channel status first, then the single equaliser and reverb rebuild that pairs with the
    // flags cleared before the walk, then the amp clear request.
    updateAmpChannelStatus();
    rebuildEqualiserAndReverb();
    // What the new settings switch or fade in the amp chain is finished before the next note.
    if (ampModule != nullptr)
        ampModule->requestClear();

    // The tune path changes only when the document names an existing file by absolute path.
    if (collectedTune.isNotEmpty() && juce::File::isAbsolutePath (collectedTune) && juce::File (collectedTune).existsAsFile())
        tunePath = collectedTune;

    // Only a database this product ships is ever looked for: the name becomes part of a path.
    const auto& info = LocalAppInfo::getInstance();
    // Exact, case-sensitive comparison against each database name the app info lists.
    const auto isSupported = [&info] (const juce::String& name)
    {
        for (int i = 0; i < info.getNumSupportedDB(); ++i)
            if (name == juce::String (info.getSupportedDBName (i)))
                return true;
        return false;
    };
    auto* processor = pluginAPI;
    // Three cases: a supported name from the document is loaded; failing that, an instrument whose
    // current name is unsupported gets the default; otherwise nothing changes. dbName is set in
    // the first case even when there is no processor.
    if (isSupported (collectedDB))
    {
        dbName = collectedDB;
        if (processor != nullptr)
            processor->changeDB (collectedDB, false, preparedState == 1, false);
    }
    else if (processor != nullptr && instrument != nullptr && ! isSupported (instrument->currentDBName))
    {
        // A document that names no library of ours (the factory sounds name none) keeps the one
        // the instrument plays; an instrument that has none yet loads the product's own.
        dbName = juce::String (info.getDefaultDBName());
        processor->changeDB (dbName, false, preparedState == 1, false);
    }

    raiseGuiFlag (20);

    // The riff library takes the document's Author or the default author, while every other
    // library is reset to its own default author.
    riffPresetManager->currentPreset.author = root->hasAttribute ("Author") ? root->getStringAttribute ("Author") : defaultAuthor;
    for (auto& library : effectPresetManagers)
        library->currentPreset.author = library->defaultAuthor;
    for (auto* library : { chordPresetManager.get(), patternPresetManager.get(), ampPresetManager.get() })
        library->currentPreset.author = library->defaultAuthor;

    // The riff stops at the start of a load and nothing starts while it loads: the toggle shows
    // it stopped, also before the audio thread has taken it off the clock list.
    if (getParameter (riffPlayParameter) > 0.5f)
    {
        // The value 0 is stored on the parameter itself and the controls are refreshed;
        // setParameter is not called for it.
        params[(size_t) riffPlayParameter]->storeAndPublish (0.0f);
        triggerControlUpdates (riffPlayParameter, nullptr);
    }

    // Cleared only here; the early return for a null root happens before the flag is set.
    isLoadingState = false;
}

void KORParameterList::rebuildEqualiserAndReverb()
{
    // Without an effects module there is nothing to rebuild.
    if (fxModule == nullptr)
        return;
    // The flag is set before init, undoing the false that loadState set before its walk.
    fxModule->eq.initialized = true;
    fxModule->eq.init (false);
    fxModule->reverb.refreshCurrentImpulseResponse();
    fxModule->requestReverbRestart();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KORParameterList::createRiffXml (const VKRiff& riff) const
{
    // Attributes that are indices are written as their table names, so a stored index out of range
    // becomes an empty attribute.
    auto root = std::make_unique<juce::XmlElement> ("Riff");
    root->setAttribute ("Author", riff.author);
    root->setAttribute ("Category", entryOrEmpty (CATEGORIES, riff.category));
    root->setAttribute ("Measures", riff.measures);
    root->setAttribute ("Time-Signature", entryOrEmpty (TIME_SIGNATURES, riff.timeSignature));
    root->setAttribute ("Quantize", entryOrEmpty (QUANTIZES, riff.quantize));
    root->setAttribute ("Tempo", riff.tempo);
    root->setAttribute ("Key", entryOrEmpty (NOTE_NAMES, riff.key));
    root->setAttribute ("Type", entryOrEmpty (VKRiff::typeNames_, riff.type));
    root->setAttribute ("Chord", riff.chord);
    root->setAttribute ("Rating", riff.rating);

    // Notes sit on the grid by step; files count 480 ticks per quarter note.
    const int stepTicks = VKRiffGrid::isValidTimeSignature (riff.timeSignature) && VKRiffGrid::isValidQuantize (riff.quantize)
                              ? VKRiffGrid::stepTicks (riff.timeSignature, riff.quantize) : VKRiffGrid::ticksPerQuarter / 4;
    // File ticks are 1-based: begin tick = step × stepTicks + 1, so with 120 ticks per step, step
    // 4 is written as 481.
    auto begin = [stepTicks] (const VKRiffNote& n) { return n.begin * stepTicks + 1; };
    auto end = [stepTicks] (const VKRiffNote& n) { return n.end * stepTicks + 1; };

    for (int list = 0; list < VKRiff::numStrings; ++list)
    {
        const auto& notes = riff.rows[(size_t) list];
        if (notes.empty())
            continue;
        auto* string = root->createNewChildElement ("String");
        // List 0 is written as String ID 9; the loader maps ID 9 back to row 0 with the same 9 -
        // id rule.
        string->setAttribute ("ID", 9 - list);
        for (const auto& n : notes)
        {
            auto* note = string->createNewChildElement ("Note");
            // FX 0 marks a string note; FX notes use 1 and chord notes use 2.
            note->setAttribute ("FX", 0);
            note->setAttribute ("Velocity", n.velocity);
            note->setAttribute ("Off-Velocity", n.offVelocity);
            note->setAttribute ("Begin", begin (n));
            note->setAttribute ("End", end (n));
            note->setAttribute ("Articulation", entryOrEmpty (KRTRiffer::articulationAcronyms_, n.articulation));
            note->setAttribute ("Fret", n.fret);
            note->setAttribute ("Legato", entryOrEmpty (VKRiffNote::legatoNames_, n.legato));
            note->setAttribute ("ExpPos", n.expressionPosition);
            note->setAttribute ("Bend-Type", entryOrEmpty (VKRiffNote::bendTypeNames_, n.bendType));
            note->setAttribute ("Vibrato-Percentage", n.vibrato);
            note->setAttribute ("Duration-Percentage", n.duration);
            // Bend points are written only for a non-zero bend type; the loader reads them under
            // the same condition.
            if (n.bendType != 0)
                for (const auto& point : n.bendPoints)
                {
                    auto* bend = note->createNewChildElement ("Bend-Point");
                    // Uses at least 1 digit and only as many more as the value needs to read back
                    // exactly.
                    bend->setAttribute ("Position", shortestDecimal (point.position));
                    bend->setAttribute ("Value", point.value);
                }
        }
    }

    // Notes from the FX row carry only velocity, timing and an effect name from fxNames_.
    for (const auto& n : riff.rows[(size_t) VKRiff::fxRow])
    {
        auto* note = root->createNewChildElement ("Note");
        note->setAttribute ("FX", 1);
        note->setAttribute ("Velocity", n.velocity);
        note->setAttribute ("Begin", begin (n));
        note->setAttribute ("End", end (n));
        note->setAttribute ("Articulation", entryOrEmpty (KRTRiffer::fxNames_, n.articulation));
    }

    // Chord notes store direction as "Down"/"Up" and the chord position 1-based.
    for (const auto& n : riff.rows[(size_t) VKRiff::chordList])
    {
        auto* note = root->createNewChildElement ("Note");
        note->setAttribute ("FX", 2);
        note->setAttribute ("Direction", n.strumDown ? "Down" : "Up");
        note->setAttribute ("Velocity", n.velocity);
        note->setAttribute ("Strum-Time", n.strumTime);
        note->setAttribute ("Begin", begin (n));
        note->setAttribute ("End", end (n));
        note->setAttribute ("Articulation", entryOrEmpty (KRTRiffer::articulationAcronyms_, n.articulation));
        note->setAttribute ("Legato", entryOrEmpty (VKRiffNote::legatoNames_, n.legato));
        note->setAttribute ("Chord-Root", entryOrEmpty (NOTE_NAMES, n.chordRoot));
        note->setAttribute ("Chord-Type", entryOrEmpty (CHORD_TYPE_NAMES, n.chordType));
        note->setAttribute ("Chord-Pos", n.chordPosition + 1);
    }
    return root;
}

bool KORParameterList::saveRiff (VKRiff& riff)
{
    // The riff is marked saved before the path is checked, so it is marked even when false is
    // returned.
    riff.setSaveState (true);
    auto element = createRiffXml (riff);
    const juce::File folder (riff.folder);
    if (! juce::File::isAbsolutePath (riff.folder))
        return false;
    // The file is the sanitised riff name plus ".griff" in the riff's folder, replaced whole by
    // writeDocument.
    return writeDocument (*element, folder.getChildFile (GrwFiles::sanitiseFileName (riff.name) + ".griff"));
}

void KORParameterList::loadRiffAttribute (const juce::XmlElement& e, VKRiff& riff)
{
    // A missing attribute gives the fallback; one that is present but not numeric gives 0 through
    // leadingInt.
    auto intOr = [&e] (const char* name, int fallback)
    {
        return e.hasAttribute (name) ? leadingInt (e.getStringAttribute (name)) : fallback;
    };
    riff.author = e.getStringAttribute ("Author");
    // Unknown table names fall back to the last category, last time signature and last quantize,
    // key 11 and type 0.
    riff.category = indexOfExactly (CATEGORIES, e.getStringAttribute ("Category"), numCategories - 1);
    riff.measures = intOr ("Measures", 1);
    riff.timeSignature = indexOfExactly (TIME_SIGNATURES, e.getStringAttribute ("Time-Signature"), numTimeSignatures - 1);
    riff.quantize = indexOfExactly (QUANTIZES, e.getStringAttribute ("Quantize"), numQuantizes - 1);
    riff.tempo = intOr ("Tempo", 120);
    riff.key = indexOfExactly (NOTE_NAMES, e.getStringAttribute ("Key"), 11);
    riff.type = indexOfExactly (VKRiff::typeNames_, e.getStringAttribute ("Type"), 0);
    riff.chord = e.getStringAttribute ("Chord");
    riff.rating = intOr ("Rating", 0);
}

void KORParameterList::loadRiffFromXml (const juce::XmlElement& riffElement)
{
    auto& riff = currentRiff;
    // Attributes are read first so that the step size below uses the file's own time signature and
    // quantize.
    loadRiffAttribute (riffElement, riff);
    // Rows are cleared first, so notes from the previous riff never mix with the file's notes.
    for (auto& list : riff.rows)
        list.clear();

    // A riff the engine cannot play keeps its notes but never reaches playback (isPlayable).
    const int stepTicks = VKRiffGrid::isValidTimeSignature (riff.timeSignature) && VKRiffGrid::isValidQuantize (riff.quantize)
                              ? VKRiffGrid::stepTicks (riff.timeSignature, riff.quantize) : VKRiffGrid::ticksPerQuarter / 4;
    auto toStep = [stepTicks] (const juce::XmlElement& e, const char* name)
    {
        // The inverse of createRiffXml: with 120 ticks per step, "481" gives step 4 and "601"
        // gives step 5. A tick of 0, or a missing or non-numeric attribute, gives -1.
        const int tick = leadingInt (e.getStringAttribute (name)) - 1;
        return tick >= 0 ? tick / stepTicks : -1;
    };

    // When a Measure child exists, the first one holds the notes; otherwise they are read directly
    // under the riff element.
    const juce::XmlElement* container = &riffElement;
    for (auto* child : riffElement.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Measure"))
        {
            container = child;
            break;
        }

    for (auto* child : container->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("String"))
        {
            // IDs 1..9 map to rows 8..0; other IDs are skipped along with their notes.
            const int id = leadingInt (child->getStringAttribute ("ID"));
            if (id < 1 || id > 9)
                continue;
            auto& list = riff.rows[(size_t) (9 - id)];
            for (auto* e : child->getChildIterator())
            {
                VKRiffNote n;
                n.kind = VKRiffNote::stringNote;
                n.velocity = leadingInt (e->getStringAttribute ("Velocity"));
                n.offVelocity = leadingInt (e->getStringAttribute ("Off-Velocity"));
                n.begin = toStep (*e, "Begin");
                n.end = toStep (*e, "End");
                const auto articulation = e->getStringAttribute ("Articulation");
                // "SIA" is read as articulation 3; any other unknown acronym becomes 0.
                n.articulation = articulation == "SIA" ? 3 : indexOfExactly (KRTRiffer::articulationAcronyms_, articulation, 0);
                n.fret = leadingInt (e->getStringAttribute ("Fret"));
                // Frets of 25 and above drop an octave, e.g. 27 becomes 15, while 24 stays.
                if (n.fret >= 25)
                    n.fret -= 12;

                const auto legato = e->getStringAttribute ("Legato");
                // Expression position defaults to 50. The two fixed-fraction slide names set 75
                // and 87, and a plain "Slide Out" takes ExpPos clamped to 1..99 when present.
                n.expressionPosition = 50;
                if (legato == "1/4 Slide Out")
                    n.legato = VKRiffNote::slideOut, n.expressionPosition = 75;
                else if (legato == "1/8 Slide Out")
                    n.legato = VKRiffNote::slideOut, n.expressionPosition = 87;
                else if (legato.equalsIgnoreCase ("Slide Out"))
                {
                    n.legato = VKRiffNote::slideOut;
                    if (e->hasAttribute ("ExpPos"))
                        n.expressionPosition = juce::jlimit (1, 99, leadingInt (e->getStringAttribute ("ExpPos")));
                }
                else
                    n.legato = indexOfExactly (VKRiffNote::legatoNames_, legato, 0);

                n.bendType = indexOfExactly (VKRiffNote::bendTypeNames_, e->getStringAttribute ("Bend-Type"), 0);
                n.bendPoints.clear();
                // With a non-zero bend type every child element becomes a bend point, whatever its
                // tag; the Position attribute is read as a double and Value as an integer.
                if (n.bendType != 0)
                    for (auto* point : e->getChildIterator())
                        n.bendPoints.push_back ({ point->getDoubleAttribute ("Position"),
                                                  leadingInt (point->getStringAttribute ("Value")) });

                // With Vibrato-Type present, the percentage is kept only for a non-zero type;
                // without it the type is 0 but the percentage is still read.
                if (e->hasAttribute ("Vibrato-Type"))
                {
                    n.vibratoType = indexOfExactly (VKRiffNote::vibratoTypeNames_, e->getStringAttribute ("Vibrato-Type"), 0);
                    n.vibrato = n.vibratoType != 0 ? leadingInt (e->getStringAttribute ("Vibrato-Percentage")) : 0;
                }
                else
                {
                    n.vibratoType = 0;
                    n.vibrato = leadingInt (e->getStringAttribute ("Vibrato-Percentage"));
                }
                // A missing Duration-Percentage means 100.
                n.duration = e->hasAttribute ("Duration-Percentage") ? leadingInt (e->getStringAttribute ("Duration-Percentage")) : 100;
                n.strumDown = true;
                n.strumTime = 0;
                list.push_back (std::move (n));
            }
        }
        else if (child->getTagName().equalsIgnoreCase ("Note") && child->hasAttribute ("FX")
                 && leadingInt (child->getStringAttribute ("FX")) == 1)
        {
            // Only Note elements whose FX reads as 1 are read; other Note elements are skipped
            // here.
            VKRiffNote n;
            n.kind = VKRiffNote::fxNote;
            n.articulation = indexOfExactly (KRTRiffer::fxNames_, child->getStringAttribute ("Articulation"), 0);
            n.velocity = leadingInt (child->getStringAttribute ("Velocity"));
            n.begin = toStep (*child, "Begin");
            n.end = toStep (*child, "End");
            n.strumDown = true;
            n.strumTime = 0;
            riff.rows[(size_t) VKRiff::fxRow].push_back (std::move (n));
        }
    }

    // With a riffer the riff is handed to it; without one, each note gets its row index and the
    // riff is marked saved.
    if (riffer != nullptr)
    {
        riffer->setEditedRiff (&currentRiff);
        riffer->riffInital (preparedState == 1);
    }
    else
    {
        for (int list = 0; list < VKRiff::numLists; ++list)
            for (auto& n : riff.rows[(size_t) list])
                n.row = list == VKRiff::chordList ? VKRiff::chordRow : list;
        riff.setSaveState (true);
    }

    // Setting the sync parameter to its own value runs setParameter for it again after the riff
    // has changed, without changing the value.
    setParameter (riffSyncParameter, getParameter (riffSyncParameter));
    raiseGuiFlag (7);
}

//==============================================================================
void KORParameterList::getParametersXml (juce::XmlElement& parent, int first, int last)
{
    // first and last are inclusive, and the loop also stops at numParams.
    for (int i = first; i <= last && i < numParams; ++i)
    {
        auto* p = parent.createNewChildElement ("Parameter");
        p->setAttribute ("Name", params[(size_t) i]->name);
        // The value is widened to double before the round-trip test, so a float like 0.1f is
        // written with the digits of its exact double value rather than as "0.1".
        p->setAttribute ("Value", shortestDecimal ((double) getParameter (i)));
    }
}

std::unique_ptr<juce::XmlElement> KORParameterList::createXmlForReverb()
{
    auto root = std::make_unique<juce::XmlElement> ("Reverb");
    // The reverb range plus a third_IR element carrying the path, which is empty when there is no
    // effects module.
    getParametersXml (*root, reverbOnOffParameter, reverbSendParameter);
    root->createNewChildElement ("third_IR")->setAttribute ("path", fxModule != nullptr ? fxModule->reverb.thirdIRPath : juce::String());
    return root;
}

std::unique_ptr<juce::XmlElement> KORParameterList::createFXPresetXml (int kind)
{
    auto unit = [this] (const char* tag, int first, int last)
    {
        auto e = std::make_unique<juce::XmlElement> (tag);
        getParametersXml (*e, first, last);
        return e;
    };
    // Kind 5 nests the four unit elements in one "FX" root; an unknown kind returns nullptr.
    switch (kind)
    {
        case presetComp: return unit ("Compressor", compOnOffParameter, compLastParameter);
        case presetEcho: return unit ("Delay", delayOnOffParameter, delayTapsLastParameter);
        case presetEQ: return unit ("EQ", eqOnOffParameter, eqBandsLastParameter);
        case presetReverb: return createXmlForReverb();
        case 5:
        {
            auto root = std::make_unique<juce::XmlElement> ("FX");
            root->addChildElement (unit ("Compressor", compOnOffParameter, compLastParameter).release());
            root->addChildElement (unit ("EQ", eqOnOffParameter, eqBandsLastParameter).release());
            root->addChildElement (unit ("Delay", delayOnOffParameter, delayTapsLastParameter).release());
            root->addChildElement (createXmlForReverb().release());
            return root;
        }
        default: return nullptr;
    }
}

void KORParameterList::loadParameters (const juce::XmlElement& parameter, int first, int last)
{
    const auto name = parameter.getStringAttribute ("Name");
    // The name must match exactly within first..last; the first match is set, its controls
    // refreshed, and the search ends.
    for (int i = first; i <= last && i < numParams; ++i)
        if (params[(size_t) i]->name == name)
        {
            auto text = parameter.getStringAttribute ("Value");
            auto p = text.getCharPointer();
            // Values are always read as numbers here; the name tables of convertStringToParameter
            // are not used.
            setParameter (i, (float) juce::CharacterFunctions::readDoubleValue (p));
            triggerControlUpdates (i, nullptr);
            return;
        }
}

void KORParameterList::loadXmlForReverb (const juce::XmlElement* first)
{
    if (fxModule != nullptr)
        fxModule->reverb.prepared = false;
    // Walks the given element and its following siblings; a null first does nothing but the
    // impulse response refresh and restart.
    for (auto* e = first; e != nullptr; e = e->getNextElement())
    {
        if (e->getTagName().equalsIgnoreCase ("Parameter"))
            loadParameters (*e, reverbOnOffParameter, reverbSendParameter);
        else if (e->getTagName().equalsIgnoreCase ("third_IR") && fxModule != nullptr)
            fxModule->reverb.setUserImpulseResponse (e->getStringAttribute ("path"));
    }
    if (fxModule != nullptr)
    {
        fxModule->reverb.refreshCurrentImpulseResponse();
        fxModule->requestReverbRestart();
    }
}

bool KORParameterList::loadFXPreset (const juce::String& path, int kind)
{
    // Only an absolute path is tried; a file that fails to parse also returns false.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    auto root = GrwXml::parseComplete (juce::File (path));
    if (root == nullptr)
        return false;

    auto parametersOf = [this] (const juce::XmlElement& unit, int first, int last)
    {
        for (auto* child : unit.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("Parameter"))
                loadParameters (*child, first, last);
    };
    auto loadEqualiser = [&] (const juce::XmlElement& unit)
    {
        if (fxModule != nullptr)
            fxModule->eq.initialized = false;
        parametersOf (unit, eqOnOffParameter, eqBandsLastParameter);
        if (fxModule != nullptr)
        {
            fxModule->eq.initialized = true;
            fxModule->eq.init();
        }
    };

    const auto tag = root->getTagName();
    // The root tag must match the requested kind, compared ignoring case, or nothing is loaded and
    // false is returned.
    switch (kind)
    {
        case presetComp:
            if (! tag.equalsIgnoreCase ("Compressor")) return false;
            parametersOf (*root, compOnOffParameter, compLastParameter);
            break;
        case presetEcho:
            if (! tag.equalsIgnoreCase ("Delay")) return false;
            parametersOf (*root, delayOnOffParameter, delayTapsLastParameter);
            break;
        case presetEQ:
            if (! tag.equalsIgnoreCase ("EQ")) return false;
            loadEqualiser (*root);
            break;
        case presetReverb:
            if (! tag.equalsIgnoreCase ("Reverb")) return false;
            loadXmlForReverb (root->getFirstChildElement());
            break;
        // Units inside "FX" load in document order, and unknown unit tags are ignored.
        case 5:
            if (! tag.equalsIgnoreCase ("FX")) return false;
            for (auto* unit : root->getChildIterator())
            {
                const auto unitTag = unit->getTagName();
                if (unitTag.equalsIgnoreCase ("EQ"))
                    loadEqualiser (*unit);
                else if (unitTag.equalsIgnoreCase ("Compressor"))
                    parametersOf (*unit, compOnOffParameter, compLastParameter);
                else if (unitTag.equalsIgnoreCase ("Delay"))
                    parametersOf (*unit, delayOnOffParameter, delayTapsLastParameter);
                else if (unitTag.equalsIgnoreCase ("Reverb"))
                    loadXmlForReverb (unit->getFirstChildElement());
            }
            break;
        // An unknown kind changes nothing but still returns true.
        default: break;
    }
    return true;
}
