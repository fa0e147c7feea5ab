/*
 * Custom rows for a framework table list box. VKTableListBoxV1 hands out TableRowComp rows. Each
 * row asks the model for a cell component per visible column, tags each with its column id, and
 * paints the remaining cells itself. A press selects a row at once, or on release when the row is
 * already selected, so that it can be dragged. A drag takes its description from the model. A
 * double-click, or Return with exactly one row selected, calls the model's row double-click hook.
 */
#include "gui/widgets/VKTableListBox.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"

namespace
{
// A property on each cell component holding the id of the column it was made for.
const juce::Identifier columnIdProperty ("_tableColumnId");
}

TableRowComp::TableRowComp (VKTableListBoxV1& table) : owner (table)
{
}

juce::Colour TableRowComp::backgroundFor (bool mouseOver, bool isSelected, int rowNumber)
{
    // Hover takes precedence, then selection, then alternating stripes on odd rows.
    if (mouseOver)
        return juce::Colour (isSelected ? 0xff66d0f4 : 0xffd0f0fa);
    if (isSelected)
        return juce::Colour (0xffa2e2f6);
    return juce::Colour (rowNumber % 2 != 0 ? 0xfffafafa : 0xffffffff);
}

int TableRowComp::columnAt (int x) const
{
    if (x < 0)
        return 0;
    auto& header = owner.getHeader();
    const int visible = header.getNumColumns (true);
    // Visible columns run left to right, so the first one whose right edge passes x contains it:
    // with widths 100 and 50, x = 120 falls in the second. Past the last column, or left of 0, the
    // result is 0, which callers treat as no column.
    for (int i = 0; i < visible; ++i)
        if (header.getColumnPosition (i).getRight() > x)
            return header.getColumnIdOfIndex (i, true);
    return 0;
}

void TableRowComp::update (int newRow, bool nowSelected)
{
    // The row repaints only when its row number or selection changed, but the cells are refreshed
    // on every call.
    if (newRow != row || nowSelected != selected)
    {
        row = newRow;
        selected = nowSelected;
        repaint();
    }

    auto* model = owner.getModel();
    // With no model, or a row past the end, the row has no cells.
    if (model == nullptr || row >= owner.getNumRows())
    {
        columnComponents.clear();
        return;
    }

    auto& header = owner.getHeader();
    const int visible = header.getNumColumns (true);
    for (int i = 0; i < visible; ++i)
    {
        const int columnId = header.getColumnIdOfIndex (i, true);
        while (columnComponents.size() <= i)
            columnComponents.add (nullptr);
        auto* existing = columnComponents[i];
        // A cell left in this slot by a different column (after columns moved or were hidden) is
        // dropped, so the model builds a fresh one.
        if (existing != nullptr && (int) existing->getProperties()[columnIdProperty] != columnId)
        {
            columnComponents.set (i, nullptr, true);
            existing = nullptr;
        }

        auto* cell = model->refreshComponentForCell (row, columnId, selected, existing);
        // A different component replaces the one in the slot; the model keeps the old one.
        columnComponents.set (i, cell, false);
        if (cell != nullptr)
        {
            cell->getProperties().set (columnIdProperty, columnId);
            addAndMakeVisible (cell);
            const auto column = header.getColumnPosition (i);
            cell->setBounds (column.getX(), 0, column.getWidth(), getHeight());
        }
    }
    // Slots beyond the visible columns are discarded.
    columnComponents.removeRange (visible, columnComponents.size() - visible);
}

void TableRowComp::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    selectOnMouseUp = false;
    if (! isEnabled())
        return;
    if (selected)
    {
        // A press on the selection may start dragging it: select on release instead.
        selectOnMouseUp = true;
        return;
    }
    // false marks this as a press event, not a release.
    owner.selectRowsBasedOnModifierKeys (row, e.mods, false);
    if (auto* model = owner.getModel())
        if (const int columnId = columnAt (e.x); columnId != 0)
            model->cellClicked (row, columnId, e);
}

void TableRowComp::mouseDrag (const juce::MouseEvent& e)
{
    auto* model = owner.getModel();
    if (! isEnabled() || model == nullptr || ! e.mouseWasDraggedSinceMouseDown() || dragging)
        return;

    auto rows = owner.getSelectedRows();
    // An unselected row is dragged on its own.
    if (! selected)
    {
        rows.clear();
        rows.addRange ({ row, row + 1 });
    }
    if (rows.isEmpty())
        return;

    const auto description = model->getDragSourceDescription (rows);
    // A void description or an empty string means the model does not allow the drag.
    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;
    // The flag limits each press to a single drag.
    dragging = true;
    // true lets the drag leave this window.
    owner.startDragAndDrop (e.getEventRelativeTo (&owner), rows, description, true);
}

