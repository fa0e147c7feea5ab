/*
 * The preset browser card: a folder tree on the left, a sortable table of presets on the right, a
 * path button and a refresh button above, and filter boxes with a search field below. Data comes
 * from the VKPresetManager. doFiltering takes the whole presetList while a search is typed, or
 * else the selected folder's presets. filterList keeps entries that pass the kind's passesFilters,
 * and showRows sorts them, reloads the table and reselects the current preset. Each shown subclass
 * calls buildKindParts in its constructor to create the table, tree edge and column maps. Manager
 * action messages and tree or star broadcasts keep the rows in step with the files.
 */
#include "gui/presets/PresetContent.h"

#include "base/GrwLog.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"
#include "base/XmlFiles.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/presets/PresetSaveDialog.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKStars.h"
#include "performance/VKMusicTables.h"

#include <BinaryDataAMP.h>
#include <BinaryDataCommon.h>

#include <algorithm>
#include <cmath>

#define GRW_PRESET_ART(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace PresetContentText
{
// For "/a/b/c.x" this returns "/a/b". A path without a slash gives an empty string, which matches
// no folder name.
juce::String folderOf (const juce::String& path)
{
    const int slash = path.lastIndexOfChar ('/');
    return slash < 0 ? juce::String() : path.substring (0, slash);
}
} // namespace PresetContentText

