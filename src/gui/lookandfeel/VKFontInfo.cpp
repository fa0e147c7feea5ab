#include "gui/lookandfeel/VKFontInfo.h"

#include "gui/lookandfeel/GrwLookRegistry.h"

const VKFontInfo::EmbeddedFonts VKFontInfo::fts_ {};

namespace
{
struct EmbeddedKey
{
    const char* family;
    const char* style; // null: any style
};

// The families the pages ask for and the embedded face that serves each, in index order.
const EmbeddedKey embeddedKeys[VKFontInfo::numEmbeddedFonts] = {
    { "DINPro", "Regular" },
    { "DINPro", "Medium" },
    { "DINPro", "Bold" },
    { "Helvetica", "Regular" },
    { "Helvetica", "Bold" },
    { "HelveticaNeue LT 67 MdCn", "Regular" },
    { "FZHei-B01T", "Regular" },
    { "FZDaHei-B02T", "Regular" },
    { "VornakSoundTab", nullptr },
};
} // namespace

const juce::Font& VKFontInfo::EmbeddedFonts::operator[] (int index) const
{
    return GrwLookRegistry::get().embeddedFont (index);
}

int VKFontInfo::findEmbeddedIndex (const juce::String& family, const juce::String& style)
{
    // Exact letters: "DINPro" with "regular" is not an embedded pair.
    for (int i = 0; i < numEmbeddedFonts; ++i)
        if (family == embeddedKeys[i].family && (embeddedKeys[i].style == nullptr || style == embeddedKeys[i].style))
            return i;
    return -1;
}

VKFontInfo::VKFontInfo (const juce::String& familyToUse, const juce::String& styleToUse, float heightToUse)
    : family (familyToUse), style (styleToUse), height (heightToUse), typefaceIndex (findEmbeddedIndex (familyToUse, styleToUse))
{
    if (typefaceIndex >= 0)
        return;

    // An installed family with that style keeps the letters as passed; anything else falls back.
    const auto installed = juce::Font::findAllTypefaceNames();
    const int found = installed.indexOf (family, true);
    if (found >= 0 && juce::Font::findAllTypefaceStyles (installed[found]).contains (style, true))
        return;

    family = "STHeiTi";
    style = "Light";
    height = 13.0f;
}

juce::Font VKFontInfo::getFont() const
{
    if (typefaceIndex >= 0 && typefaceIndex < numEmbeddedFonts)
    {
        // A copy shares the typeface; the shared entry keeps its own height.
        juce::Font font (fts_[typefaceIndex]);
        font.setHeight (height);
        return font;
    }
    return juce::Font (family, style, height);
}

const VKFontInfo& VKSharedFontInfo::get() const
{
    return GrwLookRegistry::get().descriptor (slot);
}