void TableRowComp::mouseUp (const juce::MouseEvent& e)
{
    // Only a press that was deferred on a selected row acts here, and only if it did not turn into
    // a drag.
    if (! selectOnMouseUp || e.mouseWasDraggedSinceMouseDown() || ! isEnabled())
        return;
    owner.selectRowsBasedOnModifierKeys (row, e.mods, true);
    if (auto* model = owner.getModel())
        if (const int columnId = columnAt (e.x); columnId != 0)
            model->cellClicked (row, columnId, e);
}

void TableRowComp::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* model = owner.getModel();
    // Our own model's row hook runs first, then the framework's per-cell hook.
    if (auto* ours = dynamic_cast<VKTableListBoxModel*> (model))
        ours->onRowDoubleClicked (row);
    if (model != nullptr)
        if (const int columnId = columnAt (e.x); columnId != 0)
            model->cellDoubleClicked (row, columnId, e);
}

juce::String TableRowComp::getTooltip()
{
    const int columnId = columnAt (getMouseXYRelative().x);
    if (auto* model = owner.getModel(); model != nullptr && columnId != 0)
        return model->getCellTooltip (row, columnId);
    return {};
}

void TableRowComp::resized()
{
    auto& header = owner.getHeader();
    // The slots match the visible column indexes, as update built them.
    for (int i = columnComponents.size(); --i >= 0;)
        if (auto* cell = columnComponents[i])
        {
            const auto column = header.getColumnPosition (i);
            cell->setBounds (column.getX(), 0, column.getWidth(), getHeight());
        }
}

void TableRowComp::paint (juce::Graphics& g)
{
    auto* model = owner.getModel();
    if (model == nullptr)
        return;

    // The last line stays unfilled: the table's transparent background separates the rows.
    g.setColour (backgroundFor (isMouseOver (false), selected, row));
    g.fillRect (0, 0, getWidth(), getHeight() - 1);
    // This comes after the fill, so the model can draw over the stripe.
    model->paintRowBackground (g, row, getWidth(), getHeight(), selected);

    auto& header = owner.getHeader();
    const int visible = header.getNumColumns (true);
    const auto clip = g.getClipBounds();
    for (int i = 0; i < visible; ++i)
    {
        // A column that has a component is drawn by that component.
        if (columnComponents[i] != nullptr)
            continue;
        const auto column = header.getColumnPosition (i).withY (0).withHeight (getHeight());
        // Columns are ordered, so the first one starting past the clip ends the loop.
        if (column.getX() >= clip.getRight())
            break;
        if (column.getRight() <= clip.getX())
            continue;
        // The saved state restores the clip and origin after each cell, and each cell is painted
        // from its own origin.
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (column))
        {
            g.setOrigin (column.getX(), 0);
            model->paintCell (g, row, header.getColumnIdOfIndex (i, true), column.getWidth(), getHeight(), selected);
        }
    }
}

//==============================================================================
VKTableListBoxV1::VKTableListBoxV1 (const juce::String& name, VKTableListBoxModel* model)
    : juce::TableListBox (name, model)
{
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    // A fully transparent background lets the gaps between rows show through.
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff));
    setRowHeight (26);
    setHeaderHeight (26);
    setMultipleSelectionEnabled (false);
    setAutoSizeMenuOptionShown (false);
    // Only a vertical scroll bar is shown, and only when it is needed.
    getViewport()->setScrollBarsShown (true, false, true, false);
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

VKTableListBoxV1::~VKTableListBoxV1()
{
    removeKeyListener (this);
    // The look and feel is cleared before destruction so that the component keeps no pointer to
    // it.
    setLookAndFeel (nullptr);
}

juce::Component* VKTableListBoxV1::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    auto* rowComponent = dynamic_cast<TableRowComp*> (existing);
    if (rowComponent == nullptr)
    {
        // A row of any other type is deleted and replaced with one of ours.
        delete existing;
        rowComponent = new TableRowComp (*this);
    }
    rowComponent->update (row, selected);
    return rowComponent;
}

bool VKTableListBoxV1::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // The held Return key counts, whatever key was pressed with it.
    if (! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey) || getNumSelectedRows() != 1)
        return false;
    auto* model = dynamic_cast<VKTableListBoxModel*> (getModel());
    if (model == nullptr)
        return false;
    model->onRowDoubleClicked (getSelectedRow());
    return true;
}