//==============================================================================
PresetContent::PresetContent (juce::Component* owner, KORParameterList* list, PresetType type, VKPresetManager& m)
    : WhiteComponent (owner != nullptr ? owner : this, true), manager (m), tree (m), parameterList (list), presetType (type)
{
    // The listener registered here is removed in the destructor, before the card goes away.
    manager.addActionListener (this);

    // The chord kind uses a different path-button image and, in layout, a 400-pixel width instead
    // of 660.
    if (type == presetChord)
        pathButton = std::make_unique<FXClickTextButton> (this, GRW_PRESET_ART (500));
    else
        pathButton = std::make_unique<FXClickTextButton> (this, GRW_PRESET_ART (501));
    addAndMakeVisible (*pathButton);
    pathButton->translatesText = false;
    pathButton->setButtonText (manager.root.path);
    pathButton->hasCustomTextColour = true;
    pathButton->customTextColour = juce::Colour (0xff3c3c3c);
    pathButton->setName ("url");

    searchButton = std::make_unique<FXClickButton> (this, GRW_PRESET_ART (528), true);
    searchButton->hoverImage = VKImageControl::loadImage (GRW_PRESET_ART (463));
    addAndMakeVisible (*searchButton);

    refreshButton = std::make_unique<FXClickButton> (this, GRW_PRESET_ART (466), true);
    refreshButton->hoverImage = VKImageControl::loadImage (GRW_PRESET_ART (463));
    addAndMakeVisible (*refreshButton);

    searchLabel = std::make_unique<FXLabelWhite> (this, GRW_PRESET_ART (499));
    searchLabel->setEditable (true, false, false);
    addAndMakeVisible (*searchLabel);

    categoryBox = std::make_unique<VKSimpleComboBox> (this, GRW_PRESET_ART (498));
    addAndMakeVisible (*categoryBox);
    // Id 1 is always "All" and the categories follow from id 2. The filters skip on id 1 and
    // otherwise compare the box's text.
    categoryBox->addItem ("All", 1);
    for (int i = 0; i < numCategories; ++i)
        categoryBox->addItem (CATEGORIES[i], i + 2);
    // The default is set without notification, so construction does not start a filtering pass
    // before the table exists.
    categoryBox->setSelectedId (1, juce::dontSendNotification);
    categoryBox->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

PresetContent::~PresetContent()
{
    manager.removeActionListener (this);
    categoryBox->setLookAndFeel (nullptr);
    // The table is destroyed while this card, its model, is still whole.
    table.reset();
}

// Column ids are 1-based in the given order. columnFields[id - 1] maps each id to its Field
// through the untranslated title, and columnProportions keeps each share for shareColumns.
void PresetContent::buildKindParts (std::unique_ptr<juce::Button> icon, const std::vector<Column>& columns)
{
    iconButton = std::move (icon);
    addAndMakeVisible (*iconButton);

    table = std::make_unique<VKTableListBoxV1> ("Presets", this);
    addAndMakeVisible (*table);
    auto& header = table->getHeader();
    header.setName ("CenterLeft");
    // A maximum width of -1 puts no upper limit on a column.
    for (int i = 0; i < (int) columns.size(); ++i)
        header.addColumn (columns[(size_t) i].title, i + 1, columns[(size_t) i].width, columns[(size_t) i].minWidth, -1,
                          juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                              | juce::TableHeaderComponent::sortable);

    addAndMakeVisible (tree);
    tree.addChangeListener (this);
    treeConstrainer.setMinimumWidth (60);
    // Dragging this edge widens or narrows the tree, but never below 60 pixels.
    treeEdge = std::make_unique<juce::ResizableEdgeComponent> (&tree, &treeConstrainer, juce::ResizableEdgeComponent::rightEdge);
    addAndMakeVisible (*treeEdge);
    title = manager.displayName;
    for (const auto& c : columns)
    {
        columnProportions.push_back (c.share);
        columnFields.push_back (fieldOfColumn (c.title));
    }
}

//==============================================================================
juce::Font PresetContent::textFont()
{
    // Language type 1 selects the CN fonts; any other value selects the EN fonts.
    return VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::textCNFontInfo_.getFont()
                                               : VKLookAndFeelWhite::textENFontInfo_.getFont();
}

juce::Font PresetContent::titleFont()
{
    return VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::titleCNFontInfo_.getFont()
                                               : VKLookAndFeelWhite::titleENFontInfo_.getFont();
}

int PresetContent::captionWidth (const juce::String& key)
{
    return (int) std::ceil (textFont().getStringWidthFloat (GrwText::translate (key)));
}

int PresetContent::limitTreeWidth (int wanted, int width, int minWidth)
{
    // The tree may take at most half of the width inside the 10-pixel margins, but never less than
    // minWidth. At width 820, half is 400, so a wanted 500 becomes 400 and a wanted 30 with a
    // minimum of 100 becomes 100. If half is below the minimum, the minimum wins.
    const int half = (width - 20) / 2;
    if (wanted > half)
        return juce::jmax (half, minWidth);
    if (wanted < minWidth)
        return minWidth;
    return wanted;
}

juce::String PresetContent::timeText (int64_t millis)
{
    // The same text is shown in the table and searched by passesCommonFilters, so typing part of a
    // shown date finds the preset.
    return juce::Time (millis).formatted ("%m/%d/%Y %H:%M");
}

//==============================================================================
void PresetContent::paint (juce::Graphics& g)
{
    WhiteComponent::paint (g);
    const auto tf = titleFont();
    g.setFont (tf);
    g.setColour (VKLookAndFeelWhite::titleColour_);
    // The title starts at x 65, just right of the 27-pixel icon placed at x 22.
    g.drawText (title, 65, 25, (int) std::ceil (tf.getStringWidthFloat (title)), 18, juce::Justification::centred, true);

    g.setFont (textFont());
    g.setColour (VKLookAndFeelWhite::textColour_);
    const int w = captionWidth ("Cat");
    // The caption sits 10 pixels left of its box, sized to the translated text.
    g.drawText (GrwText::translate ("Cat"), categoryBox->getX() - w - 10, categoryBox->getY(), w, 26,
                juce::Justification::centred, true);
}

void PresetContent::placeTreeAndTable()
{
    // The height leaves 61 pixels above for the title band and 61 below for the footer; a
    // 420-pixel card gives 298.
    const int h = getHeight() - 122;
    // Setting the tree's bounds calls childBoundsChanged, which calls back into this method. The
    // guard ends that loop once the tree has a width and the right height.
    if (tree.getWidth() < 1 || tree.getHeight() != h)
        tree.setBounds (11, 61, treeWidth, h);
    if (treeEdge != nullptr)
        treeEdge->setBounds (tree.getX() + treeWidth, tree.getY(), 1, h);
    if (table != nullptr)
        table->setBounds (tree.getX() + treeWidth + 1, tree.getY(), getWidth() - treeWidth - 23, h);
}

void PresetContent::shareColumns()
{
    if (table != nullptr)
        for (int i = 0; i < (int) columnProportions.size(); ++i)
            table->getHeader().setColumnWidth (i + 1, (int) (columnProportions[(size_t) i] * (float) table->getWidth()));
}

void PresetContent::resized()
{
    WhiteComponent::resized();
    placeTreeAndTable();

    const int y = getHeight() - 47;
    const int c = captionWidth ("Cat");
    // A 386-pixel group of box, search button and search field is centred, with the caption to its
    // left. At width 820 with a 30-pixel caption, l = 202 and the box starts at x 252.
    const int l = (getWidth() - c - 386) / 2;
    categoryBox->setBounds (c + l + 20, y, 100, 26);
    searchButton->setBounds (c + l + 140, y, 26, 26);
    searchLabel->setBounds (c + l + 176, y, 200, 26);

    if (iconButton != nullptr)
        iconButton->setBounds (22, 21, 27, 27);
    // Without a table, the path button lines up just right of the tree.
    const int tableX = table != nullptr ? table->getX() : tree.getRight() + 1;
    pathButton->setBounds (tableX, 21, presetType == presetChord ? 400 : 660, 26);
    refreshButton->setBounds (pathButton->getRight() + 10, pathButton->getY(), 26, 26);
    shareColumns();
}

void PresetContent::childBoundsChanged (juce::Component* child)
{
    // Only the tree's own size changes matter, as when the user drags its edge.
    if (child != &tree)
        return;
    const int wanted = tree.getWidth();
    // Resetting the tree to the clamped width calls this method again, which then finds the width
    // already allowed.
    treeWidth = limitTreeWidth (wanted, getWidth(), minTreeWidth);
    if (treeWidth != wanted)
        tree.setBounds (tree.getX(), tree.getY(), treeWidth, tree.getHeight());
    placeTreeAndTable();
    const int tableX = table != nullptr ? table->getX() : tree.getRight() + 1;
    pathButton->setBounds (tableX, 21, presetType == presetChord ? 400 : 660, 26);
    refreshButton->setBounds (pathButton->getRight() + 10, pathButton->getY(), 26, 26);
}

//==============================================================================
void PresetContent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    const auto text = getColumnString (rowNumber, columnId);
    // The rating column has no text and is drawn by its star widget instead.
    if (text.isEmpty())
        return;
    // Cells always use the EN text font, whatever the interface language.
    g.setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.drawText (text, 6, 0, width, height, juce::Justification::centredLeft, false);
}

