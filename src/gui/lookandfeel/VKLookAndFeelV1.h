#pragma once

#include "gui/lookandfeel/VKFontInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main skin of the image pages. Pages draw their controls from images, so control bodies are
// left undrawn (buttons, combo boxes, linear sliders, editor frames, title bars); the skin draws
// what the framework draws for them: light grey popup menus with 24-pixel items, tick squares,
// item icons, sub-menu chevrons and nine translated mode items, the text of combo boxes and
// labels, a thin scrollbar and the fonts.
class VKLookAndFeelV1 : public juce::LookAndFeel_V3
{
public:
    VKLookAndFeelV1();
    ~VKLookAndFeelV1() override;

    static VKLookAndFeelV1& getDefault();

    // "DINPro" Regular 16 (the widget font) and the tablature glyph font "VornakSoundTab" 16.
    static const VKSharedFontInfo widgetFontInfo_;
    static const VKSharedFontInfo tabFontInfo_;

    // A menu item whose text is one of the nine mode keys, in any letter case.
    static bool isModeItem (const juce::String& text);

    // A menu item's text split into its name and its keys: "Move (2)(Shift)" is "Move" with the
    // keys "2, Shift"; a text without trailing key groups is all name.
    struct MenuText
    {
        juce::String name, keys;
    };
    static MenuText splitMenuText (const juce::String& text);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 15; }
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                           juce::Slider&) override {}
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*,
                                     bool) override {}

    // The number font and colour of the text slider; the white skin changes them.
    virtual juce::Font getTextSliderFont();
    virtual juce::Colour getTextSliderColour();

    juce::Image tickImage;
};

// Combo boxes that paint their own selection (VKComboBoxV1 of the effect pages): the skin hides
// their text label. Recognised by this base, not by the class name.
class VKSelfDrawingComboBox
{
public:
    virtual ~VKSelfDrawingComboBox() = default;
};
