#pragma once

#include "gui/widgets/VKImageStripButtons.h"

#include <functional>

class VKFileExporter;

// A click button whose click shows a menu (the owner's, or one built from item names or plain
// numbers) and keeps the chosen item id for the owner's buttonClicked: 0 when dismissed.
class VKPopUpClickButton : public VKClickButton
{
public:
    using VKClickButton::VKClickButton;

    void clicked() override;

    const juce::String* itemNames = nullptr;
    int itemCount = 0;
    int selectedId = -1;
    juce::PopupMenu* menu = nullptr;
};

class VKPopUpClickButtonV1 : public VKPopUpClickButton
{
public:
    VKPopUpClickButtonV1 (juce::Button::Listener* listener, const char* imageData, int imageSize,
                          const juce::String* itemNames, int itemCount);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A drag-to-host button: the first drag of a press asks the exporter for a file and hands it to
// the system's drag and drop. It never clicks.
class VKExportClickButton : public VKClickButton, public juce::DragAndDropContainer
{
public:
    VKExportClickButton (VKFileExporter* exporter, const char* imageData, int imageSize, juce::String text);

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    VKFileExporter* exporter = nullptr;
    bool isDragging = false;

    // Starts the drag of the written file; the system's external file drag unless replaced.
    std::function<void (const juce::StringArray& files)> startDrag;
};