juce::Component* PresetContent::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    // Only the rating column gets a component. Any leftover component is deleted here, because
    // returning null gives the table nothing to keep.
    if (columnId != getRatingColumnID())
    {
        delete existing;
        return nullptr;
    }
    // An existing star widget is reused. rowTag tells the stars' change broadcast which row to
    // rate.
    auto* stars = dynamic_cast<VKStarsV1*> (existing);
    if (stars == nullptr)
    {
        delete existing;
        stars = new VKStarsV1 (this);
    }
    const auto* row = rowAt (rowNumber);
    const float stored = row != nullptr ? row->rating : 0.0f;
    // A stored rating is truncated and clamped, so 3.7 shows three stars and 7 shows five.
    const int rating = juce::jlimit (0, 5, (int) stored);
    // Stars are repainted only when their value changes, not on every refresh.
    if (stars->rating != rating)
    {
        stars->rating = rating;
        stars->repaint();
    }
    stars->rowTag = rowNumber;
    return stars;
}

void PresetContent::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sortColumnId = newSortColumnId;
    sortForwards = isForwards;
    doSort();
    table->deselectAllRows();
    table->updateContent();
    const auto current = manager.getCurrentPresetInfo();
    // Each name match selects its row while deselecting the others, so with duplicate names the
    // last match stays selected.
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].name.equalsIgnoreCase (current.name))
        {
            table->selectRow (i, false, true);
            lastRow = i;
        }
    table->repaint();
}

