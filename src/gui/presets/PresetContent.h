#pragma once

#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/presets/PresetTree.h"
#include "gui/widgets/VKTableListBox.h"

#include <array>
#include <memory>
#include <vector>

class KORParameterList;
class VKSimpleComboBox;
class FXClickButton;
class FXClickTextButton;
class FXImageButton;
class FXLabelWhite;

// The body of a preset browser: the library's folder tree on the left, the presets of the chosen
// folder (or, while a search text is typed, of the whole library) in a table on the right, with
// star ratings, the library's path above and the category filter and search along the bottom.
// Kind classes supply columns, cell texts, sorting, filtering and loading.
class PresetContent : public WhiteComponent,
                      public VKTableListBoxModel,
                      public juce::ComboBox::Listener,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public juce::Label::Listener,
                      public juce::ActionListener,
                      public juce::DragAndDropContainer
{
public:
    PresetContent (juce::Component* owner, KORParameterList* list, PresetType type, VKPresetManager& manager);
    ~PresetContent() override;

    // Table model.
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected, juce::Component* existing) override;
    int getNumRows() override { return (int) rows.size(); }
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void onRowDoubleClicked (int row) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return {}; }
    void returnKeyPressed (int lastRowSelected) override { onRowDoubleClicked (lastRowSelected); }

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;
    void actionListenerCallback (const juce::String& message) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    // Kind hooks. Both kinds sort stably by their own column order and load a row by its path.
    virtual void doSort();
    virtual void loadPreset (const PresetInfo& info);
    virtual int getRatingColumnID() const = 0;
    // The text of a cell and the order of two records by a column: what a column shows follows
    // from its title (`columnFields`), so every kind shares these two.
    bool sortPresetFiles (const PresetInfo& a, const PresetInfo& b) const;
    juce::String getColumnString (int rowNumber, int columnId);
    // Whether a record passes the kind's filter boxes and the search text.
    virtual bool passesFilters (const PresetInfo& p) const = 0;

    // Shows the records of `presets` that pass the filters.
    void filterList (const std::vector<PresetInfo>& presets);
    // Refills the table: the whole library while a search text is typed, else the tree's folder.
    void doFiltering();
    // Selects the row of the manager's current preset when the table shows its folder.
    void selectItem();

    // The text font of the interface language.
    static juce::Font textFont();
    static juce::Font titleFont();
    // The width of a translated caption, rounded up.
    static int captionWidth (const juce::String& key);
    // The tree width after the user dragged its edge to `wanted`, for a browser `width` wide.
    static int limitTreeWidth (int wanted, int width, int minWidth);
    // x of the first filter box in a bottom row of three for a content `width` wide and the
    // widths of the three captions.
    static int bottomRowX (int width, int w0, int w1, int w2);

    VKPresetManager& manager;
    PresetTreeComponent tree;
    KORParameterList* parameterList;
    juce::ComponentBoundsConstrainer treeConstrainer;
    juce::String title;
    std::unique_ptr<VKTableListBoxV1> table;
    std::unique_ptr<juce::ResizableEdgeComponent> treeEdge;
    std::unique_ptr<VKSimpleComboBox> categoryBox;
    std::unique_ptr<juce::Button> iconButton;
    std::unique_ptr<FXClickButton> searchButton;
    std::unique_ptr<FXLabelWhite> searchLabel;
    std::unique_ptr<FXClickButton> refreshButton;
    std::unique_ptr<FXClickTextButton> pathButton;
    PresetType presetType;
    int sortColumnId = -1;
    bool sortForwards = true;
    int treeWidth = 190;
    std::vector<float> columnProportions;
    std::vector<PresetInfo> rows;
    int minTreeWidth = 190;
    int lastRow = -1;

protected:
    // Builds the table with the kind's columns (title, id, width, minimum width) and the common
    // pieces every kind adds: icon, tree, tree edge, title.
    struct Column
    {
        const char* title;
        int width;
        int minWidth;
        float share;
    };
    void buildKindParts (std::unique_ptr<juce::Button> icon, const std::vector<Column>& columns);
    // The record field a column shows, by column id - 1 (the rating column draws stars).
    enum class Field { none, name, modified, author, rating, category, type, dist, key, quantize, signature, tempo };
    std::vector<Field> columnFields;
    static Field fieldOfColumn (const juce::String& title);
    // Places tree, edge and table for the stored tree width.
    void placeTreeAndTable();
    // Gives each column its share of the table's width; a layout pass does it, a dragged tree
    // edge does not, so the columns keep their widths and the table scrolls instead.
    void shareColumns();
    // Whether a record passes the category filter and the search text (`extraFields` are tried
    // after author and name, before the time).
    bool passesCommonFilters (const PresetInfo&, const juce::StringArray& extraFields) const;
    // The record shown in table row `rowNumber`, or null outside the rows.
    const PresetInfo* rowAt (int rowNumber) const;
    // A filter box of the bottom row with the key of its caption.
    struct Filter
    {
        juce::Component* box;
        const char* key;
    };
    // Layout and painting of the kinds with three filters along the bottom (category first).
    void layoutWithFilters (const std::array<Filter, 3>& filters);
    void paintWithFilters (juce::Graphics&, const std::array<Filter, 3>& filters);
    // Sets `rows` to the kept records and refreshes the table.
    void showRows (std::vector<PresetInfo> kept);
    // A rating the user set on row `r`: into the row, the preset file and the library's records.
    void setRating (int r, int stars);
    static juce::String timeText (int64_t millis);
};

// The browser of the effect kinds 1-4 and of amp presets (10).
class FXPresetContent : public PresetContent
{
public:
    FXPresetContent (juce::Component* owner, KORParameterList* list, PresetType type, VKPresetManager& manager);

    // The picture that heads the browser and the save dialog of a kind: the amp for amp presets,
    // the effects' sliders for the others.
    static std::unique_ptr<FXImageButton> kindIcon (PresetType type);

    int getRatingColumnID() const override { return 4; }
    bool passesFilters (const PresetInfo& p) const override;
};

// The browser of whole-instrument presets, with Type and Dist filters.
class GlobalPresetContent : public PresetContent
{
public:
    GlobalPresetContent (juce::Component* owner, KORParameterList* list, VKPresetManager& manager);
    ~GlobalPresetContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    int getRatingColumnID() const override { return 7; }
    bool passesFilters (const PresetInfo& p) const override;

    std::unique_ptr<VKSimpleComboBox> typeBox;
    std::unique_ptr<VKSimpleComboBox> distBox;
};
