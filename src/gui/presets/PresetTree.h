#pragma once

#include "params/VKPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VKDualStateButton;
class PresetTreeComponentBase;
class PresetTreeItem;

// One folder row of a preset library's tree.
class PresetTreeItemBase : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
    int getItemWidth() const override { return -1; }

    juce::String name;
    juce::String path;
    bool hasSubFolders = false;
};

// The component that draws a row: open button, folder icon and the folder's name.
class TreeItemComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit TreeItemComponent (PresetTreeItem& item);
    ~TreeItemComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    PresetTreeItem* item;
    juce::Image icon;
    std::unique_ptr<VKDualStateButton> openButton;
};

class PresetTreeItem : public PresetTreeItemBase
{
public:
    PresetTreeItem (PresetTreeComponentBase& owner, const FileTreeNode& node);

    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override { return 26; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription() override { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

    // Row background by hover and selection.
    static juce::Colour backgroundFor (bool mouseOver, bool selected);

    PresetTreeComponentBase& owner;
    juce::Component::SafePointer<TreeItemComponent> itemComponent;
    FileTreeNode node;
};

class PresetTreeComponentBase : public juce::TreeView
{
public:
    virtual void itemOpennessChanged (PresetTreeItemBase*) = 0;
    virtual void itemClicked (PresetTreeItemBase*) = 0;
    virtual VKPresetManager& getManager() = 0;
};

// The folder tree of one preset kind's library. Rows are built lazily when a folder opens; the
// chosen folder (`selectedPath`) is announced with a change message.
class PresetTreeComponent : public PresetTreeComponentBase, public juce::ChangeBroadcaster
{
public:
    explicit PresetTreeComponent (VKPresetManager& manager);
    ~PresetTreeComponent() override;

    void update (bool keepSelection);
    void selectFolder (const juce::String& path);
    static PresetTreeItem* findTreeItem (PresetTreeItem* from, const juce::String& relativePath);

    void itemOpennessChanged (PresetTreeItemBase*) override;
    void itemClicked (PresetTreeItemBase*) override;
    VKPresetManager& getManager() override { return *manager; }

    PresetTreeItem* getRootRow() const { return dynamic_cast<PresetTreeItem*> (getRootItem()); }
    // The row of `path` among the rows that exist, or null.
    PresetTreeItem* rowForPath (const juce::String& path) const;

    // Files dropped from outside are copied into the folder under the pointer.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray& files, int x, int y) override { fileDragMove (files, x, y); }
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override { dragHighlight.reset(); }
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails& d) override { itemDragMove (d); }
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override { dragHighlight.reset(); }
    void itemDropped (const SourceDetails&) override;

    struct TargetGroupHighlight : juce::Component
    {
        void paint (juce::Graphics&) override;
        juce::TreeViewItem* item = nullptr;
    };

    std::unique_ptr<TargetGroupHighlight> dragHighlight;
    juce::String selectedPath;
    VKPresetManager* manager;

private:
    void handleDrag (const juce::StringArray& files, const SourceDetails&);
    void handleDrop (const juce::StringArray& files, const SourceDetails&);
    void showDragHighlight (juce::TreeViewItem* target);
    juce::TreeViewItem* targetAt (juce::Point<int> position) const;
    void setRoot (const FileTreeNode& node);
    // Where the browser opens while no preset was chosen yet: the shipped presets' folder, or the
    // library's root when it has none.
    juce::String folderWithoutCurrentPreset() const;

    std::unique_ptr<PresetTreeItem> rootRow;
};

// Copies dropped preset files into `folder`: only files the kind wants; a file of the same name
// already there is replaced only when the user agrees; the sources stay where they are.
void copyDroppedPresets (VKPresetManager& manager, const juce::StringArray& files, const juce::String& folder);