void PresetContent::doSort()
{
    // Column id 0 means unsorted, so rows keep the order filtering produced. stable_sort keeps
    // ties in that order.
    if (sortColumnId > 0)
        std::stable_sort (rows.begin(), rows.end(), [this] (const PresetInfo& a, const PresetInfo& b) { return sortPresetFiles (a, b); });
}

void PresetContent::loadPreset (const PresetInfo& info)
{
    manager.loadPreset (info.path);
}

const PresetInfo* PresetContent::rowAt (int rowNumber) const
{
    // Returns null for an out-of-range row, so callers can treat missing rows as empty.
    return rowNumber >= 0 && rowNumber < (int) rows.size() ? &rows[(size_t) rowNumber] : nullptr;
}

PresetContent::Field PresetContent::fieldOfColumn (const juce::String& title)
{
    // The keys are the untranslated column titles passed to buildKindParts.
    static const std::pair<const char*, Field> fields[] = {
        { "Name", Field::name },         { "LMTime", Field::modified }, { "Author", Field::author },
        { "Rat", Field::rating },        { "Cat", Field::category },    { "Type", Field::type },
        { "Dist", Field::dist },         { "Key", Field::key },         { "Quantize", Field::quantize },
        { "Signature", Field::signature }, { "BPM", Field::tempo },
    };
    for (const auto& [key, field] : fields)
        if (title == key)
            return field;
    return Field::none;
}

juce::String PresetContent::getColumnString (int rowNumber, int columnId)
{
    const auto* row = rowAt (rowNumber);
    // Column ids are 1-based, so id 1 reads columnFields[0].
    if (row == nullptr || columnId < 1 || columnId > (int) columnFields.size())
        return {};
    const auto& p = *row;
    switch (columnFields[(size_t) columnId - 1])
    {
        case Field::name: return p.name;
        case Field::modified: return timeText (p.modificationTime);
        case Field::author: return p.author;
        case Field::category: return p.category;
        case Field::type: return p.type;
        case Field::dist: return p.dist;
        case Field::key: return p.key;
        case Field::quantize: return p.quantize;
        case Field::signature: return p.timeSignature;
        case Field::tempo: return juce::String (p.tempo);
        case Field::rating:
        case Field::none: return {};
    }
    return {};
}

bool PresetContent::sortPresetFiles (const PresetInfo& a, const PresetInfo& b) const
{
    // An unknown column compares every pair as false. That is a valid ordering, so stable_sort
    // leaves the rows as they are.
    if (sortColumnId < 1 || sortColumnId > (int) columnFields.size())
        return false;
    const bool forwards = sortForwards;
    // Text compares with case; descending order swaps the comparison rather than negating it, so
    // equal values are never ordered before each other.
    const auto byText = [forwards] (const juce::String& x, const juce::String& y) {
        const int c = x.compare (y);
        return forwards ? c < 0 : c > 0;
    };
    const auto byValue = [forwards] (auto x, auto y) { return forwards ? x < y : y < x; };
    switch (columnFields[(size_t) sortColumnId - 1])
    {
        case Field::name: return byText (a.name, b.name);
        case Field::modified: return byValue (a.modificationTime, b.modificationTime);
        case Field::author: return byText (a.author, b.author);
        case Field::rating: return byValue (a.rating, b.rating);
        case Field::category: return byText (a.category, b.category);
        case Field::type: return byText (a.type, b.type);
        case Field::dist: return byText (a.dist, b.dist);
        case Field::key: return byText (a.key, b.key);
        case Field::quantize: return byText (a.quantize, b.quantize);
        case Field::signature: return byText (a.timeSignature, b.timeSignature);
        case Field::tempo: return byValue (a.tempo, b.tempo);
        case Field::none: return false;
    }
    return false;
}

void PresetContent::onRowDoubleClicked (int row)
{
    // lastRow is recorded before the range check, even for a double-click outside the rows.
    lastRow = row;
    if (row < 0 || row >= (int) rows.size())
        return;
    // A copy is taken, so the later steps do not rely on rows staying unchanged during the load.
    const auto info = rows[(size_t) row];
    loadPreset (info);
    // Chord, pattern and riff presets also mark their file as the one in use.
    if (presetType == presetChord || presetType == presetPattern || presetType == presetRiff)
        manager.usePreset (info.path, true);
    // Inside the browser window the parent is VKPresetLoadingWindow. Its broadcast makes the
    // preset bar refresh its shown name.
    if (auto* parent = dynamic_cast<juce::ChangeBroadcaster*> (getParentComponent()))
        parent->sendChangeMessage();
}

