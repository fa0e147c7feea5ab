/*
 * Builds the instrument's parameter list and the per-machine settings around it. The constructor
 * reads the settings first, then creates every parameter from the table rows. Only after that does
 * it wire the rest to parameters by index: modulation slots, preset libraries, pan gains, the MIDI
 * controller map and the lowercase name lookup. initParams later pushes each default through
 * setParameter, rebuilds the effects rack and amp, and registers the first numHostParams
 * parameters with the host. getParameter and the gesture calls check the index range and
 * special-case a few indices.
 */
#include "params/KORParameterList.h"
#include "tab/VKTabDispatch.h"
#include "amp/VKGuitarAmpModule.h"
#include "engine/VKInstrument.h"
#include "engine/VKModControl.h"
#include "params/ParamControls.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "effects/VKFxModuleV1.h"
#include "params/VKHostParameters.h"
#include "performance/VKRiffer.h"

namespace
{
// Any kind not listed, including kindFloat itself, becomes a plain float parameter.
std::unique_ptr<VKParam> makeParam (VKParam::Kind kind)
{
    switch (kind)
    {
        case VKParam::kindFloatLog: return std::make_unique<VKParamFloatLog>();
        case VKParam::kindInt: return std::make_unique<VKParamInt>();
        case VKParam::kindBool: return std::make_unique<VKParamBool>();
        case VKParam::kindFloat:
        default: return std::make_unique<VKParamFloat>();
    }
}

// The property reader returns one of two markers instead of a value; a match on either, in any
// case, counts as an absent key.
bool isMissing (const juce::String& value)
{
    return value.equalsIgnoreCase (VKProperty::fileNotFound) || value.equalsIgnoreCase (VKProperty::keyNotFound);
}

// A name's position here is the stored riffNoteDisp value, so "Velocity" gives 3.
constexpr const char* riffNoteDisplayNames[] = { "Fret", "Pitch", "Pitch & Fret", "Velocity", "Duration", "Off Velocity" };
// A name's position plus one is keyboardSkin, so "Seaboard Keys" gives 2.
constexpr const char* keyboardSkinNames[] = { "Control Keys", "Seaboard Keys", "Dark Keys" };
} // namespace

