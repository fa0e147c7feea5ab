#include "gui/lookandfeel/GrwLookRegistry.h"

#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKFontInfo.h"
#include "gui/lookandfeel/VKLookAndFeel.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataFont.h>

#include <array>
#include <vector>

namespace
{
// The process's default look: the framework's own, except that fonts asked for by the usual
// family names draw with the embedded faces, whatever the machine has installed.
class FontMappingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit FontMappingLookAndFeel (const GrwLookRegistry& registryToUse) : registry (registryToUse) {}

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto typeface = registry.findEmbeddedTypefaceFor (font))
            return typeface;
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

private:
    const GrwLookRegistry& registry;
};
} // namespace

struct GrwLookRegistry::State
{
    std::array<juce::Font, VKFontInfo::numEmbeddedFonts> fonts;
    std::vector<std::unique_ptr<VKFontInfo>> descriptors;
    std::unique_ptr<FontMappingLookAndFeel> defaultLook;
    std::unique_ptr<VKLookAndFeel> base;
    std::unique_ptr<VKLookAndFeelV1> main;
    std::unique_ptr<VKLookAndFeelWhite> white;
    std::unique_ptr<VKAlertWindowComponentWhite> alertComponent;
};

GrwLookRegistry* GrwLookRegistry::instance = nullptr;

GrwLookRegistry& GrwLookRegistry::get()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
    {
        // The desktop must exist before us: the framework deletes its shutdown objects in reverse
        // order of creation, and ours hands the default look back to the desktop.
        juce::Desktop::getInstance();
        instance = new GrwLookRegistry();
        instance->build();
    }
    return *instance;
}

GrwLookRegistry::GrwLookRegistry() : state (std::make_unique<State>()) {}

GrwLookRegistry::~GrwLookRegistry()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Skins before the fonts they draw with; the carrier component before its skin.
    state->alertComponent.reset();
    state->white.reset();
    state->main.reset();
    state->base.reset();
    state->defaultLook.reset();
    state.reset();
    juce::Typeface::clearTypefaceCache();
    instance = nullptr;
}

void GrwLookRegistry::build()
{
    // The nine embedded faces in index order; the CJK text and title faces share one typeface.
    struct Source
    {
        const char* data;
        int size;
    };
    const Source sources[VKFontInfo::numEmbeddedFonts] = {
        { BinaryDataFont::temp_binary_data_3, BinaryDataFont::temp_binary_data_3Size },
        { BinaryDataFont::temp_binary_data_2, BinaryDataFont::temp_binary_data_2Size },
        { BinaryDataFont::temp_binary_data_1, BinaryDataFont::temp_binary_data_1Size },
        { BinaryDataFont::temp_binary_data_8, BinaryDataFont::temp_binary_data_8Size },
        { BinaryDataFont::temp_binary_data_7, BinaryDataFont::temp_binary_data_7Size },
        { BinaryDataFont::temp_binary_data_9, BinaryDataFont::temp_binary_data_9Size },
        { BinaryDataFont::temp_binary_data_6, BinaryDataFont::temp_binary_data_6Size },
        { BinaryDataFont::temp_binary_data_6, BinaryDataFont::temp_binary_data_6Size },
        { BinaryDataFont::temp_binary_data_0, BinaryDataFont::temp_binary_data_0Size },
    };
    for (int i = 0; i < VKFontInfo::numEmbeddedFonts; ++i)
    {
        if (i > 0 && sources[i].data == sources[i - 1].data)
            state->fonts[(size_t) i] = state->fonts[(size_t) i - 1];
        else
            state->fonts[(size_t) i] = juce::Font (juce::Typeface::createSystemTypefaceFor (sources[i].data, (size_t) sources[i].size));
    }

    // The shared descriptors, in the order of DescriptorSlot.
    const struct
    {
        const char* family;
        const char* style;
        float height;
    } descriptors[numDescriptorSlots] = {
        { "DINPro", "Regular", 16.0f },
        { "VornakSoundTab", "Regular", 16.0f },
        // 12.5: the embedded Helvetica's em is then 10 pixels, the least a user is asked to read.
        { "Helvetica", "Regular", 12.5f },
        { "Helvetica", "Bold", 12.5f },
        { "HelveticaNeue LT 67 MdCn", "Regular", 18.0f },
        { "FZHei-B01T", "Regular", 12.0f },
        { "FZDaHei-B02T", "Regular", 14.0f },
        { "FZDaHei-B02T", "Regular", 16.0f },
        { "DINPro", "Medium", 16.0f },
    };
    for (const auto& d : descriptors)
        state->descriptors.push_back (std::make_unique<VKFontInfo> (d.family, d.style, d.height));

    state->defaultLook = std::make_unique<FontMappingLookAndFeel> (*this);
    juce::LookAndFeel::setDefaultLookAndFeel (state->defaultLook.get());
    // Fonts resolved by name before now would keep their old typefaces.
    juce::Typeface::clearTypefaceCache();
}

const juce::Font& GrwLookRegistry::embeddedFont (int index) const
{
    jassert (index >= 0 && index < VKFontInfo::numEmbeddedFonts);
    return state->fonts[(size_t) juce::jlimit (0, VKFontInfo::numEmbeddedFonts - 1, index)];
}

const VKFontInfo& GrwLookRegistry::descriptor (int slot) const
{
    jassert (slot >= 0 && slot < numDescriptorSlots);
    return *state->descriptors[(size_t) juce::jlimit (0, numDescriptorSlots - 1, slot)];
}

VKLookAndFeel& GrwLookRegistry::baseSkin()
{
    if (state->base == nullptr)
        state->base = std::make_unique<VKLookAndFeel>();
    return *state->base;
}

VKLookAndFeelV1& GrwLookRegistry::mainSkin()
{
    if (state->main == nullptr)
        state->main = std::make_unique<VKLookAndFeelV1>();
    return *state->main;
}

VKLookAndFeelWhite& GrwLookRegistry::whiteSkin()
{
    if (state->white == nullptr)
        state->white = std::make_unique<VKLookAndFeelWhite>();
    return *state->white;
}

VKAlertWindowComponentWhite& GrwLookRegistry::alertComponent()
{
    if (state->alertComponent == nullptr)
        state->alertComponent = std::make_unique<VKAlertWindowComponentWhite>();
    return *state->alertComponent;
}

juce::Typeface::Ptr GrwLookRegistry::findEmbeddedTypefaceFor (const juce::Font& font) const
{
    if (state == nullptr || state->descriptors.empty())
        return nullptr; // still building

    const auto name = font.getTypefaceName();
    const auto style = font.getTypefaceStyle();
    const bool bold = font.isBold();

    // Helvetica Regular and Bold (3, 4) stand in for the classic sans families and the default.
    if (name.equalsIgnoreCase ("Helvetica") || name.equalsIgnoreCase ("Arial") || name.equalsIgnoreCase ("Verdana")
        || name == juce::Font::getDefaultSansSerifFontName())
        return state->fonts[bold ? 4 : 3].getTypefacePtr();

    if (name.equalsIgnoreCase ("STHeiTi"))
        return state->fonts[6].getTypefacePtr();

    // An embedded face asked for by its own name: its exact style first, then the same weight.
    for (const auto& f : state->fonts)
        if (f.getTypefaceName() == name && f.getTypefaceStyle() == style)
            return f.getTypefacePtr();
    for (const auto& f : state->fonts)
        if (f.getTypefaceName() == name && f.isBold() == bold)
            return f.getTypefacePtr();
    return nullptr;
}
