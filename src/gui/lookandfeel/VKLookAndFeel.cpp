/*
 * Builds the dark base skin. The constructor fills a table of framework colour ids, and the
 * drawing overrides read those colours back through findColour on the component or on the skin, so
 * a colour set on one component wins over the table. Most shapes are fixed in code: scrollbar
 * slots and thumbs as rounded paths, flat buttons and combo boxes, and fixed-size fonts. The title
 * bar's close button is an image button, while the other window buttons come from the V2 skin.
 */
#include "gui/lookandfeel/VKLookAndFeel.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/widgets/VKImageStripButtons.h"

#include <BinaryDataCommon.h>

VKLookAndFeel::VKLookAndFeel()
{
    // Each pair is an id and an ARGB value, and the loop applies them in order, so a repeated id
    // would keep its last value. Alphas of 0x0c or 0x00 leave the editor, combo box and list box
    // backgrounds almost or fully see-through.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::PopupMenu::backgroundColourId, 0xffd2d2d2 },
        { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffffffff },
        { juce::TooltipWindow::backgroundColourId, 0xff006092 },
        { juce::TooltipWindow::outlineColourId, 0xff00b0ec },
        { juce::TooltipWindow::textColourId, 0xffe8e8e8 },
        { juce::ScrollBar::thumbColourId, 0xff006092 },
        { juce::ScrollBar::trackColourId, 0xff1c1616 },
        { juce::ScrollBar::backgroundColourId, 0xff1c1616 },
        { juce::Label::textColourId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffe8e8e8 },
        { juce::TextButton::textColourOffId, 0xffe8e8e8 },
        { juce::TextButton::buttonColourId, 0xff3c3737 },
        { juce::TextButton::buttonOnColourId, 0xff3c3737 },
        { juce::TextEditor::backgroundColourId, 0x0cffffff },
        { juce::TextEditor::highlightColourId, 0xff316ac5 },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::outlineColourId, 0xff00b0ec },
        { juce::ComboBox::outlineColourId, 0x7fd7aa5f },
        { juce::ComboBox::buttonColourId, 0x0cffffff },
        { juce::ComboBox::backgroundColourId, 0x0cffffff },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::arrowColourId, 0x7fd7aa5f },
        { juce::ListBox::outlineColourId, 0xff494545 },
        { juce::ListBox::backgroundColourId, 0x00000000 },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

VKLookAndFeel::~VKLookAndFeel() = default;

VKLookAndFeel& VKLookAndFeel::getDefault()
{
    // Hands out the registry's base skin, so every caller shares that one object.
    return GrwLookRegistry::get().baseSkin();
}

void VKLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int direction,
                                         bool vertical, bool over, bool down)
{
    // Goes straight to the V2 drawing, so the arrow buttons keep the classic look even though the
    // class derives from V3.
    juce::LookAndFeel_V2::drawScrollbarButton (g, bar, width, height, direction, vertical, over, down);
}

void VKLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                   bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    // A 12-pixel vertical bar (this skin's default width) gets no slot inset and a 1-pixel thumb
    // inset. Only bars whose narrow side exceeds 15 pixels inset the slot by a pixel, which pushes
    // the thumb to 2.
    const int slotIndent = juce::jmin (width, height) > 15 ? 1 : 0;
    const int thumbIndent = slotIndent + 1;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Path slot;
    const float slotW = fw - 2.0f * (float) slotIndent, slotH = fh - 2.0f * (float) slotIndent;
    // The corner radius is half the narrow side, so both slot ends are half-circles: a slot 12
    // wide gets radius 6.
    slot.addRoundedRectangle (fx + (float) slotIndent, fy + (float) slotIndent, slotW, slotH,
                              (vertical ? slotW : slotH) * 0.5f);

    juce::Path thumb;
    // A zero-size thumb leaves the path empty, so the later fills and stroke of the thumb draw
    // nothing.
    if (thumbSize > 0)
    {
        // The thumb runs along the bar from thumbStart, shrunk by thumbIndent on every side. For a
        // vertical bar of width 12 with thumbStart 30 and thumbSize 50, it sits at x+1, y 31 and
        // measures 10 by 48, rounded by 5.
        const auto r = vertical ? juce::Rectangle<float> (fx + (float) thumbIndent, (float) (thumbStart + thumbIndent),
                                                          fw - 2.0f * (float) thumbIndent, (float) (thumbSize - 2 * thumbIndent))
                                : juce::Rectangle<float> ((float) (thumbStart + thumbIndent), fy + (float) thumbIndent,
                                                          (float) (thumbSize - 2 * thumbIndent), fh - 2.0f * (float) thumbIndent);
        thumb.addRoundedRectangle (r, juce::jmin (r.getWidth(), r.getHeight()) * 0.5f);
    }

    const auto thumbColour = bar.findColour (juce::ScrollBar::thumbColourId);
    juce::Colour track1, track2;
    // A track colour set on the bar or on this skin paints the slot flat, with both gradient ends
    // equal. The constructor sets one, so the thumb-derived shades below apply only when it is
    // absent.
    if (bar.isColourSpecified (juce::ScrollBar::trackColourId) || isColourSpecified (juce::ScrollBar::trackColourId))
        track1 = track2 = bar.findColour (juce::ScrollBar::trackColourId);
    else
    {
        // Without a track colour, the slot is the thumb colour darkened: 0x44 black on one side,
        // fading to 0x19 black at 70% of the way across.
        track1 = thumbColour.overlaidWith (juce::Colour (0x44000000));
        track2 = thumbColour.overlaidWith (juce::Colour (0x19000000));
    }

    if (vertical)
        g.setGradientFill (juce::ColourGradient (track1, fx, 0.0f, track2, fx + fw * 0.7f, 0.0f, false));
    else
        g.setGradientFill (juce::ColourGradient (track1, 0.0f, fy, track2, 0.0f, fy + fh * 0.7f, false));
    g.fillPath (slot);

    // A second pass over the same slot adds a shade that starts 60% of the way across and reaches
    // 0x19 black at the far edge.
    if (vertical)
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, fx + fw * 0.6f, 0.0f,
                                                 juce::Colour (0x19000000), fx + fw, 0.0f, false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, fy + fh * 0.6f,
                                                 juce::Colour (0x19000000), 0.0f, fy + fh, false));
    g.fillPath (slot);

    g.setColour (thumbColour);
    g.fillPath (thumb);
    {
        // The half beyond the centre line once more: a darker far side.
        juce::Graphics::ScopedSaveState state (g);
        if (vertical)
            g.reduceClipRegion (x + width / 2, y, width, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height);
        g.fillPath (thumb);
    }
    // A 0.4-pixel outline in 0x4c black finishes the thumb.
    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

void VKLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                          bool over, bool down)
{
    auto colour = background;
    // Pressed wins over hover. A pressed button shows a colour 20% of the way to its contrast; a
    // hovered one shows the same colour with alpha set to 0xbf, about three quarters.
    if (down)
        colour = background.contrasting (0.2f);
    else if (over)
        colour = background.withAlpha ((juce::uint8) 0xbf);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 1.0f);
}

juce::Font VKLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // There are only two sizes: buttons up to 16 pixels tall get 12-point Verdana and taller ones
    // get 15-point, so a height of 16 gives 12 and 17 gives 15.
    return juce::Font ("Verdana", buttonHeight <= 16 ? 12.0f : 15.0f, juce::Font::plain);
}

void VKLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets no outline and no bevel.
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);
    // Only an editable editor with focus, its own or a child's, shows the focused outline; a
    // read-only one keeps the normal outline even when focused.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
        g.setOpacity (1.0f);
        // The focused bevel uses the shadow colour at three quarters of its alpha (0x40 becomes
        // 0x30), while the unfocused bevel uses it unchanged.
        const auto bevel = shadow.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (shadow.getAlpha() * 0.75f)));
        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, bevel, bevel);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
        g.setOpacity (1.0f);
        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

void VKLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // The border colour is fixed rather than read from an id. It equals the menu background set in
    // the constructor, so on this skin it shows only once that background is changed.
    g.setColour (juce::Colour (0xffd2d2d2));
    g.drawRect (0, 0, width, height, 1);
}

// Every item, separators included, gets 15 pixels, whatever its text or the standard height passed
// in.
void VKLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int&, int& idealHeight)
{
    idealHeight = 15; // the width stays as the framework passed it in
}

void VKLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                  int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Two triangles share the button's middle, each 40% of the button wide. The upper one points
    // up from 45% to 25% of the height and the lower one points down from 55% to 75%, so a 20 by
    // 20 button at the origin has apexes at (10,5) and (10,15).
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);
    const auto arrow = box.findColour (juce::ComboBox::arrowColourId);
    // A disabled box draws its arrows at 30% of their alpha, while the fill and outline stay
    // unchanged.
    g.setColour (arrow.withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

juce::Label* VKLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The V2 base builds the label; the skin then replaces its font and the colours of the editor
    // that opens for typing a value. The slider's tooltip is copied once, when the label is
    // created.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
    label->setFont (juce::Font ("Helvetica", 8.5f, juce::Font::plain));
    label->setTooltip (slider.getTooltip());
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xcfffffff));
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff316ac5));
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffeb9b0f));
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff00b0ec));
    return label;
}

void VKLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    // The text is 13 points, centred and wrapped by word. Balanced lines of at most 400 pixels
    // keep the rows of a long tooltip similar in length, and the layout fills the whole window
    // area.
    s.append (text, juce::Font (13.0f), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

void VKLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                bool drawTitleTextOnLeft)
{
    g.setColour (window.getBackgroundColour());
    g.fillRect (g.getClipBounds());

    // The title font is 65% of the bar height, 15.6 for a 24-pixel bar.
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), (float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    int textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    // An icon without pixels (height 0) would divide by zero: it is drawn as no icon at all.
    const bool hasIcon = icon != nullptr && icon->getHeight() > 0;
    const int iconH = hasIcon ? (int) font.getHeight() : 0;
    // The icon keeps the image's aspect at the font's whole-pixel height, plus 4 pixels of gap. A
    // 32 by 32 icon in a 24-pixel bar gives iconH 15 and iconW 19.
    const int iconW = hasIcon ? icon->getWidth() * iconH / icon->getHeight() + 4 : 0;

    // Icon and title together are clamped to the title space. Left placement starts at the space's
    // left edge; centred placement is pulled left whenever it would end past the space's right
    // edge.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (hasIcon)
    {
        // An inactive window's icon is drawn at 60% opacity.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
    }

    // An explicit text colour on the window or on this skin wins. Otherwise the text contrasts
    // with the window background, more strongly for the active window.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (window.getBackgroundColour().contrasting (window.isActiveWindow() ? 0.7f : 0.4f));

    // The title keeps its fixed place; only the icon follows textX.
    g.drawText (window.getName(), 0, 0, 300, h, juce::Justification::centredLeft, true);
}

juce::Button* VKLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Only the close button is replaced, by an image button built from embedded data; minimise and
    // maximise still come from the V2 skin.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new VKClickButton (nullptr, BinaryDataCommon::temp_binary_data_503, BinaryDataCommon::temp_binary_data_503Size, {});
    return juce::LookAndFeel_V2::createDocumentWindowButton (buttonType);
}

void VKLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                                   int titleBarH, juce::Button* minimiseButton,
                                                   juce::Button* maximiseButton, juce::Button* closeButton, bool)
{
    // Always on the right, whatever the window asks for.
    const int buttonW = titleBarH - titleBarH / 8;
    // Buttons are seven eighths of the bar height and right-aligned behind a quarter-button
    // margin. A 24-pixel bar gives buttonW 21 and puts the close button's left edge 26 pixels from
    // the bar's right end.
    int x = titleBarX + titleBarW - buttonW - buttonW / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, buttonW, titleBarH);
        // The close button keeps a quarter-button gap to its neighbour, and maximise and minimise
        // then sit edge to edge: in a 24-pixel bar their left edges are 52 and 73 pixels from the
        // right end. Without a close button, maximise takes its place.
        x -= buttonW + buttonW / 4;
    }
    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x -= buttonW;
    }
    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
}

void VKLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent&)
{
    // Table headers take the scrollbar background colour (0xff1c1616 unless changed), so headers
    // and scrollbars match.
    g.fillAll (findColour (juce::ScrollBar::backgroundColourId));
}
