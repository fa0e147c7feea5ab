/*
 * Shows a preset library's folders as a tree and lets files be dropped into them. Rows are built
 * from the manager's FileTreeNode tree and only when a folder opens: opening asks the manager for
 * the node's current children, and closing drops them. Each row draws itself through a
 * TreeItemComponent. A click stores the row's path in selectedPath and sends a change message.
 * File and item drags are routed through handleDrag and handleDrop to the row under the pointer,
 * which copies the files into its folder through copyDroppedPresets.
 */
#include "gui/presets/PresetTree.h"

#include "base/GrwLog.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/widgets/VKImageControl.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/FactoryPresets.h"

#include <BinaryDataCommon.h>

namespace PresetTreeArt
{
juce::Image image (const char* data, int size)
{
    return VKImageControl::loadImage (data, size);
}
} // namespace PresetTreeArt

//==============================================================================
PresetTreeItem::PresetTreeItem (PresetTreeComponentBase& o, const FileTreeNode& n) : owner (o), node (n)
{
    name = n.name;
    path = n.path;
    // Fixed at construction; it decides whether the row's component shows its open button.
    hasSubFolders = ! n.children.empty();
    setDrawsInLeftMargin (true);
}

void PresetTreeItem::itemOpennessChanged (bool isNowOpen)
{
    // The owner rebuilds or clears this row's children first. itemComponent is a SafePointer, so
    // it is null when the tree has not created the component yet or has deleted it.
    owner.itemOpennessChanged (this);
    if (itemComponent != nullptr)
        itemComponent->openButton->setToggleState (isNowOpen, juce::dontSendNotification);
}

std::unique_ptr<juce::Component> PresetTreeItem::createItemComponent()
{
    auto c = std::make_unique<TreeItemComponent> (*this);
    // The tree owns the returned component; only a watching pointer is kept here, which paintItem
    // and itemOpennessChanged check.
    itemComponent = c.get();
    return c;
}

// Hover plus selection gives the darkest blue. Selection alone gives the same colour the tree sets
// for selectedItemBackgroundColourId, so both paths paint selection alike.
juce::Colour PresetTreeItem::backgroundFor (bool mouseOver, bool selected)
{
    if (mouseOver && selected)
        return juce::Colour (0xff66d0f4);
    if (mouseOver)
        return juce::Colour (0xffd0f0fa);
    if (selected)
        return juce::Colour (0xffa2e2f6);
    return juce::Colours::white;
}

void PresetTreeItem::paintItem (juce::Graphics& g, int, int)
{
    if (itemComponent == nullptr)
        return;
    // isMouseOver(false) counts only the row component itself, not its open button child.
    g.fillAll (backgroundFor (itemComponent->isMouseOver (false), isSelected()));
}

void PresetTreeItem::itemClicked (const juce::MouseEvent&)
{
    owner.itemClicked (this);
}

void PresetTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    // Toggling openness goes through itemOpennessChanged, which builds or clears the child rows.
    setOpen (! isOpen());
}

bool PresetTreeItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    auto& manager = owner.getManager();
    // True as soon as one existing file passes the manager's isWantedFile. Folders and missing
    // paths are ignored, and an empty list gives false.
    for (const auto& f : files)
    {
        const juce::File file (f);
        if (file.existsAsFile() && manager.isWantedFile (file))
            return true;
    }
    return false;
}

void PresetTreeItem::filesDropped (const juce::StringArray& files, int)
{
    // The target folder is this row's own node path, not the tree's selected folder.
    copyDroppedPresets (owner.getManager(), files, node.path);
}

namespace PresetTreeHelpers
{
// A description that is not an array gives an empty list, and entries that are not strings are
// skipped.
juce::StringArray pathsOf (const juce::var& description)
{
    juce::StringArray paths;
    if (auto* list = description.getArray())
        for (const auto& v : *list)
            if (v.isString())
                paths.add (v.toString());
    return paths;
}
} // namespace PresetTreeHelpers

bool PresetTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    // Drags started in this tree are always accepted. Rows describe themselves with an empty var,
    // so such a drop reaches itemDropped with no paths and does nothing.
    if (details.sourceComponent.get() == &owner)
        return true;
    return isInterestedInFileDrag (PresetTreeHelpers::pathsOf (details.description));
}

void PresetTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    // Nothing in the product drags rows; a list of preset files dragged from elsewhere is copied
    // like a drop from the desktop. Folders are never moved.
    const auto paths = PresetTreeHelpers::pathsOf (details.description);
    // Only the first path is checked to be an existing file before the whole list is handed on.
    if (! paths.isEmpty() && juce::File (paths[0]).existsAsFile())
        copyDroppedPresets (owner.getManager(), paths, node.path);
}

//==============================================================================
TreeItemComponent::TreeItemComponent (PresetTreeItem& i) : item (&i)
{
    using namespace BinaryDataCommon;
    // The two images are the closed and open states; the toggle state starts from the item's
    // openness.
    openButton = std::make_unique<VKDualStateButton> (this, PresetTreeArt::image (temp_binary_data_468, temp_binary_data_468Size),
                                                      PresetTreeArt::image (temp_binary_data_469, temp_binary_data_469Size));
    openButton->setToggleState (i.isOpen(), juce::dontSendNotification);
    icon = PresetTreeArt::image (temp_binary_data_471, temp_binary_data_471Size);
    addAndMakeVisible (*openButton);
    // Hidden for folders without subfolders; mouseDown then treats that area as part of the row.
    openButton->setVisible (i.hasSubFolders);
}

TreeItemComponent::~TreeItemComponent() = default;

void TreeItemComponent::resized()
{
    openButton->setTopLeftPosition (0, 0);
}

void TreeItemComponent::paint (juce::Graphics& g)
{
    const int bw = openButton->getWidth();
    g.drawImageAt (icon, bw, 0);
    const auto font = VKLookAndFeelWhite::textENFontInfo_.getFont();
    g.setFont (font);
    g.setColour (VKLookAndFeelWhite::textColour_);
    const int x = bw + icon.getWidth();
    // The text is drawn only as wide as the name, clipped to what is left of the row and never
    // negative. For example, with a width of 200, a button width of 20 and an icon width of 16, x
    // is 36 and at most 164 pixels are drawn.
    const int w = (int) std::ceil (font.getStringWidthFloat (item->name));
    g.drawText (item->name, x, 0, juce::jmin (w, juce::jmax (0, getWidth() - x)), getHeight(),
                juce::Justification::centred, true);
}

namespace PresetTreeHelpers
{
void logPointer (const char* what, TreeItemComponent& c)
{
    // Logs the row's top-left corner in the tree's coordinates.
    const auto pos = c.item->getItemPosition (true).getTopLeft();
    GrwLog::info (what + juce::String (pos.x) + "," + juce::String (pos.y));
}
} // namespace PresetTreeHelpers

void TreeItemComponent::mouseEnter (const juce::MouseEvent&)
{
    PresetTreeHelpers::logPointer ("mouse enter:", *this);
    // Repainting makes paintItem recompute the hover background.
    item->repaintItem();
}

void TreeItemComponent::mouseExit (const juce::MouseEvent&)
{
    PresetTreeHelpers::logPointer ("mouse exit:", *this);
    item->repaintItem();
}

void TreeItemComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on a visible open button are left to the button.
    if (e.x < openButton->getWidth() && openButton->isVisible())
        return;
    // The row selects itself the way the tree would and tells its owner.
    item->setSelected (true, true);
    item->itemClicked (e);
}

void TreeItemComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    item->itemDoubleClicked (e);
    repaint();
}

void TreeItemComponent::buttonClicked (juce::Button*)
{
    item->setOpen (! item->isOpen());
    repaint();
}

//==============================================================================
PresetTreeComponent::PresetTreeComponent (VKPresetManager& m) : manager (&m)
{
    // The tree's own open/close buttons are turned off because each row draws its own button. The
    // root row is shown and starts selected without a notification.
    setDefaultOpenness (false);
    getViewport()->setScrollBarsShown (true, true);
    getViewport()->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    setMultiSelectEnabled (false);
    setRootItemVisible (true);
    setIndentSize (9);
    setOpenCloseButtonsVisible (false);
    setColour (juce::TreeView::backgroundColourId, juce::Colours::white);
    setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xffa2e2f6));
    setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colour (0xff00b0ec));
    selectedPath = m.root.path;
    setRoot (m.root);
    rootRow->setSelected (true, false, juce::dontSendNotification);
}

PresetTreeComponent::~PresetTreeComponent()
{
    // The root is detached from the TreeView before rootRow deletes it, so the view never holds a
    // deleted item.
    dragHighlight.reset();
    setRootItem (nullptr);
    rootRow.reset();
}

