#pragma once

#include "engine/VKSample.h"
#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/presets/PresetBar.h"
#include "gui/widgets/VKTableListBox.h"
#include "gui/widgets/VKTextSlider.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class FXImageButton;
class KORParameterList;
class VKDStateButton;
class VKInstrument;
class VKSample;
class VKSimpleComboBox;

// The bar above the table that saves and loads tune files.
using TuneFileBar = SamplesComponent;

// The number editor in a Tune or Gain cell: a text slider bound to no parameter that knows its
// row and column.
class RowTextSlider : public VKTextSlider
{
public:
    RowTextSlider (juce::Slider::Listener* listener, double step);
    ~RowTextSlider() override;

    int row = 0;
    int columnId = 0;
};

// The table of every tune-enabled sample of the loaded library: filtered by string, articulation
// and pitch, sorted by any column, with tune and gain edited in place. An edit of a selected row
// moves every selected row by the same amount; every edit reaches the same sample of each
// companion library, and marks the tune file unsaved.
class VKSampleEditor : public WhiteComponent,
                       public juce::Button::Listener,
                       public VKTableListBoxModel,
                       public juce::ComboBox::Listener,
                       public juce::Slider::Listener,
                       public juce::ChangeListener
{
public:
    VKSampleEditor (juce::Component* window, KORParameterList* list, VKInstrument* instrument);
    ~VKSampleEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void onRowDoubleClicked (int) override {}

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void initArticulationBox();
    void filterList();
    void doSort();
    bool sortSamples (const std::pair<int, VKSample*>& a, const std::pair<int, VKSample*>& b) const;
    void recordMouseDownValues (int row, int columnId);
    void setSampleInfo (double value, int row, int columnId);

    // Selects the row of this sample alone and scrolls to it; nothing when no row shows it.
    void selectSample (const VKSample* sample);

    // Group class (0 sustain, 1 palm mute, 2 natural harmonic, -1 other), string (1 highest ..
    // 9 lowest, -1 other) and fret as shown, of a sample-group code and root note.
    static int groupClassOf (int code);
    static int stringOf (int code);
    static int fretOf (int code, int rootNote);
    // "C#0(25)" .. "E5(88)": the pitch filter's item text of a MIDI note.
    static juce::String pitchItemText (int note);

    static constexpr int openStringNotes[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
    static const char* const groupNames[3];

    KORParameterList* list;
    VKInstrument* instrument;
    std::unique_ptr<VKTableListBoxV1> table;
    std::unique_ptr<TuneFileBar> tuneFileBar;
    std::unique_ptr<VKSimpleComboBox> stringBox, articulationBox, pitchBox;
    std::unique_ptr<VKDStateButton> selectAllButton, deselectAllButton;
    std::unique_ptr<FXImageButton> titleIcon;
    std::vector<std::vector<VKSample*>> companionLists;
    double tuneMin = -100.0, tuneMax = 100.0;
    double gainMin = VKSampleInfo::minGain, gainMax = VKSampleInfo::maxGain; // tune files are held to it too
    std::vector<std::pair<int, VKSample*>> rows;
    juce::StringArray filterTexts { "", "", "" };
    int companionCount = 0;
    static constexpr int maxCompanions = 16;
    std::vector<std::pair<int, double>> dragRecord;
    int sortColumnId = 0;
    bool sortForwards = true;
    float columnFractions[7] { 0.1814f, 0.12442f, 0.107f, 0.10116f, 0.1174f, 0.1058f, 0.115f };
    juce::StringArray labelTexts { "String", "Articulation", "Pitch" };

    // Indexes the companion lists by articulation, root, layer and cycle (after they change).
    void rebuildCompanionIndex();
    // The same sample in each companion library. Matched by its fields, not by position: the
    // lists need not line up once the common library's samples are mixed in.
    std::vector<VKSample*> companionsOf (const VKSample* sample) const;

private:
    using SampleKey = std::tuple<std::string, int, int, int>;
    std::vector<std::map<SampleKey, VKSample*>> companionIndex;
    // Label widths and the left edge of the filter row.
    void measureLabels (int& w1, int& w2, int& w3, int& left) const;
};

// The "Edit" window around the sample editor. Closing with unsaved tune edits asks first; the
// question is asynchronous, so the host may close the plug-in's editor meanwhile.
class VKSampleEditorWindowV1 : public VKWindowWhite, public juce::ChangeBroadcaster
{
public:
    VKSampleEditorWindowV1 (const juce::String& name, KORParameterList* list);
    ~VKSampleEditorWindowV1() override;

    void closeButtonPressed() override;

    // Called when the user chose to keep the window open.
    std::function<void()> onKeptOpen;
    // The row of the sample played last is selected.
    void selectLastPlayedSample();

    KORParameterList* list;
    std::unique_ptr<VKSampleEditor> content;
    bool asking = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (VKSampleEditorWindowV1)
};
