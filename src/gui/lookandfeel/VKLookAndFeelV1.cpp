/*
 * Builds the main skin of the pages: light grey menus and tooltips, thin scrollbar thumbs and
 * outlined labels, with text in the shared widget font. Popup items take two routes that have to
 * agree: drawPopupMenuItem paints an item and getIdealPopupMenuItemSize sizes it. Both show mode
 * items as translated text in the Chinese face, and both split every other item into a name and a
 * right-hand column of keys through splitMenuText. The tick image, loaded once in the constructor,
 * is a two-frame strip chosen by the ticked state.
 */
#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataCommon.h>

const VKSharedFontInfo VKLookAndFeelV1::widgetFontInfo_ { GrwLookRegistry::widgetFont };
const VKSharedFontInfo VKLookAndFeelV1::tabFontInfo_ { GrwLookRegistry::tabFont };

namespace
{
// Matching ignores case, so "KBMODE" counts. A matching item shows its translation instead of the
// key and is never split into name and keys.
const char* const modeKeys[] = { "kbMode", "instMode", "soloMode", "strMode", "glissMode",
                                 "lmSlide", "lmSample", "lmHp", "lmOff" };

juce::Font modeItemFont()
{
    // The mode items take the Chinese text face in every language.
    return VKLookAndFeelWhite::textCNFontInfo_.getFont();
}
} // namespace

// The tick picture comes from embedded data through the image cache. The menu code reads it as two
// equal frames stacked vertically, plain above and ticked below.
VKLookAndFeelV1::VKLookAndFeelV1()
    : tickImage (juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_462,
                                                  BinaryDataCommon::temp_binary_data_462Size))
{
    // Editor outlines are fully transparent here, focused or not, and the editor background is
    // clear, so editors show the page's own colours behind white text.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
        { juce::TooltipWindow::outlineColourId, 0xffffffff },
        { juce::TooltipWindow::textColourId, 0xff000000 },
        { juce::PopupMenu::backgroundColourId, 0xffeeeeee },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffaae2f7 },
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::ComboBox::textColourId, 0xffdcdcdc },
        { juce::ComboBox::outlineColourId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xffd2d2d2 },
        { juce::Label::textColourId, 0xffdcdcdc },
        { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0xff006088 },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::outlineColourId, 0x00ffffff },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxTextColourId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffdcdcdc },
        { juce::ScrollBar::thumbColourId, 0xff3c3c3c },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

VKLookAndFeelV1::~VKLookAndFeelV1() = default;

VKLookAndFeelV1& VKLookAndFeelV1::getDefault()
{
    return GrwLookRegistry::get().mainSkin();
}

bool VKLookAndFeelV1::isModeItem (const juce::String& text)
{
    for (const auto* key : modeKeys)
        if (text.equalsIgnoreCase (key))
            return true;
    return false;
}

void VKLookAndFeelV1::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int, int, int, int, bool vertical,
                                     int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    auto thumb = bar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
    {
        // A fifth of the way to white.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * 0.8); };
        // The alpha stays as it was. The thumb colour 0x3c (60) in each channel becomes 255 - 195
        // x 0.8 = 99.
        thumb = juce::Colour (lift (thumb.getRed()), lift (thumb.getGreen()), lift (thumb.getBlue()), thumb.getAlpha());
    }
    g.setColour (thumb);
    // Only the thumb is drawn, with no track: a bar 5 pixels across at offset 5, rounded by 4. The
    // bar's given bounds are ignored.
    if (vertical)
        g.fillRoundedRectangle (5.0f, (float) thumbStart, 5.0f, (float) thumbSize, 4.0f);
    else
        g.fillRoundedRectangle ((float) thumbStart, 5.0f, (float) thumbSize, 5.0f, 4.0f);
}

void VKLookAndFeelV1::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    // The border is a fixed light grey rather than a colour id.
    g.setColour (juce::Colour (0xffc8c8c8));
    g.drawRect (0, 0, width, height, 1);
}

namespace
{
// The shortcut column of a menu item: one step smaller than the item's name, 10 px at least.
juce::Font menuKeysFont (const juce::Font& font)
{
    // A 15-pixel name gives 14-pixel keys, and 10.5 gives 10.
    return font.withHeight (juce::jmax (10.0f, font.getHeight() - 1.0f));
}
} // namespace