//==============================================================================
void PresetContent::doFiltering()
{
    // A typed search looks through every preset in the library rather than only the selected
    // folder.
    if (searchLabel->getText().isNotEmpty())
        filterList (manager.presetList);
    else
        filterList (manager.getPresets (tree.selectedPath));
}

void PresetContent::filterList (const std::vector<PresetInfo>& presets)
{
    // The riff table reports only the count at the end.
    if (presetType != presetRiff)
        GrwLog::info ("start to filtering preset files");
    // Filtering produces a new list, so the manager's own lists are never changed here.
    std::vector<PresetInfo> kept;
    for (const auto& p : presets)
        if (passesFilters (p))
            kept.push_back (p);
    showRows (std::move (kept));
}

void PresetContent::selectItem()
{
    const auto current = manager.getCurrentPresetInfo();
    // The current preset is selected only when it lives in the shown folder, compared ignoring
    // case.
    if (current.path.isEmpty() || ! PresetContentText::folderOf (current.path).equalsIgnoreCase (tree.selectedPath))
        return;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].name.equalsIgnoreCase (current.name))
        {
            table->selectRow (i, false, true);
            lastRow = i;
        }
}

bool PresetContent::passesCommonFilters (const PresetInfo& p, const juce::StringArray& extraFields) const
{
    // The category filter applies first; "All" (id 1) lets every category through.
    if (categoryBox->getSelectedId() != 1 && ! p.category.equalsIgnoreCase (categoryBox->getText()))
        return false;
    const auto search = searchLabel->getText();
    // An empty search or "*" matches everything. Category must equal the search, while author,
    // name and the extra fields need only contain it, all ignoring case.
    if (search.isEmpty() || search.equalsIgnoreCase ("*"))
        return true;
    if (p.category.equalsIgnoreCase (search) || p.author.containsIgnoreCase (search) || p.name.containsIgnoreCase (search))
        return true;
    for (const auto& f : extraFields)
        if (f.containsIgnoreCase (search))
            return true;
    return timeText (p.modificationTime).containsIgnoreCase (search);
}

int PresetContent::bottomRowX (int width, int w0, int w1, int w2)
{
    // This sets the first box's x so the filter row is centred. At width 1320 with captions of 30,
    // 40 and 35 pixels, (1320 - 30 - 40 - 35 - 646) / 2 = 284, so x = 30 + 284 + 20 = 334.
    return w0 + (width - w0 - w1 - w2 - 646) / 2 + 20;
}

void PresetContent::layoutWithFilters (const std::array<Filter, 3>& filters)
{
    WhiteComponent::resized();
    placeTreeAndTable();

    const int y = getHeight() - 47;
    int x = bottomRowX (getWidth(), captionWidth (filters[0].key), captionWidth (filters[1].key), captionWidth (filters[2].key));
    for (size_t i = 0; i < filters.size(); ++i)
    {
        // Each later box shifts by its own caption width plus 130 pixels from the one before.
        if (i > 0)
            x += captionWidth (filters[i].key) + 130;
        filters[i].box->setBounds (x, y, 100, 26);
    }
    searchButton->setBounds (x + 120, y, 26, 26);
    searchLabel->setBounds (x + 156, y, 200, 26);

    // This relies on buildKindParts having created the icon and the table.
    iconButton->setBounds (22, 21, 27, 27);
    pathButton->setBounds (table->getX(), 21, 660, 26);
    refreshButton->setBounds (pathButton->getRight() + 10, pathButton->getY(), 26, 26);
    shareColumns();
}

