/*
 * The light skin draws on top of the V1 skin: the constructor overrides its colour table, and the
 * font getters pick fonts by the language index in VKLocalisedStrings::langType_ or by a
 * per-component text-height property. Tooltips work in two calls that share state.
 * getTooltipBounds picks the pointer corner, stores it in tooltipCorner and sizes the bubble from
 * layoutTooltipText. drawTooltip then reads tooltipCorner to shape the bubble and draws the same
 * layout inside it, so the bounds must be computed before each paint. Window title buttons come
 * from embedded images, and windows with some names place them at fixed offsets.
 */
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include "base/VKLocalisedStrings.h"
#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/widgets/VKPlainImageButtons.h"

#include <BinaryDataCommon.h>

const juce::Colour VKLookAndFeelWhite::textColour_ { 0xff000000 };
const juce::Colour VKLookAndFeelWhite::titleColour_ { 0xff3c3c3c };
const juce::Colour VKLookAndFeelWhite::tooltipColour_ { 0xf2262121 };
const juce::Colour VKLookAndFeelWhite::tooltipTitleColour_ { 0xff00b0ec };
const VKSharedFontInfo VKLookAndFeelWhite::textENFontInfo_ { GrwLookRegistry::textEN };
const VKSharedFontInfo VKLookAndFeelWhite::smallTitleENFontInfo_ { GrwLookRegistry::smallTitleEN };
const VKSharedFontInfo VKLookAndFeelWhite::titleENFontInfo_ { GrwLookRegistry::titleEN };
const VKSharedFontInfo VKLookAndFeelWhite::textCNFontInfo_ { GrwLookRegistry::textCN };
const VKSharedFontInfo VKLookAndFeelWhite::smallTitleCNFontInfo_ { GrwLookRegistry::smallTitleCN };
const VKSharedFontInfo VKLookAndFeelWhite::titleCNFontInfo_ { GrwLookRegistry::titleCN };
const VKSharedFontInfo VKLookAndFeelWhite::textSliderFontInfo_ { GrwLookRegistry::textSliderFont };

VKLookAndFeelWhite::VKLookAndFeelWhite()
{
    // The base constructors run first, so every id listed here replaces the base skin's colour,
    // and ids not listed keep it.
    const std::pair<int, juce::uint32> colours[] = {
        // The tooltips are the dark editor's: a raised dark plate with a cyan rim.
        { juce::TooltipWindow::backgroundColourId, tooltipColour_.getARGB() },
        { juce::TooltipWindow::outlineColourId, 0xff006092 },
        { juce::TooltipWindow::textColourId, 0xffe8e8e8 },
        { juce::PopupMenu::backgroundColourId, 0xfff6f6f6 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffaae2f7 },
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::ComboBox::textColourId, 0xff000000 },
        { juce::ComboBox::outlineColourId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xffd2d2d2 },
        { juce::Label::textColourId, textColour_.getARGB() },
        { juce::TextEditor::textColourId, 0xff00b0ec },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0xff00b0ec },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::outlineColourId, 0x00ffffff },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxTextColourId, 0xff0000ff },
        { juce::ListBox::backgroundColourId, 0x00ffffff },
        { juce::TextButton::textColourOnId, 0xff000000 },
        { juce::ToggleButton::textColourId, 0xff000000 },
        { juce::ScrollBar::backgroundColourId, 0xfffafafa },
        { juce::ScrollBar::thumbColourId, 0xbf000000 },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

VKLookAndFeelWhite::~VKLookAndFeelWhite() = default;

VKLookAndFeelWhite& VKLookAndFeelWhite::getDefault()
{
    // The instance comes from GrwLookRegistry, not from a static object of this class.
    return GrwLookRegistry::get().whiteSkin();
}

juce::Font VKLookAndFeelWhite::getTextFont()
{
    // Index 1 selects the Chinese text font; every other index selects the English one.
    return (VKLocalisedStrings::langType_ == 1 ? textCNFontInfo_ : textENFontInfo_).getFont();
}

std::unique_ptr<juce::DropShadower> VKLookAndFeelWhite::createDropShadowerForComponent (juce::Component& component)
{
    // The bubble is the tooltip's only shape: no shadow around its transparent window.
    if (component.getName() == "tooltip")
        return {};
    // All other components get a soft black shadow of radius 10, moved 2 pixels down.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0x66000000), 10, { 0, 2 }));
}

float VKLookAndFeelWhite::textHeightOf (const juce::Component& c)
{
    // A missing property reads as 0, and callers take 0 to mean the skin's own font height.
    return (float) c.getProperties().getWithDefault (textHeightProperty, 0.0);
}

