#include "params/KORParameterList.h"
#include "params/ParamControls.h"

#include "core/LocalAppInfo.h"
#include "core/PluginProcessor.h"
#include "core/VKProperty.h"
#include "params/VKHostParameters.h"

namespace
{
struct Declaration
{
    int index;
    const char* name;
    VKParam::Kind kind;
    float minimum, maximum, defaultValue;
};

// Parameters with a known kind, name, range or default. Every other index is a float named
// "P<index>", 0..1, default 0, until the full table lands.
constexpr Declaration knownParams[] = {
    { 0, "M-Mic 1 Vol", VKParam::kindFloat, 0.0f, 1.0f, 1.0f },
    { 1, "M-Mic 2 Vol", VKParam::kindFloat, 0.0f, 1.0f, 1.0f },
    { 2, "M-Master Vol", VKParam::kindFloat, 0.0f, 1.0f, 1.0f },
    { 3, "M-Pan", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 5, "M-Pick A Ratio", VKParam::kindFloat, 1.0f, 3.0f, 1.0f },
    { 6, "M-Pick A Hum", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 8, "M-Doubling Wid", VKParam::kindFloat, 10.0f, 50.0f, 15.0f },
    { 9, "M-Doubling Tog", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 10, "M-Rel Gain", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 11, "M-Fx Gain", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 12, "M-FR Gain", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 16, "P16", VKParam::kindFloat, -1.0f, 1.0f, 0.0f },
    { 43, "FX-Bypassed", VKParam::kindBool, 0.0f, 1.0f, 1.0f },
    // The equaliser's band frequencies.
    { 66, "P66", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 67, "P67", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 68, "P68", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 69, "P69", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 70, "P70", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 71, "P71", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 72, "P72", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 73, "P73", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f },
    { 282, "Sound Mode", VKParam::kindInt, 0.0f, 1.0f, 0.0f },
    { 293, "Hold Pedal Tog", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 297, "P297", VKParam::kindFloat, 1.0f, 12.0f, 2.0f },
    { 299, "S-Mod Pitch Range", VKParam::kindFloat, 0.0f, 300.0f, 50.0f },
    { 300, "S-Mod Volume Range", VKParam::kindFloat, 0.0f, 9.0f, 6.0f },
    { 301, "P301", VKParam::kindFloat, 150.0f, 500.0f, 260.0f },
    { 302, "S-Auto Mod Tog", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 303, "Cycle Mode Switch", VKParam::kindInt, 0.0f, 2.0f, 0.0f },
    { 307, "M-Start Time", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 308, "M-Attack Time", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 309, "M-Decay Time", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 310, "M-Sustain DB", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 311, "M-Release Time", VKParam::kindFloat, 0.0f, 1.0f, 0.0f },
    { 313, "R-Play Toggle", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 314, "T-Play Toggle", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 315, "T-Playback Toggle", VKParam::kindBool, 0.0f, 1.0f, 0.0f },
    { 317, "P317", VKParam::kindFloat, 430.0f, 450.0f, 440.0f },
    { 318, "Max Voices", VKParam::kindInt, 32.0f, 128.0f, 64.0f },
    { 368, "S-Mod Start Time", VKParam::kindFloat, 0.0f, 1000.0f, 260.0f },
    { 369, "S-Mod Attack Time", VKParam::kindFloat, 10.0f, 1000.0f, 750.0f },
    { 370, "S-Mod Hold Time", VKParam::kindFloat, 10.0f, 1000.0f, 500.0f },
    { 371, "S-Mod Decay Time", VKParam::kindFloat, 10.0f, 5000.0f, 500.0f },
    { 372, "S-Mod Sustain", VKParam::kindFloat, 0.0f, 100.0f, 0.0f },
};

// Provisional exposure rule: the first 204 parameters are published to the host.
constexpr int numExposedParams = 204;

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
} // namespace

KORParameterList::KORParameterList (VKPluginExtAPI* api, VKInstrument* inst, KRLocalPluginController* ctrl)
    : VKParameterList (api, inst), controller (ctrl)
{
    declareParams();

    const auto& info = LocalAppInfo::getInstance();
    const juce::String product (info.getAppName());

    const auto author = VKProperty::readKey ("info", product, "Author").toString();
    if (author != "FileNotFound" && author != "KeyNotFound")
        defaultAuthor = author;

    for (int i = 0; i < 9; ++i)
    {
        midiOutChannels[i] = 8 - i;
        const auto key = "midiGuitarChannel" + juce::String (9 - i);
        const auto stored = VKProperty::readKey ("info", product, key).toString();
        if (stored != "FileNotFound" && stored != "KeyNotFound")
            midiOutChannels[i] = stored.getIntValue();
    }

    midiOutEnabled = VKProperty::readKey ("info", product, "midiOut").toString().equalsIgnoreCase ("true");
    tooltipsDisabled = VKProperty::readKey ("info", product, "TooltipEnabled").toString() == "false";
    tabPath = info.getTabPath() + "/" + "Zovidid az Iduza Zuzizo Zav Eruved.gpx";

    globalPresetManager = std::make_unique<VKPresetManager> (
        *this, 0, juce::StringArray { juce::String (info.getAppName()).toLowerCase() + "state" });
}

KORParameterList::~KORParameterList() = default;

void KORParameterList::declareParams()
{
    allocateParams (numParams);

    for (int i = 0; i < numParams; ++i)
    {
        Declaration d { i, nullptr, VKParam::kindFloat, 0.0f, 1.0f, 0.0f };
        for (const auto& known : knownParams)
            if (known.index == i)
                d = known;

        paramStorage[(size_t) i] = makeParam (d.kind);
        auto& p = *paramStorage[(size_t) i];
        const juce::String shortName = d.name != nullptr ? juce::String (d.name) : "P" + juce::String (i);

        if (d.kind == VKParam::kindFloatLog)
            static_cast<VKParamFloatLog&> (p).assignParam (shortName, i, d.minimum, d.maximum, d.defaultValue, {},
                                                           params.get());
        else
            p.assignParam (shortName, i, d.minimum, d.maximum, d.defaultValue, {}, params.get(), true);

        p.isExposed = i < juce::jmin (numExposedParams, numHostParams);
    }

    for (int i = 0; i < numParams; ++i)
    {
        auto& p = *params[(size_t) i];
        p.parameterList = this;
        nameToIndex[p.name.toLowerCase()] = i;
        p.setupParametersChangedCallback ([this] (int index, float value) { doSetParameter (index, value); });
    }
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
    for (int i = 0; i < numParams; ++i)
        setParameter (i, params[(size_t) i]->defaultValue);

    initParamsThatNeedSR();
    registerParameters (processor, numHostParams);
}

void KORParameterList::initParamsThatNeedSR() {}

void KORParameterList::setParameter (int index, float value)
{
    doSetParameter (index, value);
}

void KORParameterList::doSetParameter (int index, float value)
{
    if (index < 0 || index >= numParams)
        return;

    params[(size_t) index]->storeAndPublish (value);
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

void KORParameterList::detectPlayback (int, int, double)
{
    detectPlaybackCalls.fetch_add (1, std::memory_order_relaxed);
}

void KORParameterList::refreshBoundControls()
{
    for (int i = 0; i < numParams; ++i)
        if (auto* p = params[(size_t) i]; p != nullptr && p->controls != nullptr)
            p->controls->checkUpdate();
    if (multiParamControl != nullptr)
        multiParamControl->checkUpdate();
}
