#include "params/KORParameterList.h"

#include "core/LocalAppInfo.h"
#include "core/PluginProcessor.h"
#include "core/VKProperty.h"

namespace
{
struct DefaultValue
{
    int index;
    float value;
};

// Defaults of the parameters the plug-in core and the engine read before the full table exists.
constexpr DefaultValue knownDefaults[] = {
    { 0, 1.0f },   { 1, 1.0f },   { 2, 1.0f },    { 5, 1.0f },   { 8, 15.0f },
    { 43, 1.0f },  { 297, 2.0f }, { 299, 50.0f }, { 300, 6.0f }, { 301, 260.0f },
    { 317, 440.0f }, { 318, 64.0f }, { 368, 260.0f }, { 369, 750.0f }, { 370, 500.0f },
    { 371, 500.0f },
};
} // namespace

KORParameterList::KORParameterList (VKPluginExtAPI* api, VKInstrument* inst, KRLocalPluginController* ctrl)
    : pluginAPI (api), instrument (inst), controller (ctrl)
{
    const auto& info = LocalAppInfo::getInstance();
    const juce::String product (info.getAppName());

    for (int i = 0; i < 9; ++i)
    {
        midiOutChannels[i] = 8 - i;
        const auto stored = VKProperty::readKey ("info", product, "midiGuitarChannel" + juce::String (9 - i)).toString();
        if (stored != "FileNotFound" && stored != "KeyNotFound")
            midiOutChannels[i] = stored.getIntValue();
    }

    midiOutEnabled = VKProperty::readKey ("info", product, "midiOut").toString().equalsIgnoreCase ("true");
    tabPath = info.getTabPath() + "/" + "Zovidid az Iduza Zuzizo Zav Eruved.gpx";

    const auto author = VKProperty::readKey ("info", product, "Author").toString();
    if (author != "FileNotFound" && author != "KeyNotFound")
        defaultAuthor = author;

    globalPresetManager = std::make_unique<VKPresetManager> (
        *this, 0, juce::StringArray { juce::String (info.getAppName()).toLowerCase() + "state" });

    for (int i = 0; i < numParams; ++i)
        values[i] = getDefaultValue (i);
}

KORParameterList::~KORParameterList() = default;

float KORParameterList::getDefaultValue (int index) const
{
    for (const auto& d : knownDefaults)
        if (d.index == index)
            return d.value;
    return 0.0f;
}

void KORParameterList::initParams (juce::AudioProcessor&)
{
    for (int i = 0; i < numParams; ++i)
        setParameter (i, getDefaultValue (i));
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
    values[index] = value;
}

float KORParameterList::getParameter (int index)
{
    if (index < 0 || index >= numParams)
        return 0.0f;
    return values[index];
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
        p->setAttribute ("Value", (double) values[i]);
    }

    for (int code = 0; code < numMidiSources; ++code)
        if (midiControllerMap[code] != -1)
        {
            auto* c = root->createNewChildElement ("Control");
            c->setAttribute ("ID", code + 1);
            c->setAttribute ("Parameter", midiControllerMap[code]);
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
        setParameter (p->getIntAttribute ("Index", -1), (float) p->getDoubleAttribute ("Value"));

    for (auto* c : root->getChildWithTagNameIterator ("Control"))
    {
        const int code = c->getIntAttribute ("ID") - 1;
        const int param = c->getIntAttribute ("Parameter", -1);
        if (code >= 0 && code < numMidiSources && param >= 0 && param < numParams)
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
