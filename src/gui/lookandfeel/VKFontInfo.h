#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A font named by family, style and height. The constructor resolves it once: to one of the nine
// typefaces the plug-in carries (index 0..8), to an installed family (index -1, made by name when
// painting), or else to the fixed fallback "STHeiTi" "Light" 13. getFont() then costs no look-up.
class VKFontInfo
{
public:
    VKFontInfo (const juce::String& family, const juce::String& style, float height);

    juce::Font getFont() const;

    juce::String family;
    juce::String style;
    float height;
    int32_t typefaceIndex;

    static constexpr int numEmbeddedFonts = 9;

    // The embedded fonts, each on its own typeface at the framework's default height. They are
    // built on first use (after the framework has started) and released when it shuts down.
    struct EmbeddedFonts
    {
        const juce::Font& operator[] (int index) const;
    };
    static const EmbeddedFonts fts_;

    // The (family, style) pairs the embedded typefaces stand for, in index order.
    static int findEmbeddedIndex (const juce::String& family, const juce::String& style);
};

// One of the process-wide descriptors the skins and pages share (VKLookAndFeelV1::widgetFontInfo_
// and the others). The handle itself needs no initialisation; the descriptors behind it are built
// together, in a fixed order, on first use.
class VKSharedFontInfo
{
public:
    constexpr explicit VKSharedFontInfo (int slotIndex) noexcept : slot (slotIndex) {}

    const VKFontInfo& get() const;
    operator const VKFontInfo&() const { return get(); }
    juce::Font getFont() const { return get().getFont(); }

private:
    int slot;
};