KORParameterList::KORParameterList (VKPluginExtAPI* api, VKInstrument* inst, VKPluginController* ctrl)
    : VKParameterList (api, inst), controller (ctrl)
{
    // The order matters: declareParams needs the allocated array, and every later step in the
    // constructor reads parameters by index.
    allocateParams (numParams);
    readSettings();
    declareParams();

    // The vibrato settings, the wheel and the automatic vibrato switch drive the modulation.
    int slot = 0;
    // Slots 0 to 8 take these parameters in this order, so slot 8 holds parameter 17.
    for (int index : { 299, 300, 301, 368, 369, 370, 371, 372, 17 })
        modControl->params[(size_t) slot++] = params[(size_t) index];
    // This is null if parameter 302 was not created as a VKParamBool.
    modControl->autoToggle = dynamic_cast<VKParamBool*> (params[(size_t) 302]);

    const auto& info = LocalAppInfo::getInstance();
    const juce::String product (info.getAppName());

    // The extension is the lowercased app name plus "state", so an app named "Foo" gives
    // "*.foostate".
    globalPresetManager = std::make_unique<VKPresetManager> (this, defaultAuthor, "Presets",
                                                             "*." + product.toLowerCase() + "state", presetGlobal);
    // There is one tune library per database, in database order, and getPresetManager pairs index
    // i with database i.
    for (int i = 0; i < info.getNumSupportedDB(); ++i)
        tunePresetManagers.push_back (std::make_unique<VKPresetManager> (
            this, defaultAuthor, "Samples", "*." + juce::String (info.getSupportedDBName (i)), presetTune));
    // The push order (compressor, EQ, echo, reverb) is the 0 to 3 indexing that getPresetManager
    // uses.
    effectPresetManagers.push_back (
        std::make_unique<VKPresetManager> (this, defaultAuthor, "FX-Comp", "*.fxcompstate", presetComp));
    effectPresetManagers.push_back (
        std::make_unique<VKPresetManager> (this, defaultAuthor, "FX-EQ", "*.fxeqstate", presetEQ));
    effectPresetManagers.push_back (
        std::make_unique<VKPresetManager> (this, defaultAuthor, "FX-Echo", "*.fxechostate", presetEcho));
    effectPresetManagers.push_back (
        std::make_unique<VKPresetManager> (this, defaultAuthor, "FX-Reverb", "*.fxreverbstate", presetReverb));
    riffPresetManager = std::make_unique<VKPresetManager> (this, defaultAuthor, "Riffer", "*.griff", presetRiff);
    chordPresetManager =
        std::make_unique<VKPresetManager> (this, defaultAuthor, "Strummer - Chord", "*.mchords", presetChord);
    patternPresetManager =
        std::make_unique<VKPresetManager> (this, defaultAuthor, "Strummer - Pattern", "*.strumseq", presetPattern);
    ampPresetManager = std::make_unique<VKPresetManager> (this, defaultAuthor, "Amp", "*.gamp", presetAmp);

    for (int i = 0; i < numParams; ++i)
        params[(size_t) i]->isExposed = KORParameterTable::isPublished (i);

    tabPath = info.getTabPath() + "/" + welcomeTabName;
    currentRiff.folder = info.getRiffPath();
    riffFilePath = currentRiff.folder;

    // Play mode and auto legato start from their defaults.
    savedPlayMode = params[294]->defaultValue;
    savedAutoLegato = params[295]->defaultValue;
    // The two pan gains occupy slots 0 and 1 of panGainTable, range 0 to 1, and both start at
    // unity.
    panLeftGain.assignParam ("Pan Left", 0, 0.0f, 1.0f, 1.0f, "Left gain of the pan", panGainTable, false);
    panRightGain.assignParam ("Pan Right", 1, 0.0f, 1.0f, 1.0f, "Right gain of the pan", panGainTable, false);
    panLeftGain.storeValue (1.0f);
    panRightGain.storeValue (1.0f);

    // The thresholds are appended in descending order, and only when an instrument exists.
    if (instrument != nullptr)
        for (int threshold : { 95, 63, 31 })
            instrument->velocityLayers.push_back (threshold);

    // Pitch bender, then controllers 1, 7, 10 and 64 (slot 4 + controller number).
    midiControllerMap[3] = 16;
    midiControllerMap[5] = 17;
    midiControllerMap[11] = 2;
    midiControllerMap[14] = 3;
    // Controller 64 lands in slot 68 and drives parameter 293; controller 7 lands in slot 11 and
    // drives parameter 2.
    midiControllerMap[68] = 293;

    // If two parameters share a name in any case, the later index wins in nameToIndex. Each
    // parameter's change callback routes to doSetParameter.
    for (int i = 0; i < numParams; ++i)
    {
        auto& p = *params[(size_t) i];
        p.parameterList = this;
        nameToIndex[p.name.toLowerCase()] = i;
        p.setupParametersChangedCallback ([this] (int index, float value) { doSetParameter (index, value); });
    }
}

KORParameterList::~KORParameterList() = default;