void PresetContent::paintWithFilters (juce::Graphics& g, const std::array<Filter, 3>& filters)
{
    WhiteComponent::paint (g);
    const auto tf = titleFont();
    g.setFont (tf);
    g.setColour (VKLookAndFeelWhite::titleColour_);
    g.drawText (title, 65, 25, (int) std::ceil (tf.getStringWidthFloat (title)), 18, juce::Justification::centred, true);

    g.setFont (textFont());
    g.setColour (VKLookAndFeelWhite::textColour_);
    for (const auto& f : filters)
    {
        const int w = captionWidth (f.key);
        g.drawText (GrwText::translate (f.key), f.box->getX() - w - 10, f.box->getY(), w, 26, juce::Justification::centred, true);
    }
}

void PresetContent::showRows (std::vector<PresetInfo> kept)
{
    rows = std::move (kept);
    doSort();
    // The selection is cleared before updateContent, so no old row index stays selected. The
    // current preset is then selected again.
    table->deselectAllRows();
    table->updateContent();
    selectItem();
    table->repaint();
    GrwLog::info ("finishing filtering preset files:" + juce::String ((int) rows.size()));
}

//==============================================================================
void PresetContent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == categoryBox.get())
        doFiltering();
}

void PresetContent::labelTextChanged (juce::Label* label)
{
    if (label == searchLabel.get())
        doFiltering();
}

void PresetContent::buttonClicked (juce::Button* button)
{
    // The search button reapplies the current filters. Refresh rereads the disk first, then
    // filters and rebuilds the tree.
    if (button == searchButton.get())
    {
        doFiltering();
    }
    else if (button == refreshButton.get())
    {
        manager.refreshContent();
        doFiltering();
        tree.update (true);
    }
    else if (button == pathButton.get())
    {
        PresetPrompts::ChooserRequest request;
        request.title = "Select a folder where the presets are stored";
        request.start = juce::File (manager.root.path);
        request.mode = PresetPrompts::ChooserRequest::Mode::pickFolder;
        const auto chosen = PresetPrompts::choose (request);
        // Only a folder may become the library: a cancelled or odd answer changes nothing.
        if (chosen == juce::File() || ! chosen.isDirectory())
            return;
        const auto p = chosen.getFullPathName();
        // The new folder is stored in the settings only when the kind has a key in presetPathMap_.
        // The tree and preset list are rebuilt from it either way.
        const auto key = VKPresetManager::presetPathMap_.find ((int) presetType);
        if (key != VKPresetManager::presetPathMap_.end())
            VKProperty::setKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), juce::String (key->second), p);
        manager.fillTreeNode (manager.root, p, false);
        manager.refreshPresetList();
        pathButton->setButtonText (p);
        tree.update (false);
        // The table is refilled from the selected folder even when a search is typed.
        filterList (manager.getPresets (tree.selectedPath));
    }
}

void PresetContent::setRating (int r, int stars)
{
    // A star change for a row that no longer exists is ignored.
    if (r < 0 || r >= (int) rows.size())
        return;
    auto& row = rows[(size_t) r];
    row.rating = (float) stars;
    GrwLog::info ("row:" + juce::String (r) + ", change rating:" + juce::String (stars));

    const juce::File file (row.path);
    // The rating is written into the file only when the file parses. The in-memory copies below
    // are updated regardless.
    if (auto document = GrwXml::parseComplete (file))
    {
        document->setAttribute ("Rating", stars);
        PresetSaveDialog::writeDocument (*document, row.path);
    }

    // The library's own records follow, so the next filtering shows the new rating.
    for (auto& p : manager.presetList)
        if (p.path == row.path)
            p.rating = (float) stars;
    if (auto* node = manager.findTreeNode (PresetContentText::folderOf (row.path)).second)
        for (auto& p : node->presets)
            if (p.path == row.path)
                p.rating = (float) stars;
}

void PresetContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A tree selection always shows that folder's presets, ignoring any typed search.
    if (source == &tree)
    {
        filterList (manager.getPresets (tree.selectedPath));
        return;
    }
    if (auto* stars = dynamic_cast<VKStarsV1*> (source))
        setRating (stars->rowTag, juce::jlimit (0, 5, stars->rating));
}

