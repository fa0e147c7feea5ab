#include "params/KORParameterList.h"
#include "tab/VKTabDispatch.h"
#include "amp/VKGuitarAmpModule.h"
#include "engine/VKInstrument.h"
#include "engine/VKModControl.h"
#include "params/ParamControls.h"

#include "core/LocalAppInfo.h"
#include "core/PluginProcessor.h"
#include "core/VKProperty.h"
#include "params/VKHostParameters.h"
#include "performance/CtrlModuleDispatch.h"
#include "effects/FxParameterDispatch.h"
#include "performance/RiffDispatch.h"
#include "performance/VKRiffer.h"

namespace
{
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

bool isMissing (const juce::String& value)
{
    return value.equalsIgnoreCase (VKProperty::fileNotFound) || value.equalsIgnoreCase (VKProperty::keyNotFound);
}

constexpr const char* riffNoteDisplayNames[] = { "Fret", "Pitch", "Pitch & Fret", "Velocity", "Duration", "Off Velocity" };
constexpr const char* keyboardSkinNames[] = { "Control Keys", "Seaboard Keys", "Dark Keys" };
} // namespace

KORParameterList::KORParameterList (VKPluginExtAPI* api, VKInstrument* inst, KRLocalPluginController* ctrl)
    : VKParameterList (api, inst), controller (ctrl)
{
    allocateParams (numParams);
    readSettings();
    declareParams();

    // The vibrato settings, the wheel and the automatic vibrato switch drive the modulation.
    int slot = 0;
    for (int index : { 299, 300, 301, 368, 369, 370, 371, 372, 17 })
        modControl->params[(size_t) slot++] = params[(size_t) index];
    modControl->autoToggle = dynamic_cast<VKParamBool*> (params[(size_t) 302]);

    const auto& info = LocalAppInfo::getInstance();
    const juce::String product (info.getAppName());

    globalPresetManager = std::make_unique<VKPresetManager> (this, defaultAuthor, "Presets",
                                                             "*." + product.toLowerCase() + "state", presetGlobal);
    for (int i = 0; i < info.getNumSupportedDB(); ++i)
        tunePresetManagers.push_back (std::make_unique<VKPresetManager> (
            this, defaultAuthor, "Samples", "*." + juce::String (info.getSupportedDBName (i)), presetTune));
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

    if (instrument != nullptr)
        for (int threshold : { 95, 63, 31 })
            instrument->velocityLayers.push_back (threshold);

    // Pitch bender, then controllers 1, 7, 10 and 64 (slot 4 + controller number).
    midiControllerMap[3] = 16;
    midiControllerMap[5] = 17;
    midiControllerMap[11] = 2;
    midiControllerMap[14] = 3;
    midiControllerMap[68] = 293;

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
    auto read = [&] (const juce::String& key) { return VKProperty::readKey ("info", product, key).toString(); };

    const auto author = read ("Author");
    if (author.isNotEmpty() && ! isMissing (author))
        defaultAuthor = author;

    alwaysOnTop = ! read ("DlgAlwaysOnTop").equalsIgnoreCase ("false");
    animationDisabled = read ("AnimationEnabled").equalsIgnoreCase ("false");
    tooltipsDisabled = read ("TooltipEnabled").equalsIgnoreCase ("false");

    const auto skin = read ("KBSkin");
    keyboardSkin = 3;
    for (int i = 0; i < 3; ++i)
        if (skin.equalsIgnoreCase (keyboardSkinNames[i]))
            keyboardSkin = i + 1;
    riffNoteDisp = 1;

    riffDoesExportHum = ! read ("riffDoesExportHum").equalsIgnoreCase ("false");
    riffDoesExportStrF = ! read ("riffDoesExportStrF").equalsIgnoreCase ("false");
    riffAutoScroll = ! read ("riffAutoScroll").equalsIgnoreCase ("false");
    riffScrollFlag = true;

    const auto noteDisplay = read ("riffNoteDisp");
    for (int i = 0; i < (int) std::size (riffNoteDisplayNames); ++i)
        if (noteDisplay.equalsIgnoreCase (riffNoteDisplayNames[i]))
            riffNoteDisp = i;

    for (int n = 9; n >= 1; --n)
    {
        auto& channel = midiOutChannels[9 - n];
        channel = n - 1;
        const auto stored = read ("midiGuitarChannel" + juce::String (n));
        if (stored.isEmpty() || stored.containsIgnoreCase ("NotFound"))
            continue;
        const int number = stored.getIntValue() - 1;
        if (number >= 0 && number <= 15)
            channel = number;
    }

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

        if (row.kind == VKParam::kindFloatLog)
            static_cast<VKParamFloatLog&> (p).assignParam (row.name, i, row.minimum, row.maximum, row.defaultValue,
                                                           row.longName, params.get());
        else
            p.assignParam (row.name, i, row.minimum, row.maximum, row.defaultValue, row.longName, params.get(),
                           row.resettable);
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
        default: return nullptr;
    }
}

bool KORParameterList::loadFXPreset (const juce::String&, int)
{
    return false;
}

bool KORParameterList::loadAmpPreset (const juce::String&)
{
    return false;
}

float KORParameterList::getDefaultValue (int index) const
{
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

    for (int i = 0; i < numParams; ++i)
        setParameter (i, params[(size_t) i]->defaultValue);

    if (fxModule != nullptr)
        fxModule->reInit (true);

    if (ampModule != nullptr)
    {
        ampModule->reset();
        ampModule->setSampleRate (44100.0f);
    }

    prepareAmpForEngineRate();
    registerParameters (processor, numHostParams);
}