void KORParameterList::readSettings()
{
    const juce::String product (LocalAppInfo::getInstance().getAppName());
    // Every setting is read as text from section "info" under the app's name.
    auto read = [&] (const juce::String& key) { return VKProperty::readKey ("info", product, key).toString(); };

    const auto author = read ("Author");
    if (author.isNotEmpty() && ! isMissing (author))
        defaultAuthor = author;

    // These flags go off only on an explicit "false", so a missing key leaves them on.
    alwaysOnTop = ! read ("DlgAlwaysOnTop").equalsIgnoreCase ("false");
    animationDisabled = read ("AnimationEnabled").equalsIgnoreCase ("false");
    tooltipsDisabled = read ("TooltipEnabled").equalsIgnoreCase ("false");

    const auto skin = read ("KBSkin");
    // Skin 3 stays when the stored name matches none of the three.
    keyboardSkin = 3;
    for (int i = 0; i < 3; ++i)
        if (skin.equalsIgnoreCase (keyboardSkinNames[i]))
            keyboardSkin = i + 1;
    // If no name matches, riffNoteDisp stays 1 ("Pitch").
    riffNoteDisp = 1;

    riffDoesExportHum = ! read ("riffDoesExportHum").equalsIgnoreCase ("false");
    riffDoesExportStrF = ! read ("riffDoesExportStrF").equalsIgnoreCase ("false");
    riffAutoScroll = ! read ("riffAutoScroll").equalsIgnoreCase ("false");
    riffScrollFlag = true;

    const auto noteDisplay = read ("riffNoteDisp");
    for (int i = 0; i < (int) std::size (riffNoteDisplayNames); ++i)
        if (noteDisplay.equalsIgnoreCase (riffNoteDisplayNames[i]))
            riffNoteDisp = i;

    // String n fills slot 9 - n and defaults to channel n - 1, so string 9 is slot 0 with channel
    // 8. A stored "3" gives channel 2. Stored values outside 1 to 16 keep the default.
    for (int n = 9; n >= 1; --n)
    {
        auto& channel = midiOutChannels[9 - n];
        channel = n - 1;
        const auto stored = read ("midiGuitarChannel" + juce::String (n));
        // Both missing-key markers contain "NotFound", so a substring test catches either.
        if (stored.isEmpty() || stored.containsIgnoreCase ("NotFound"))
            continue;
        const int number = stored.getIntValue() - 1;
        if (number >= 0 && number <= 15)
            channel = number;
    }

    // midiExportMode is 0 for "channel" and 1 for anything else, including a missing key.
    midiExportByChannel = read ("midiExportMode").equalsIgnoreCase ("channel");
    midiExportMode = midiExportByChannel ? 0 : 1;
    midiGuitarMode = read ("midiGuitarMode").equalsIgnoreCase ("true");
    midiOutEnabled = read ("midiOut").equalsIgnoreCase ("true");
}

void KORParameterList::declareParams()
{
    for (const auto& row : KORParameterTable::rows())
    {
        const int i = row.index;
        paramStorage[(size_t) i] = makeParam (row.kind);
        auto& p = *paramStorage[(size_t) i];

        // The log-scale overload takes no resettable flag.
        if (row.kind == VKParam::kindFloatLog)
            static_cast<VKParamFloatLog&> (p).assignParam (row.name, i, row.minimum, row.maximum, row.defaultValue,
                                                           row.longName, params.get());
        else
            p.assignParam (row.name, i, row.minimum, row.maximum, row.defaultValue, row.longName, params.get(),
                           row.resettable);
        // The parameters the dispatch never sets keep their default for ever.
        if (i == 28 || i == 312 || (i >= 358 && i <= 361))
            p.storeValue (p.toStoredValue (row.defaultValue));
    }
}

VKPresetManager* KORParameterList::getPresetManager (int kind)
{
    switch (kind)
    {
        case presetGlobal: return globalPresetManager.get();
        case presetComp: return effectPresetManagers[0].get();
        case presetEQ: return effectPresetManagers[1].get();
        case presetEcho: return effectPresetManagers[2].get();
        case presetReverb: return effectPresetManagers[3].get();
        // This picks the library of the database named dbName, falls back to the first library,
        // and returns null only when none exist.
        case presetTune:
        {
            const auto& info = LocalAppInfo::getInstance();
            for (int i = 0; i < (int) tunePresetManagers.size() && i < info.getNumSupportedDB(); ++i)
                if (dbName == juce::String (info.getSupportedDBName (i)))
                    return tunePresetManagers[(size_t) i].get();
            return tunePresetManagers.empty() ? nullptr : tunePresetManagers.front().get();
        }
        case presetChord: return chordPresetManager.get();
        case presetPattern: return patternPresetManager.get();
        case presetRiff: return riffPresetManager.get();
        case presetAmp: return ampPresetManager.get();
        // Kind 5 (the whole effects rack) and unknown kinds have no library.
        default: return nullptr;
    }
}