void PresetTreeComponent::setRoot (const FileTreeNode& node)
{
    // Detaching before the unique_ptr replaces the old root keeps the view from touching a freed
    // item. setOpen(true) then builds the first level through itemOpennessChanged.
    setRootItem (nullptr);
    rootRow = std::make_unique<PresetTreeItem> (*this, node);
    setRootItem (rootRow.get());
    rootRow->setOpen (true);
}

void PresetTreeComponent::itemOpennessChanged (PresetTreeItemBase* item)
{
    if (item == nullptr)
        return;
    if (item->isOpen())
    {
        // Children are rebuilt from the manager on every opening, so a reopened folder shows the
        // current tree. A path the manager no longer finds leaves the folder empty.
        item->clearSubItems();
        if (auto* node = manager->findTreeNode (item->path).second)
            for (const auto& child : node->children)
                item->addSubItem (new PresetTreeItem (*this, child));
        return;
    }

    // If the selected row lies inside the closing folder, the selection quietly moves to that
    // folder, since the selected row is about to be deleted with the children.
    if (auto* selected = dynamic_cast<PresetTreeItem*> (getSelectedItem (0)))
        if (isDirectoryInDirectory (selected->path, item->path) && item->canBeSelected() && ! item->isSelected())
            item->setSelected (true, false, juce::dontSendNotification);
    item->clearSubItems();
}

void PresetTreeComponent::itemClicked (PresetTreeItemBase* item)
{
    // Listeners read selectedPath when the change message arrives.
    selectedPath = item->path;
    sendChangeMessage();
}

PresetTreeItem* PresetTreeComponent::findTreeItem (PresetTreeItem* from, const juce::String& relativePath)
{
    if (from == nullptr)
        return nullptr;
    // When there is no slash, or the slash comes first, the whole string is matched as one child
    // name. "Factory/Bass" splits into "Factory" and "Bass". Names match without case, and only
    // rows that exist, meaning open folders, are searched.
    const int i = relativePath.indexOfChar ('/');
    if (i < 1)
    {
        for (int k = 0; k < from->getNumSubItems(); ++k)
            if (auto* child = dynamic_cast<PresetTreeItem*> (from->getSubItem (k)))
                if (child->name.equalsIgnoreCase (relativePath))
                    return child;
        return nullptr;
    }
    const auto head = relativePath.substring (0, i);
    const auto rest = relativePath.substring (i + 1);
    for (int k = 0; k < from->getNumSubItems(); ++k)
        if (auto* child = dynamic_cast<PresetTreeItem*> (from->getSubItem (k)))
            if (child->name.equalsIgnoreCase (head))
                if (auto* found = findTreeItem (child, rest))
                    return found;
    return nullptr;
}

PresetTreeItem* PresetTreeComponent::rowForPath (const juce::String& path) const
{
    auto* root = getRootRow();
    if (root == nullptr)
        return nullptr;
    if (path.equalsIgnoreCase (root->path))
        return root;
    const auto& rootPath = manager->root.path;
    // The path must reach past the root path and its separator. With root "/lib", "/lib/A" has
    // length 6, which is more than 5, so "A" is looked up.
    if (path.length() <= rootPath.length() + 1 || ! isDirectoryInDirectory (path, rootPath))
        return nullptr;
    return findTreeItem (root, path.substring (rootPath.length() + 1));
}

void PresetTreeComponent::selectFolder (const juce::String& path)
{
    selectedPath = path;
    // selectedPath is updated even when the row is already selected, but no change message is sent
    // then.
    if (auto* selected = dynamic_cast<PresetTreeItem*> (getSelectedItem (0)))
        if (selected->path.equalsIgnoreCase (selectedPath))
            return;
    auto* target = rowForPath (path);
    if (target == nullptr)
        return;
    // Nothing is selected and no message is sent when the row does not exist, for example inside a
    // closed folder.
    target->setSelected (true, true);
    sendChangeMessage();
}

void PresetTreeComponent::update (bool keepSelection)
{
    const auto current = manager->getCurrentPresetInfo().path;
    // "/lib/Factory/x" gives "/lib/Factory"; an empty current path gives an empty folder.
    const auto currentFolder = current.isEmpty() ? juce::String() : current.upToLastOccurrenceOf ("/", false, false);
    if (keepSelection)
    {
        if (auto* selected = dynamic_cast<PresetTreeItem*> (getSelectedItem (0)))
            selectedPath = selected->path;
        else
            selectedPath = currentFolder;
    }
    else
    {
        selectedPath = currentFolder.isNotEmpty() ? currentFolder : folderWithoutCurrentPreset();
    }
    // The highlight can point at a row that setRoot is about to delete.
    dragHighlight.reset();
    setRoot (manager->root);
    selectFolder (selectedPath);
}