void PresetContent::actionListenerCallback (const juce::String& message)
{
    const int colon = message.indexOfChar (':');
    // "2:/p/x.y" gives code 2 and payload "/p/x.y". Text without a colon becomes the code with an
    // empty payload, and non-numeric text reads as code 0.
    const int code = (colon < 0 ? message : message.substring (0, colon)).getIntValue();
    const auto payload = colon < 0 ? juce::String() : message.substring (colon + 1);
    const auto search = searchLabel->getText();
    const auto& shown = tree.selectedPath;

    switch (code)
    {
        // The current preset changed. If it lives in another folder, the tree moves to that
        // folder; otherwise the first row with its name is selected.
        case 0:
        {
            const auto current = manager.getCurrentPresetInfo();
            const auto folder = PresetContentText::folderOf (current.path);
            if (! folder.equalsIgnoreCase (shown))
            {
                tree.selectFolder (folder);
                break;
            }
            for (int i = 0; i < (int) rows.size(); ++i)
                if (rows[(size_t) i].name.equalsIgnoreCase (current.name))
                {
                    table->selectRow (i, false, true);
                    lastRow = i;
                    break;
                }
            break;
        }
        // A preset file was added: the whole library is refiltered while a search is typed,
        // otherwise only the shown folder and only when the file is in it.
        case 1:
            if (search.isNotEmpty())
                filterList (manager.presetList);
            else if (PresetContentText::folderOf (payload).equalsIgnoreCase (shown))
                filterList (manager.getPresets (shown));
            break;
        // A preset file went away. Its row is removed directly, without a new filtering pass, when
        // it could be on show.
        case 2:
            if (search.isNotEmpty() || PresetContentText::folderOf (payload).equalsIgnoreCase (shown))
            {
                const auto it = std::find_if (rows.begin(), rows.end(),
                                              [&] (const PresetInfo& p) { return p.path.equalsIgnoreCase (payload); });
                if (it == rows.end())
                    break;
                rows.erase (it);
                table->deselectAllRows();
                table->updateContent();
                selectItem();
                table->repaint();
            }
            break;
        // Unlike case 1, a change in the shown folder takes priority over a typed search.
        case 3:
            if (PresetContentText::folderOf (payload).equalsIgnoreCase (shown))
                filterList (manager.getPresets (shown));
            else if (search.isNotEmpty())
                filterList (manager.presetList);
            break;
        // The payload here is a folder itself, compared directly with the shown folder, and is
        // handled only without a search.
        case 4:
            if (search.isEmpty() && payload.equalsIgnoreCase (shown))
                filterList (manager.getPresets (shown));
            break;
        // A folder was added. It is inserted at the manager's index under its parent row, but only
        // when that parent row exists and is open.
        case 5:
        {
            const auto found = manager.findTreeNode (payload);
            if (found.second == nullptr)
                break;
            auto* parent = tree.rowForPath (PresetContentText::folderOf (payload));
            if (parent == nullptr || ! parent->isOpen())
                break;
            parent->addSubItem (new PresetTreeItem (tree, *found.second), found.first);
            break;
        }
        // A folder was removed; the root row is never removed. If the selection was the removed
        // folder or inside it, the selection moves to the parent and the broadcast makes
        // changeListenerCallback refill the table.
        case 6:
        {
            auto* root = tree.getRootRow();
            if (root == nullptr || payload.equalsIgnoreCase (root->path))
                break;
            auto* row = tree.rowForPath (payload);
            if (row == nullptr)
                break;
            auto* parent = dynamic_cast<PresetTreeItem*> (row->getParentItem());
            if (parent == nullptr)
                break;
            if (tree.selectedPath == payload || isDirectoryInDirectory (tree.selectedPath, payload))
            {
                tree.selectedPath = parent->path;
                parent->setSelected (true, false, juce::dontSendNotification);
                tree.sendChangeMessage();
            }
            // Passing true deletes the removed tree item as well as detaching it.
            parent->removeSubItem (row->getIndexInParent(), true);
            break;
        }
        default: break;
    }
}