void KORParameterList::initParamsThatNeedSR()
{
    if (fxModule != nullptr)
        fxModule->reInit (false);
    prepareAmpForEngineRate();
}

void KORParameterList::prepareAmpForEngineRate()
{
    if (ampModule != nullptr)
    {
        ampModule->reset();
        ampModule->setSampleRate (instrument != nullptr ? instrument->getSampleRate() : 44100.0f);
    }
}

void KORParameterList::updateAmpChannelStatus()
{
    if (auto* chain = dynamic_cast<VKGuitarAmpModule*> (ampModule))
        chain->updateAmpChannelStatus (*this);
}

void KORParameterList::setParameter (int index, float value)
{
    doSetParameter (index, value);
}

void KORParameterList::doSetParameter (int index, float value)
{
    if (index < 0 || index >= numParams)
        return;

    const float previous = params[(size_t) index]->getCurrentValue();
    params[(size_t) index]->storeAndPublish (value);

    if (index == 306)
        capoLogicValue.store ((int) params[(size_t) index]->getCurrentValue(), std::memory_order_relaxed);

    // The audio thread picks modulation changes up at its next chunk.
    if (modControl != nullptr)
    {
        if (index == 17 && params[(size_t) index]->getCurrentValue() != previous)
            modControl->wheelChanged.store (true);
        else if (index == 301)
            modControl->rateChanged.store (true);
        else if (index == 300)
            modControl->amplitudeChanged.store (true);
        else if (index == 299)
            modControl->pitchChanged.store (true);
    }

    dispatchRiffParameter (*this, index);
    dispatchTabParameter (*this, index);
    dispatchControlModuleParameter (*this, index, previous);
    dispatchFxParameter (*this, index, params[(size_t) index]->getCurrentValue());

    if (ampModule != nullptr)
        ampModule->applyParameter (*this, index, params[(size_t) index]->getCurrentValue());
}

float KORParameterList::getParameter (int index)
{
    if (index < 0 || index >= numParams)
        return 0.0f;
    return params[(size_t) index]->getCurrentValue();
}

void KORParameterList::beginParameterChangeGesture (int index)
{
    if (index >= 0 && index < numHostParams)
        params[(size_t) index]->beginChangeGesture();
}

void KORParameterList::endParameterChangeGesture (int index)
{
    if (index >= 0 && index < numHostParams)
        params[(size_t) index]->endChangeGesture();
}

std::unique_ptr<juce::XmlElement> KORParameterList::saveState()
{
    auto root = std::make_unique<juce::XmlElement> ("KRT_STATE");
    root->setAttribute ("Ver", "3.5.0");
    root->setAttribute ("DBName", dbName);
    root->setAttribute ("TabPath", tabPath);
    root->setAttribute ("TunePath", tunePath);
    if (defaultAuthor.isNotEmpty())
        root->setAttribute ("Author", defaultAuthor);

    for (int i = 0; i < numParams; ++i)
    {
        auto* p = root->createNewChildElement ("PARAM");
        p->setAttribute ("Index", i);
        p->setAttribute ("Value", (double) getParameter (i));
    }

    for (int code = 0; code < numMidiSources; ++code)
    {
        const int assigned = midiControllerMap[code];
        if (assigned < 0 || assigned >= numParams)
            continue;
        auto* c = root->createNewChildElement ("Control");
        c->setAttribute ("ID", code + 1);
        c->setAttribute ("Parameter", params[(size_t) assigned]->name);
    }
    return root;
}

void KORParameterList::loadState (const juce::XmlElement* root)
{
    if (root == nullptr || ! root->hasTagName ("KRT_STATE"))
        return;

    isLoadingState = true;
    for (auto& entry : midiControllerMap)
        entry = -1;

    for (auto* p : root->getChildWithTagNameIterator ("PARAM"))
    {
        const int index = p->getIntAttribute ("Index", -1);
        if (index < 0 || index >= numParams)
            continue;
        setParameter (index, (float) p->getDoubleAttribute ("Value"));
        triggerControlUpdates (index, nullptr);
    }

    for (auto* c : root->getChildWithTagNameIterator ("Control"))
    {
        const int code = c->getIntAttribute ("ID") - 1;
        const int param = findParameterIndex (c->getStringAttribute ("Parameter"));
        if (code >= 0 && code < numMidiSources && param >= 0)
            midiControllerMap[code] = param;
    }

    if (root->hasAttribute ("TabPath"))
        tabPath = root->getStringAttribute ("TabPath");
    tunePath = root->getStringAttribute ("TunePath");
    isLoadingState = false;

    const auto name = root->getStringAttribute ("DBName");
    const auto& info = LocalAppInfo::getInstance();
    bool supported = false;
    for (int i = 0; i < info.getNumSupportedDB(); ++i)
        supported = supported || name == juce::String (info.getSupportedDBName (i));

    if (supported)
        if (auto* processor = dynamic_cast<GrwAudioProcessor*> (pluginAPI))
            processor->changeDB (name, juce::File (tunePath).existsAsFile(), preparedState == 1, false);
}

void KORParameterList::detectPlayback (int numerator, int denominator, double positionInQuarterNotes)
{
    detectPlaybackCalls.fetch_add (1, std::memory_order_relaxed);
    followHostTransport (*this, numerator, denominator, positionInQuarterNotes);
}

void KORParameterList::refreshBoundControls()
{
    for (int i = 0; i < numParams; ++i)
        if (auto* p = params[(size_t) i]; p != nullptr && p->controls != nullptr)
            p->controls->checkUpdate();
    if (multiParamControl != nullptr)
        multiParamControl->checkUpdate();
}