juce::Font VKLookAndFeelWhite::getTextButtonFont (juce::TextButton& button, int)
{
    const float h = textHeightOf (button);
    // For example, a property of 18 gives the language's text font at 18 pixels; 0 or a negative
    // value keeps the font's own height.
    return h > 0.0f ? getTextFont().withHeight (h) : getTextFont();
}

juce::AlertWindow* VKLookAndFeelWhite::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    // The window is given this skin, so its contents draw in the white look whatever look the
    // associated component uses.
    auto* window = new VKAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    window->setLookAndFeel (this);
    return window;
}

void VKLookAndFeelWhite::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The stroke is centred on the window's edge, so only the inner half of the 2-pixel white line
    // falls inside the menu window.
    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (frame);
    g.setColour (juce::Colours::white);
    g.strokePath (frame, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font VKLookAndFeelWhite::getPopupMenuFont()
{
    // Always the English text font, whatever the language index.
    return textENFontInfo_.getFont();
}

void VKLookAndFeelWhite::preparePopupMenuWindow (juce::Component& window)
{
    // Marking the window non-opaque tells the framework that its pixels may not all be covered by
    // what this skin paints.
    window.setOpaque (false);
}

juce::Font VKLookAndFeelWhite::getComboBoxFont (juce::ComboBox& box)
{
    const float h = textHeightOf (box);
    // The height rule is the same as for text buttons, but the font is always the English one.
    return h > 0.0f ? textENFontInfo_.getFont().withHeight (h) : textENFontInfo_.getFont();
}

juce::Font VKLookAndFeelWhite::getLabelFont (juce::Label&)
{
    return textENFontInfo_.getFont();
}

VKLookAndFeelWhite::TooltipText VKLookAndFeelWhite::splitTooltip (const juce::String& text)
{
    // The texts read "title", a new line, "*" and the explanation; the star only marks where the
    // explanation starts and is not shown.
    if (! text.containsChar ('\n'))
        return { text.trim(), {} };
    // For example, "Volume\n* Sets the level " becomes the title "Volume" and the body "Sets the
    // level". Without a newline, the whole trimmed text is the title and the body is empty.
    auto body = text.fromFirstOccurrenceOf ("\n", false, false).trimStart();
    // Only one leading star is dropped; a body without a star is kept as it is.
    if (body.startsWithChar ('*'))
        body = body.substring (1).trimStart();
    return { text.upToFirstOccurrenceOf ("\n", false, false).trim(), body.trimEnd() };
}

juce::TextLayout VKLookAndFeelWhite::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    const auto parts = splitTooltip (text);
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);
    // The title stands apart: bold, in the accent colour, on a line of its own.
    const auto body = getTextFont();
    // The title is one pixel taller than the body font and bold. It takes the accent colour only
    // when a body follows; a title on its own uses `colour`.
    s.append (parts.title, body.withHeight (body.getHeight() + 1.0f).boldened(), parts.body.isEmpty() ? colour : tooltipTitleColour_);
    if (parts.body.isNotEmpty())
    {
        // This half-height line break leaves a small gap between the title and the body.
        s.append ("\n", body.withHeight (body.getHeight() * 0.5f), colour);
        s.append ("\n" + parts.body, body, colour);
    }
    juce::TextLayout layout;
    // Lines wrap at 400 pixels and are balanced so they end up of similar length.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> VKLookAndFeelWhite::getTooltipBounds (const juce::String& text, juce::Point<int> pos,
                                                           juce::Rectangle<int> parent)
{
    // The centre of the parent area decides the corner.
    const int cx = parent.getX() + parent.getWidth() / 2;
    const int cy = parent.getY() + parent.getHeight() / 2;
    // The pointer sits at the corner that faces the mouse; the bubble opens towards the larger
    // part of the parent area.
    tooltipCorner = (pos.y > cy ? 2 : 0) + (pos.x > cx ? 1 : 0);

    // The colour does not change the size of the layout, so black is enough for measuring.
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    // The padding holds the 15-pixel text inset that drawTooltip uses on each side, plus the
    // pointer tip. In the example above, a 200x60 layout gives a 234x92 bubble.
    const int tw = (int) (layout.getWidth() + 34.0f);
    const int th = (int) (layout.getHeight() + 32.0f);

    // The bubble opens away from the pointer corner. In the example it lands at x 700 - 246 = 454
    // and y 600 - 98 = 502, so its bottom-right tip sits near the mouse.
    int x = pos.x <= cx ? pos.x + 4 : pos.x - (tw + 12);
    int y = pos.y <= cy ? pos.y + 10 : pos.y - (th + 6);

    // This clamps the bubble into the parent. A bubble wider or taller than the parent starts at
    // the parent's edge and is cut to the parent's size on the next line.
    x = x < parent.getX() ? parent.getX() : juce::jmin (x, parent.getX() + juce::jmax (0, parent.getWidth() - tw));
    y = y < parent.getY() ? parent.getY() : juce::jmin (y, parent.getY() + juce::jmax (0, parent.getHeight() - th));
    return { x, y, juce::jmin (tw, parent.getWidth()), juce::jmin (th, parent.getHeight()) };
}