//==============================================================================
FXPresetContent::FXPresetContent (juce::Component* owner, KORParameterList* list, PresetType type, VKPresetManager& m)
    : PresetContent (owner, list, type, m)
{
    // Each column gives its title key, starting width, minimum width and share of the table width.
    buildKindParts (kindIcon (type), { { "Name", 130, 130, 0.25f },
                                        { "LMTime", 120, 120, 0.2f },
                                        { "Author", 120, 40, 0.18f },
                                        { "Rat", 85, 85, 0.15f },
                                        { "Cat", 100, 40, 0.13f } });
    setSize (820, 420);
}

std::unique_ptr<FXImageButton> FXPresetContent::kindIcon (PresetType type)
{
    // The amp kind takes its icon from the amp resources; every other effect kind shares one
    // common icon.
    return type == presetAmp ? std::make_unique<FXImageButton> (nullptr, BinaryDataAMP::temp_binary_data_110, BinaryDataAMP::temp_binary_data_110Size)
                             : std::make_unique<FXImageButton> (nullptr, GRW_PRESET_ART (473));
}

bool FXPresetContent::passesFilters (const PresetInfo& p) const
{
    // Effect presets have no type or dist filters, only the shared category and search filters.
    return passesCommonFilters (p, {});
}

//==============================================================================
GlobalPresetContent::GlobalPresetContent (juce::Component* owner, KORParameterList* list, VKPresetManager& m)
    : PresetContent (owner, list, presetGlobal, m)
{
    buildKindParts (std::make_unique<FXImageButton> (nullptr, GRW_PRESET_ART (475)),
                    { { "Name", 130, 130, 0.18f },
                      { "LMTime", 120, 120, 0.15f },
                      { "Type", 80, 80, 0.15f },
                      { "Dist", 100, 85, 0.11f },
                      { "Cat", 100, 40, 0.1f },
                      { "Author", 120, 40, 0.1f },
                      { "Rat", 85, 85, 0.1f } });

    // Extra filter boxes use the category box's id scheme, with "All" at 1 and the items from 2,
    // so passesFilters can test id 1.
    const auto makeBox = [this] (const juce::StringArray& items) {
        auto box = std::make_unique<VKSimpleComboBox> (this, GRW_PRESET_ART (498));
        box->addItem ("All", 1);
        for (int i = 0; i < items.size(); ++i)
            box->addItem (items[i], i + 2);
        box->setSelectedId (1, juce::dontSendNotification);
        box->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
        addAndMakeVisible (*box);
        return box;
    };
    typeBox = makeBox (GlobalPresetSaveDialog::typeStrings_);
    distBox = makeBox (GlobalPresetSaveDialog::distStrings_);
    setSize (1320, 420);
    // The global browser fills its table at construction. The effect browsers wait until the
    // preset bar's name button filters them.
    filterList (manager.getPresets (tree.selectedPath));
}

GlobalPresetContent::~GlobalPresetContent()
{
    // Look-and-feels are detached before the boxes are destroyed, and the boxes go before the base
    // destructor runs.
    distBox->setLookAndFeel (nullptr);
    typeBox->setLookAndFeel (nullptr);
    distBox.reset();
    typeBox.reset();
}

void GlobalPresetContent::resized()
{
    // The filters run left to right as category, type, dist, and paint uses the same order to
    // place their captions.
    layoutWithFilters ({ { { categoryBox.get(), "Cat" }, { typeBox.get(), "Type" }, { distBox.get(), "Dist" } } });
}

void GlobalPresetContent::paint (juce::Graphics& g)
{
    paintWithFilters (g, { { { categoryBox.get(), "Cat" }, { typeBox.get(), "Type" }, { distBox.get(), "Dist" } } });
}

void GlobalPresetContent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == categoryBox.get() || box == typeBox.get() || box == distBox.get())
        doFiltering();
}

bool GlobalPresetContent::passesFilters (const PresetInfo& p) const
{
    // The type and dist boxes must each match exactly, ignoring case, unless set to "All". Their
    // values are then also searched as extra fields.
    if (typeBox->getSelectedId() != 1 && ! p.type.equalsIgnoreCase (typeBox->getText()))
        return false;
    if (distBox->getSelectedId() != 1 && ! p.dist.equalsIgnoreCase (distBox->getText()))
        return false;
    return passesCommonFilters (p, { p.type, p.dist });
}

#undef GRW_PRESET_ART
