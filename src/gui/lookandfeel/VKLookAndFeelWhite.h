#pragma once

#include "gui/lookandfeel/VKLookAndFeelV1.h"

// The light skin of everything that opens over the dark editor: white windows and cards, alert
// boxes, the tables, text buttons and editable labels of dialogs, and the editor's tooltips,
// which appear as speech bubbles whose pointer faces the mouse.
class VKLookAndFeelWhite : public VKLookAndFeelV1
{
public:
    VKLookAndFeelWhite();
    ~VKLookAndFeelWhite() override;

    static VKLookAndFeelWhite& getDefault();

    // A button or drop-down whose text is set larger than the skin's own (the settings pages'):
    // the component property of this name holds its text height in pixels.
    static constexpr const char* textHeightProperty = "grwTextHeight";
    static float textHeightOf (const juce::Component&);

    static const juce::Colour textColour_;  // body text of white panels and alert boxes
    static const juce::Colour titleColour_; // titles of white panels
    static const juce::Colour tooltipColour_;      // the tooltip plate
    static const juce::Colour tooltipTitleColour_; // a tooltip's title
    static const VKSharedFontInfo textENFontInfo_;
    static const VKSharedFontInfo smallTitleENFontInfo_;
    static const VKSharedFontInfo titleENFontInfo_;
    static const VKSharedFontInfo textCNFontInfo_;
    static const VKSharedFontInfo smallTitleCNFontInfo_;
    static const VKSharedFontInfo titleCNFontInfo_;
    static const VKSharedFontInfo textSliderFontInfo_;

    // The body-text font of the interface language (Chinese when the language index is 1).
    static juce::Font getTextFont();

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    int getAlertBoxWindowFlags() override { return 0; }
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour, bool, bool) override {}
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void preparePopupMenuWindow (juce::Component& window) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    juce::Font getTextSliderFont() override;
    juce::Colour getTextSliderColour() override;

    // A tooltip text's title and explanation: "title", a new line, "*" and the explanation.
    struct TooltipText
    {
        juce::String title, body;
    };
    static TooltipText splitTooltip (const juce::String& text);

    // The tooltip text laid out as the bubble shows it, at most 400 pixels wide: the title set
    // apart above the explanation, `colour` the explanation's.
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

    // Corner of the last placed bubble that carries the pointer: 0 top-left, 1 top-right,
    // 2 bottom-left, 3 bottom-right.
    int tooltipCorner = 0;
};