void VKLookAndFeelWhite::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    juce::Path bubble;
    // Each case traces a rectangle inset by 5 pixels with rounded corners of radius 7. At the
    // pointer corner, the outline leaves the rim 18 pixels from that corner on each side and
    // reaches the window's own corner, which forms the spike.
    switch (tooltipCorner)
    {
        case 0:
            bubble.startNewSubPath (w - 5, 12);
            bubble.quadraticTo (w - 5, 5, w - 12, 5);
            bubble.lineTo (18, 5);
            bubble.lineTo (0, 0);
            bubble.lineTo (5, 18);
            bubble.lineTo (5, h - 12);
            bubble.quadraticTo (5, h - 5, 12, h - 5);
            bubble.lineTo (w - 12, h - 5);
            bubble.quadraticTo (w - 5, h - 5, w - 5, h - 12);
            bubble.closeSubPath();
            break;
        case 1:
            bubble.startNewSubPath (w - 12, h - 5);
            bubble.quadraticTo (w - 5, h - 5, w - 5, h - 12);
            bubble.lineTo (w - 5, 18);
            bubble.lineTo (w, 0);
            bubble.lineTo (w - 18, 5);
            bubble.lineTo (12, 5);
            bubble.quadraticTo (5, 5, 5, 12);
            bubble.lineTo (5, h - 12);
            bubble.quadraticTo (5, h - 5, 12, h - 5);
            bubble.closeSubPath();
            break;
        case 2:
            bubble.startNewSubPath (12, 5);
            bubble.quadraticTo (5, 5, 5, 12);
            bubble.lineTo (5, h - 18);
            bubble.lineTo (0, h);
            bubble.lineTo (18, h - 5);
            bubble.lineTo (w - 12, h - 5);
            bubble.quadraticTo (w - 5, h - 5, w - 5, h - 12);
            bubble.lineTo (w - 5, 12);
            bubble.quadraticTo (w - 5, 5, w - 12, 5);
            bubble.closeSubPath();
            break;
        case 3:
            bubble.startNewSubPath (5, h - 12);
            bubble.quadraticTo (5, h - 5, 12, h - 5);
            bubble.lineTo (w - 18, h - 5);
            bubble.lineTo (w, h);
            bubble.lineTo (w - 5, h - 18);
            bubble.lineTo (w - 5, 12);
            bubble.quadraticTo (w - 5, 5, w - 12, 5);
            bubble.lineTo (12, 5);
            bubble.quadraticTo (5, 5, 5, 12);
            bubble.closeSubPath();
            break;
        default:
            break; // no outline, nothing filled
    }

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillPath (bubble);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));

    // The text is laid out again with the real text colour and drawn into a 15-pixel inset. This
    // is the same layout that getTooltipBounds measured, so it fits the bubble.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> (15.0f, 15.0f, (float) juce::jmax (0, width - 30), (float) juce::jmax (0, height - 30)));
}

juce::Button* VKLookAndFeelWhite::createDocumentWindowButton (int buttonType)
{
    // One plate image serves as the hover image of both the close and the maximise button.
    const auto plate = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_463,
                                                        BinaryDataCommon::temp_binary_data_463Size);
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        auto* close = new FXClickButton (nullptr, BinaryDataCommon::temp_binary_data_503,
                                         BinaryDataCommon::temp_binary_data_503Size, true);
        close->hoverImage = plate;
        return close;
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // The maximise button gets two images, which it presumably uses for its two states.
        auto* maximise = new VKDualStateButton (
            nullptr,
            juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_515, BinaryDataCommon::temp_binary_data_515Size),
            juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_516, BinaryDataCommon::temp_binary_data_516Size));
        maximise->hoverImage = plate;
        return maximise;
    }
    // Every other button type, such as minimise, falls back to the V2 default button.
    return juce::LookAndFeel_V2::createDocumentWindowButton (buttonType);
}

