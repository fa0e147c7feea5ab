/*
 * Shows the popup menu on click and stores the chosen item id. Also draws the V1 variant's frame
 * and caption, and turns a drag of the export button into an external drag of a newly generated
 * file. The menu's show call returns only once a choice is made or the menu is dismissed, so
 * selectedId changes after that.
 */
#include "gui/widgets/VKPopUpButtons.h"

#include "performance/VKFileExporter.h"

#include <BinaryDataCommon.h>

void VKPopUpClickButton::clicked()
{
    // The host may close the editor while the menu runs its loop: the result is only stored
    // when this button still exists (the framework calls no listener of a deleted button).
    juce::Component::SafePointer<VKPopUpClickButton> alive (this);
    int result;
    // Without a menu set, one is built on each click from itemNames, or from numbers when no names
    // are given. Item i gets id i + 1, so with three items picking the second stores 2, and
    // dismissing the menu stores 0.
    if (menu != nullptr)
    {
        result = menu->show();
    }
    else
    {
        juce::PopupMenu built;
        built.setLookAndFeel (&getLookAndFeel());
        for (int i = 0; i < itemCount; ++i)
            built.addItem (i + 1, itemNames != nullptr ? itemNames[i] : juce::String (i + 1), true, false);
        result = built.show (0, 0, 0, 15);
    }
    if (alive != nullptr)
        selectedId = result;
}

//==============================================================================
VKPopUpClickButtonV1::VKPopUpClickButtonV1 (juce::Button::Listener* listener, const char* imageData, int imageSize,
                                            const juce::String* names, int count)
    : VKPopUpClickButton (listener, imageData, imageSize, {})
{
    itemNames = names;
    itemCount = count;
    hoverImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_37,
                                                  BinaryDataCommon::temp_binary_data_37Size);
}

void VKPopUpClickButtonV1::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    if (highlighted && hoverImage.isValid())
        g.drawImageAt (hoverImage, 0, 0);
    const int w = getWidth(), h = getHeight();
    const int sy = down && image.isValid() ? image.getHeight() / 2 : 0;
    // Source and destination are the same size, so the strip is cropped rather than scaled, and
    // the pressed frame is its lower half.
    g.drawImage (image, 0, 0, w, h, 0, sy, w, h);

    g.setFont (font);
    g.setColour (textColour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    // The text area is the button's size moved by textX and textY, so a non-zero offset shifts the
    // centred caption.
    g.drawText (getButtonText(), juce::Rectangle<int> (textX, textY, w, h), juce::Justification::centred, false);
}

//==============================================================================
VKExportClickButton::VKExportClickButton (VKFileExporter* fileExporter, const char* imageData, int imageSize,
                                          juce::String text)
    : VKClickButton (nullptr, imageData, imageSize, std::move (text)), exporter (fileExporter)
{
    startDrag = [this] (const juce::StringArray& files) {
        performExternalDragDropOfFiles (files, false, nullptr, nullptr);
    };
}

void VKExportClickButton::mouseDrag (const juce::MouseEvent&)
{
    // One export per press, however many drag events follow.
    if (isDragging)
        return;
    // Set before the exporter check, so a press that exports nothing still ignores its remaining
    // drag events.
    isDragging = true;
    if (exporter == nullptr)
        return;
    const auto path = exporter->generateFile();
    // An empty path means no file was produced, and no drag starts.
    if (path.isNotEmpty() && startDrag != nullptr)
        startDrag (juce::StringArray (path));
}

void VKExportClickButton::mouseUp (const juce::MouseEvent& e)
{
    isDragging = false;
    // No click: the release only lets the button look released again.
    setState (isMouseOver() && ! e.mods.isAnyMouseButtonDown() ? juce::Button::buttonOver : juce::Button::buttonNormal);
}