// Groups are peeled from the right end. Each last "(...)" may hold only words from keyWords,
// matched with exact case, or single letters and digits, split on spaces and "+". Any other word,
// an empty group, or no text left before the groups returns the whole text with no keys. "Volume
// (dB)" and "(Ctrl)" stay whole, while "Undo (Ctrl + Z)" gives the name "Undo" and the keys "Ctrl
// + Z".
VKLookAndFeelV1::MenuText VKLookAndFeelV1::splitMenuText (const juce::String& text)
{
    // "Undo (Ctrl + Z)", "Move (2)(Shift)": the bracketed groups at the end are the item's keys
    // when they read like keys (key names, single characters and "+").
    static const juce::StringArray keyWords { "Ctrl", "Cmd", "Alt", "Shift", "Delete", "Backspace", "Option" };
    juce::StringArray groups;
    auto rest = text.trimEnd();
    while (rest.endsWithChar (')') && rest.containsChar ('('))
    {
        const auto group = rest.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1).trim();
        for (const auto& word : juce::StringArray::fromTokens (group, " +", {}))
            if (word.isNotEmpty() && ! (keyWords.contains (word) || (word.length() == 1 && juce::CharacterFunctions::isLetterOrDigit (word[0]))))
                return { text, {} };
        if (group.isEmpty())
            return { text, {} };
        groups.insert (0, group);
        rest = rest.upToLastOccurrenceOf ("(", false, false).trimEnd();
    }
    if (groups.isEmpty() || rest.isEmpty())
        return { text, {} };
    // "Move (2)(Shift)": the key, or the modifiers held while the pointer works.
    auto keys = groups[0];
    // The first group is the key and later groups are joined as held modifiers, so "Move
    // (2)(Shift)" yields "2 or hold Shift".
    for (int i = 1; i < groups.size(); ++i)
        keys << " or hold " << groups[i];
    return { rest, keys };
}

void VKLookAndFeelV1::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                         const juce::Colour*)
{
    if (isSeparator)
    {
        // A thin rule across the gap, inset from the edges.
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.18f));
        // The rule is 1 pixel high at the vertical centre, 8 pixels in from each side, at 18% of
        // the text colour.
        g.fillRect (area.getX() + 8, area.getCentreY(), juce::jmax (0, area.getWidth() - 16), 1);
        return;
    }

    const juce::Rectangle<int> r (area.getX() + 1, area.getY() + 1, juce::jmax (0, area.getWidth() - 2),
                                  juce::jmax (0, area.getHeight() - 2));
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }

    const auto textColour = findColour (juce::PopupMenu::textColourId);
    g.setColour (textColour);
    // A disabled item draws at 30% opacity; the keys column below sets its own colour with the
    // same reduction.
    if (! isActive)
        g.setOpacity (0.3f);

    const bool mode = isModeItem (text);
    auto font = mode ? modeItemFont() : getPopupMenuFont();
    // The font never exceeds the row height divided by 1.3, so a 24-pixel row caps it near 18.5.
    const float maxHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    g.setFont (font);

    // The left column for the icon or tick is five quarters of the inner height, but never wider
    // than the row: a 24-pixel row (inner height 22) gives 27.
    const int leftBorder = juce::jmin (r.getHeight() * 5 / 4, r.getWidth());
    int textW = r.getWidth() - leftBorder;

    if (icon != nullptr)
    {
        // A two-frame strip (upper frame plain, lower frame chosen) shows the frame of the item's
        // state; a single picture stands as it is. Either way the frame is centred on the line.
        const auto bounds = icon->getDrawableBounds();
        // A picture at least twice as tall as wide, less a pixel, counts as a strip. A 16 by 32
        // picture does and has 16-pixel frames; drawing it 16 pixels higher when ticked brings the
        // lower frame into the clipped line.
        const bool strip = bounds.getHeight() >= 2.0f * bounds.getWidth() - 1.0f;
        const int frameH = (int) bounds.getHeight() / (strip ? 2 : 1);
        const int top = area.getY() + (area.getHeight() - frameH) / 2;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getX(), top, area.getWidth(), frameH);
        icon->drawAt (g, (float) (area.getX() + 1), (float) (top - (strip && isTicked ? frameH : 0)), isActive ? 1.0f : 0.3f);
    }
    else if (tickImage.isValid())
    {
        // Without an icon, every item shows the tick picture: its upper frame when unticked and
        // its lower frame when ticked, centred by a quarter of the strip's full height.
        const int frameH = tickImage.getHeight() / 2;
        g.drawImage (tickImage, area.getX() + 2, r.getY() + r.getHeight() / 2 - tickImage.getHeight() / 4,
                     tickImage.getWidth(), frameH, 0, isTicked ? frameH : 0, tickImage.getWidth(), frameH);
    }

    if (hasSubMenu)
    {
        // The submenu arrow takes up to 31 pixels off the right of the text width, and the chevron
        // image sits 10 pixels above the row's middle.
        const int arrowW = juce::jmin (textW, 31);
        const auto chevron = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_535,
                                                              BinaryDataCommon::temp_binary_data_535Size);
        g.drawImageAt (chevron, r.getRight() - arrowW, area.getY() + r.getHeight() / 2 - 10);
        textW -= arrowW;
    }

    const auto parts = mode ? MenuText { GrwText::translate (text), {} } : splitMenuText (text);
    auto textArea = juce::Rectangle<int> (r.getX() + leftBorder, r.getY(), textW, r.getHeight());
    if (parts.keys.isNotEmpty())
    {
        // The keys stand right-aligned in their own column, dimmer than the item's name, taking
        // what the name leaves of the row.
        const auto keyFont = menuKeysFont (font);
        // Keys get the room the name leaves, at least half the text width and at most their own
        // width plus 10. A text width of 200, a name of 80 (nameW 92) and keys of 50 give
        // min(max(100, 108), 60) = 60, minus an 8-pixel right margin.
        const int nameW = (int) std::ceil (font.getStringWidthFloat (parts.name)) + 12;
        const int keysW = juce::jmin (juce::jmax (textArea.getWidth() / 2, textArea.getWidth() - nameW),
                                      (int) std::ceil (keyFont.getStringWidthFloat (parts.keys)) + 10);
        auto keysArea = textArea.removeFromRight (keysW).withTrimmedRight (8);
        // The saved state restores the name's font and colour once the keys are drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.setFont (keyFont);
        g.setColour (textColour.withMultipliedAlpha (isActive ? 0.55f : 0.3f * 0.55f));
        g.drawFittedText (parts.keys, keysArea, juce::Justification::centredRight, 1);
    }
    g.drawFittedText (parts.name, textArea, juce::Justification::centredLeft, 1);
}

