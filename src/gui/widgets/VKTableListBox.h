#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The model of every table in the pop-up windows: the framework's, plus a double click (or
// Return with one row selected) on a row. Rows paint their own background.
class VKTableListBoxModel : public juce::TableListBoxModel
{
public:
    virtual void onRowDoubleClicked (int row) = 0;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
};

class VKTableListBoxV1;

// One row of a VKTableListBoxV1: hover, selection and alternating backgrounds, drag of the
// selected rows, a double click reported to the model, a tooltip per cell.
class TableRowComp : public juce::Component, public juce::TooltipClient
{
public:
    explicit TableRowComp (VKTableListBoxV1& owner);

    void update (int newRow, bool nowSelected);

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

    // The background of a row by hover, selection and row number.
    static juce::Colour backgroundFor (bool mouseOver, bool selected, int row);

    int getRow() const { return row; }

private:
    // The column id under x (0 when none) and its rectangle.
    int columnAt (int x) const;

    VKTableListBoxV1& owner;
    juce::OwnedArray<juce::Component> columnComponents;
    int row = -1;
    bool selected = false, dragging = false, selectOnMouseUp = false;
};

// A table on the white skin with 26-pixel rows under a 26-pixel header.
class VKTableListBoxV1 : public juce::TableListBox, public juce::KeyListener
{
public:
    VKTableListBoxV1 (const juce::String& name, VKTableListBoxModel* model);
    ~VKTableListBoxV1() override;

    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::TableListBox::keyPressed;
};