juce::String PresetTreeComponent::folderWithoutCurrentPreset() const
{
    // The shipped presets' folder is looked up by its fixed name directly under the root.
    const auto* factory = manager->findTreeNode (manager->root.path + "/" + GrwFactoryPresets::folderName).second;
    return factory != nullptr ? factory->path : manager->root.path;
}

//==============================================================================
juce::TreeViewItem* PresetTreeComponent::targetAt (juce::Point<int> position) const
{
    // Below the last row the root is the target, so drops into empty space go to the library's
    // root.
    if (auto* item = getItemAt (position.y))
        return item;
    return getRootItem();
}

void PresetTreeComponent::fileDragMove (const juce::StringArray& files, int x, int y)
{
    // File drags are wrapped as SourceDetails with an empty description and this tree as the
    // source. A non-empty file list is what tells handleDrag the two cases apart.
    handleDrag (files, SourceDetails (juce::var(), this, { x, y }));
}

void PresetTreeComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    handleDrop (files, SourceDetails (juce::var(), this, { x, y }));
}

void PresetTreeComponent::itemDragMove (const SourceDetails& d)
{
    handleDrag ({}, d);
}

void PresetTreeComponent::itemDropped (const SourceDetails& d)
{
    handleDrop ({}, d);
}

void PresetTreeComponent::handleDrag (const juce::StringArray& files, const SourceDetails& details)
{
    const auto pos = details.localPosition;
    auto* viewport = getViewport();
    // Scrolls when the pointer is within 20 pixels of the viewport's edge, with a speed of at most
    // 10. The position is converted into viewport coordinates first.
    const bool scrolled = viewport->autoScroll (pos.x - viewport->getX(), pos.y - viewport->getY(), 20, 10);
    auto* target = targetAt (pos);
    if (target == nullptr)
    {
        dragHighlight.reset();
        return;
    }
    // The same target needs no new check unless scrolling moved the row, which would leave the
    // highlight out of place.
    if (! scrolled && dragHighlight != nullptr && dragHighlight->item == target)
        return;
    const bool interested = files.isEmpty() ? target->isInterestedInDragSource (details) : target->isInterestedInFileDrag (files);
    if (interested)
        showDragHighlight (target);
    else
        dragHighlight.reset();
}

void PresetTreeComponent::handleDrop (const juce::StringArray& files, const SourceDetails& details)
{
    dragHighlight.reset();
    auto* target = targetAt (details.localPosition);
    if (target == nullptr)
        return;
    if (files.isEmpty())
    {
        if (target->isInterestedInDragSource (details))
            target->itemDropped (details, 0);
    }
    else if (target->isInterestedInFileDrag (files))
    {
        target->filesDropped (files, 0);
    }
}

void PresetTreeComponent::showDragHighlight (juce::TreeViewItem* target)
{
    // Repeated drag callbacks every 100 ms keep autoscroll going while the pointer rests near an
    // edge.
    beginDragAutoRepeat (100);
    if (dragHighlight == nullptr)
    {
        dragHighlight = std::make_unique<TargetGroupHighlight>();
        dragHighlight->setAlwaysOnTop (true);
        // The highlight lets mouse and drag events pass through to the rows underneath.
        dragHighlight->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*dragHighlight);
    }
    dragHighlight->item = target;
    const auto r = target->getItemPosition (true);
    // The highlight covers only the row's own line, not its open children.
    dragHighlight->setBounds (r.withHeight (juce::jmax (0, target->getItemHeight())));
}

void PresetTreeComponent::TargetGroupHighlight::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::TreeView::dragAndDropIndicatorColourId, true));
    // The rectangle is inset by 1 pixel so that the 2-pixel stroke stays inside the component.
    g.drawRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 3.0f, 2.0f);
}

//==============================================================================
void copyDroppedPresets (VKPresetManager& manager, const juce::StringArray& files, const juce::String& folder)
{
    // The callback runs for each file that already exists in the folder and returns true to
    // replace it. Answer 1 is the replace choice of the prompt.
    manager.copyFiles (files, folder, [] (const juce::File& existing) {
        return PresetPrompts::ask ("Warning", GrwText::translate ("ExistingFileWarning") + "\n" + existing.getFileName(),
                                   VKAlertWindow::replaceAnswer) == 1;
    });
}
