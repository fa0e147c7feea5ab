#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataCommon.h>

const VKSharedFontInfo VKLookAndFeelV1::widgetFontInfo_ { GrwLookRegistry::widgetFont };
const VKSharedFontInfo VKLookAndFeelV1::tabFontInfo_ { GrwLookRegistry::tabFont };

namespace
{
const char* const modeKeys[] = { "kbMode", "instMode", "soloMode", "strMode", "glissMode",
                                 "lmSlide", "lmSample", "lmHp", "lmOff" };

juce::Font modeItemFont()
{
    // The mode items take the Chinese text face in every language.
    return VKLookAndFeelWhite::textCNFontInfo_.getFont();
}
} // namespace

VKLookAndFeelV1::VKLookAndFeelV1()
    : tickImage (juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_462,
                                                  BinaryDataCommon::temp_binary_data_462Size))
{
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
        thumb = juce::Colour (lift (thumb.getRed()), lift (thumb.getGreen()), lift (thumb.getBlue()), thumb.getAlpha());
    }
    g.setColour (thumb);
    if (vertical)
        g.fillRoundedRectangle (5.0f, (float) thumbStart, 5.0f, (float) thumbSize, 4.0f);
    else
        g.fillRoundedRectangle ((float) thumbStart, 5.0f, (float) thumbSize, 5.0f, 4.0f);
}

void VKLookAndFeelV1::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0xffc8c8c8));
    g.drawRect (0, 0, width, height, 1);
}

void VKLookAndFeelV1::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                         const juce::Colour*)
{
    if (isSeparator)
        return; // an empty gap

    const juce::Rectangle<int> r (area.getX() + 1, area.getY() + 1, juce::jmax (0, area.getWidth() - 2),
                                  juce::jmax (0, area.getHeight() - 2));
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }

    g.setColour (findColour (juce::PopupMenu::textColourId));
    if (! isActive)
        g.setOpacity (0.3f);

    const bool mode = isModeItem (text);
    auto font = mode ? modeItemFont() : getPopupMenuFont();
    const float maxHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    g.setFont (font);

    const int leftBorder = juce::jmin (r.getHeight() * 5 / 4, r.getWidth());
    int textW = r.getWidth() - leftBorder;

    if (icon != nullptr)
    {
        // A two-frame icon strip shows its lower frame for a ticked item: the item clips it.
        const int iconH = (int) icon->getDrawableBounds().getHeight();
        icon->drawAt (g, (float) (area.getX() + 1), (float) (area.getY() - 1 - (isTicked ? iconH / 2 : 0)),
                      isActive ? 1.0f : 0.3f);
    }
    else if (tickImage.isValid())
    {
        const int frameH = tickImage.getHeight() / 2;
        g.drawImage (tickImage, area.getX() + 2, r.getY() + r.getHeight() / 2 - tickImage.getHeight() / 4,
                     tickImage.getWidth(), frameH, 0, isTicked ? frameH : 0, tickImage.getWidth(), frameH);
    }

    if (hasSubMenu)
    {
        const int arrowW = juce::jmin (textW, 31);
        const auto chevron = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_535,
                                                              BinaryDataCommon::temp_binary_data_535Size);
        g.drawImageAt (chevron, r.getRight() - arrowW, area.getY() + r.getHeight() / 2 - 10);
        textW -= arrowW;
    }

    g.drawFittedText (mode ? GrwText::translate (text) : text,
                      juce::Rectangle<int> (r.getX() + leftBorder, r.getY(), textW, r.getHeight()),
                      juce::Justification::centredLeft, 1);
}

juce::Font VKLookAndFeelV1::getPopupMenuFont()
{
    return widgetFontInfo_.getFont();
}

void VKLookAndFeelV1::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
{
    idealHeight = 24;
    if (isSeparator)
    {
        idealWidth = 150;
        return;
    }
    const bool mode = isModeItem (text);
    const auto font = mode ? modeItemFont() : getPopupMenuFont();
    idealWidth = (int) std::ceil (font.getStringWidthFloat (mode ? GrwText::translate (text) : text)) + 44;
}

juce::Font VKLookAndFeelV1::getComboBoxFont (juce::ComboBox&)
{
    return widgetFontInfo_.getFont();
}

void VKLookAndFeelV1::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (dynamic_cast<VKSelfDrawingComboBox*> (&box) != nullptr)
        label.setBounds (0, 0, 0, 0);
    else
        label.setBounds (0, 0, box.getWidth() >= 60 ? box.getWidth() - 20 : box.getWidth(), box.getHeight());

    auto font = getComboBoxFont (box);
    if (box.getName() == "seqQuantizeBox" || box.getName() == "seqTimeSignatureBox")
        font.setHeight (14.0f);
    label.setFont (font);
    label.setJustificationType (box.getJustificationType());
}

void VKLookAndFeelV1::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool enabled = label.isEnabled();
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
    return juce::Colour (0xffdcdcdc);
}