float KORParameterList::getDefaultValue (int index) const
{
    // An out-of-range index reads as default 0.
    if (index < 0 || index >= numParams)
        return 0.0f;
    return params[(size_t) index]->defaultValue;
}

int KORParameterList::findParameterIndex (const juce::String& shortName) const
{
    const auto it = nameToIndex.find (shortName.toLowerCase());
    if (it != nameToIndex.end())
        return it->second;

    // A hand-edited document may name the parameter by its index.
    const auto text = shortName.trim();
    // For example, " 42 " gives 42. A sign makes the text fail the digits-only test, and an index
    // at or past numParams gives -1.
    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
    {
        const int index = text.getIntValue();
        if (index < numParams)
            return index;
    }
    return -1;
}

void KORParameterList::initParams (juce::AudioProcessor& processor)
{
    // The defaults below set the riffer's grid up from this riff (parameter 25).
    if (riffer != nullptr)
    {
        riffer->setEditedRiff (&currentRiff);
        riffer->riffInital (false);
    }

    // Each default goes through setParameter, so the dispatch applies it to the engine as well as
    // storing it.
    for (int i = 0; i < numParams; ++i)
        setParameter (i, params[(size_t) i]->defaultValue);

    if (fxModule != nullptr)
        fxModule->reInit (true);

    if (ampModule != nullptr)
    {
        ampModule->reset();
        // The amp is first reset at 44100; prepareAmpForEngineRate then resets it again at the
        // instrument's rate.
        ampModule->setSampleRate (44100.0f);
    }

    prepareAmpForEngineRate();
    // Only the first numHostParams parameters are registered with the host.
    registerParameters (processor, numHostParams);
}

void KORParameterList::initParamsThatNeedSR()
{
    // reInit(false) here, unlike reInit(true) in initParams.
    if (fxModule != nullptr)
        fxModule->reInit (false);
    prepareAmpForEngineRate();
}

void KORParameterList::prepareAmpForEngineRate()
{
    if (ampModule != nullptr)
    {
        ampModule->reset();
        // 44100 is used when there is no instrument.
        ampModule->setSampleRate (instrument != nullptr ? instrument->getSampleRate() : 44100.0f);
    }
}

float KORParameterList::getParameter (int index)
{
    // Parameter 312 always reads 0, as does any index outside the range.
    if (index < 0 || index >= numParams || index == 312)
        return 0.0f;
    // Velocity sensitivity is kept as a fraction.
    if (index == 319)
        return params[(size_t) index]->getCurrentValue() * 100.0f;
    return params[(size_t) index]->getCurrentValue();
}

void KORParameterList::beginParameterChangeGesture (int index)
{
    // Gestures reach only the host-registered indices 0 to 311; any others are ignored.
    if (index >= 0 && index < numHostParams)
        params[(size_t) index]->beginChangeGesture();
}

void KORParameterList::endParameterChangeGesture (int index)
{
    if (index >= 0 && index < numHostParams)
        params[(size_t) index]->endChangeGesture();
}

void KORParameterList::refreshBoundControls()
{
    // Parameters that are null or have no bound controls are skipped; the multi-parameter control
    // is refreshed last.
    for (int i = 0; i < numParams; ++i)
        if (auto* p = params[(size_t) i]; p != nullptr && p->controls != nullptr)
            p->controls->checkUpdate();
    if (multiParamControl != nullptr)
        multiParamControl->checkUpdate();
}