juce::Font VKLookAndFeelV1::getPopupMenuFont()
{
    // The menu, combo box, label and text slider fonts all come from the one shared widget
    // descriptor.
    return widgetFontInfo_.getFont();
}

void VKLookAndFeelV1::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
{
    // The sizes follow the drawing: every row is 24 high, separators are 150 wide, and text gets
    // 44 pixels beyond its measured width. A keys column adds its own width plus 28, so a name of
    // 80 with keys of 50 gives 202.
    idealHeight = 24;
    if (isSeparator)
    {
        idealWidth = 150;
        return;
    }
    const bool mode = isModeItem (text);
    const auto font = mode ? modeItemFont() : getPopupMenuFont();
    if (mode)
    {
        idealWidth = (int) std::ceil (font.getStringWidthFloat (GrwText::translate (text))) + 44;
        return;
    }
    const auto parts = splitMenuText (text);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (parts.name)) + 44;
    if (parts.keys.isNotEmpty())
        idealWidth += (int) std::ceil (menuKeysFont (font).getStringWidthFloat (parts.keys)) + 28;
}

juce::Font VKLookAndFeelV1::getComboBoxFont (juce::ComboBox&)
{
    return widgetFontInfo_.getFont();
}

void VKLookAndFeelV1::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The self-drawing box gets a zero-size label, so the label shows nothing. Other boxes 60
    // pixels or wider leave 20 pixels on the right for the arrow; narrower ones give the label
    // their full width.
    if (dynamic_cast<VKSelfDrawingComboBox*> (&box) != nullptr)
        label.setBounds (0, 0, 0, 0);
    else
        label.setBounds (0, 0, box.getWidth() >= 60 ? box.getWidth() - 20 : box.getWidth(), box.getHeight());

    auto font = getComboBoxFont (box);
    // Two boxes, picked by component name, get 14-pixel text instead of the widget font's height.
    if (box.getName() == "seqQuantizeBox" || box.getName() == "seqTimeSignatureBox")
        font.setHeight (14.0f);
    label.setFont (font);
    label.setJustificationType (box.getJustificationType());
}

void VKLookAndFeelV1::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool enabled = label.isEnabled();
    // While the label is being edited, only the outline rectangle is drawn, and its colour is set
    // only when the label is enabled. Otherwise the text and the outline both draw at half alpha
    // when the label is disabled.
    if (label.isBeingEdited())
    {
        if (enabled)
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const float alpha = enabled ? 1.0f : 0.5f;
        const auto font = label.getFont();
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // As many lines are allowed as whole font heights fit, at least one: a 30-pixel area with
        // a 13-pixel font allows 2.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    g.drawRect (label.getLocalBounds());
}

juce::Font VKLookAndFeelV1::getLabelFont (juce::Label&)
{
    return widgetFontInfo_.getFont();
}

juce::Slider::SliderLayout VKLookAndFeelV1::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // Only linear vertical sliders get a track area, which is the whole component. Every other
    // style returns both rectangles empty, and no style gets a text box area here.
    if (slider.getSliderStyle() == juce::Slider::LinearVertical)
        layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

juce::Font VKLookAndFeelV1::getTextSliderFont()
{
    return widgetFontInfo_.getFont();
}

juce::Colour VKLookAndFeelV1::getTextSliderColour()
{
    // Text sliders use a fixed light grey rather than a colour id.
    return juce::Colour (0xffdcdcdc);
}