void VKLookAndFeelWhite::positionDocumentWindowButtons (juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                                        bool onLeft)
{
    const auto name = window.getName();
    // Windows with these names get fixed 26-pixel buttons, 22 pixels from the top and 37 pixels
    // apart, and the title-bar arguments are ignored. For example, in a 600-pixel-wide window,
    // close is at x 559, maximise at 522 and minimise at 485.
    if (name == "Edit" || name == "presetWindow" || name == "CPC")
    {
        const int w = window.getWidth();
        if (closeButton != nullptr) closeButton->setBounds (w - 41, 22, 26, 26);
        if (maximiseButton != nullptr) maximiseButton->setBounds (w - 78, 22, 26, 26);
        if (minimiseButton != nullptr) minimiseButton->setBounds (w - 115, 22, 26, 26);
        return;
    }

    // Other windows get buttons as tall as the title bar less any positive y offset, and 1.2 times
    // as wide. For example, a 30-pixel bar gives 36x30 buttons.
    const int bh = titleBarH - juce::jmax (0, titleBarY);
    const int bw = (int) ((float) bh * 1.2f);
    int x = onLeft ? titleBarX : titleBarX + titleBarW - bw;
    // Close sits at the outer end. On the right the order goes inwards as close, maximise,
    // minimise; on the left it is close, minimise, maximise. A null button leaves no gap.
    const int step = onLeft ? bw : -bw;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, bw, bh);
        x += step;
    }
    auto* second = onLeft ? minimiseButton : maximiseButton;
    auto* third = onLeft ? maximiseButton : minimiseButton;
    if (second != nullptr)
    {
        second->setBounds (x, titleBarY, bw, bh);
        x += step;
    }
    if (third != nullptr)
        third->setBounds (x, titleBarY, bw, bh);
}

void VKLookAndFeelWhite::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool, bool isMouseOver,
                                                          bool isMouseDragging)
{
    // While hovered or dragged, the same grey is drawn at lower alpha.
    g.fillAll (juce::Colour (isMouseOver || isMouseDragging ? 0xbff6f6f6 : 0xfff6f6f6));
}

void VKLookAndFeelWhite::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent&)
{
    g.setColour (juce::Colour (0xffeeeeee));
    // Only the area being repainted is filled.
    g.fillRect (g.getClipBounds());
}

void VKLookAndFeelWhite::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                const juce::String& columnName, int, int width, int height, bool,
                                                bool, int columnFlags)
{
    g.setColour (juce::Colour (0xffd8d8d8));
    // The divider is a 1-pixel line at the column's right edge, 23 pixels tall from y 1, whatever
    // the column height.
    g.drawRect (juce::Rectangle<int> (width - 1, 1, 1, 23), 1);

    int textW = juce::jmax (0, width - 8);
    const int textH = juce::jmax (0, height);

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        // The sort arrow takes a square of half the height, at most the text width, from the right
        // end of the text area. Example: width 120 and height 24 give textW 112 and m 12, an arrow
        // box at x 106 that is 8 wide and 20 tall, and 100 pixels left for the text.
        const int m = juce::jmin (height / 2, textW);
        const juce::Rectangle<float> box ((float) (textW - m + 6), 2.0f, (float) juce::jmax (0, m - 4),
                                          (float) (textH > 4 ? height - 4 : 0));
        textW -= m;
        juce::Path arrow;
        // The triangle points up for forward sorting (negative y) and down for backward sorting,
        // and is scaled to fit the box with its proportions kept.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (box, true));
    }

    g.setColour (juce::Colour (0xff000000));
    // Index 0 uses the English small-title font; every other index uses the Chinese one.
    g.setFont ((VKLocalisedStrings::langType_ == 0 ? smallTitleENFontInfo_ : smallTitleCNFontInfo_).getFont());
    // The column name goes through GrwText::translate. A header named "centerLeft", in any letter
    // case, left-aligns it, and text that is too long ends in an ellipsis.
    g.drawText (GrwText::translate (columnName), juce::Rectangle<int> (4, 0, textW, textH),
                header.getName().equalsIgnoreCase ("centerLeft") ? juce::Justification::centredLeft
                                                                 : juce::Justification::centred,
                true);
}

juce::Font VKLookAndFeelWhite::getTextSliderFont()
{
    return textSliderFontInfo_.getFont();
}

// These two getters replace the V1 skin's number font and colour of the text slider.
juce::Colour VKLookAndFeelWhite::getTextSliderColour()
{
    return juce::Colour (0xff006088);
}
