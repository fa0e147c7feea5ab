/*
 * Lets the user set the tune and gain of individual samples in a sortable, filterable table. The
 * tune file bar supplies the tune-enabled samples. filterList keeps those whose articulation code
 * lies in one of three editable blocks and that pass the string, articulation and pitch boxes, and
 * doSort then orders them into rows, each pairing an index in the bar's list with its sample. The
 * tune and gain columns are sliders. An edit writes the row's sample and, through companionIndex,
 * the samples with the same key in every companion library; when the row is selected, the other
 * selected rows move by the same step-rounded change. The window asks before closing while the
 * tune is unsaved.
 */
#include "gui/settings/VKSampleEditor.h"

#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"
#include "engine/VKInstrument.h"
#include "engine/VKSample.h"
#include "engine/VKSamplePool.h"
#include "engine/VKUtility.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/settings/SettingsSeams.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "params/RelaxedAccess.h"

#include <BinaryDataCommon.h>

#include <algorithm>
#include <cmath>

// Expands to the pointer and byte size of one embedded image, the two arguments the image buttons
// and combo boxes take.
#define GRW_EDITOR_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace SampleEditorHelpers
{
// The leading decimal integer of a text ("12abc" -> 12), 0 without digits.
int leadingInt (const juce::String& text)
{
    return text.trimStart().getIntValue();
}

bool isEditableCode (int code)
{
    // Three blocks of nine codes, one code per string 1 to 9. A sample with any other code is
    // neither listed nor editable here.
    return (code >= 19 && code <= 27) || (code >= 130 && code <= 138) || (code >= 37 && code <= 45);
}

int tuneOf (const VKSample* s)
{
    return relaxedLoad (s->sampleInfo.tune);
}

float gainOf (const VKSample* s)
{
    return relaxedLoad (s->sampleInfo.gain);
}
} // namespace SampleEditorHelpers

namespace Helpers = SampleEditorHelpers;

//==============================================================================
RowTextSlider::RowTextSlider (juce::Slider::Listener* listener, double step)
    : VKTextSlider (listener, step, nullptr, -1, nullptr, -1, {}, false)
{
    // A free cell editor with no parameter list or index, so a value reaches a sample only through
    // the listener's sliderValueChanged.
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    getEditorLabel().setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    setTextFont (VKLookAndFeelWhite::textSliderFontInfo_.getFont());
}

RowTextSlider::~RowTextSlider()
{
    // The look-and-feel is detached from the editor label and from the slider before they are
    // destroyed.
    getEditorLabel().setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
const char* const VKSampleEditor::groupNames[3] = { "Sustain", "Palm Mute", "Natural Harmonic" };

// Maps an articulation code to its index in groupNames: 130-138 is Sustain, 37-45 Palm Mute, 19-27
// Natural Harmonic, and anything else -1.
int VKSampleEditor::groupClassOf (int code)
{
    if (code >= 130 && code <= 138) return 0;
    if (code >= 37 && code <= 45) return 1;
    if (code >= 19 && code <= 27) return 2;
    return -1;
}

int VKSampleEditor::stringOf (int code)
{
    switch (groupClassOf (code))
    {
        // The string number is the offset within the block: 131, 38 and 20 all read string 2.
        case 0: return code - 129;
        case 1: return code - 36;
        case 2: return code - 18;
        default: return -1;
    }
}

int VKSampleEditor::fretOf (int code, int rootNote)
{
    const int group = groupClassOf (code);
    if (group < 0)
        return -1;
    // The fret comes from the interval between the sample's root and its open string.
    // openStringNotes is indexed from string 9 downward, so string 1 reads entry 8.
    const int difference = rootNote - openStringNotes[9 - stringOf (code)];
    // For sustain and palm mute, the interval is the fret; it is negative if the root lies below
    // the open string.
    if (group < 2)
        return difference;
    // For harmonics, only the listed intervals map to a fret. For example, 19 semitones above the
    // open string reads fret 3, and any unlisted interval gives -1.
    switch (difference)
    {
        case 0: return 12;
        case 7: return 7;
        case 12: return 5;
        case 16: return 9;
        case 19: return 3;
        default: return -1;
    }
}

juce::String VKSampleEditor::pitchItemText (int note)
{
    static const char* const letters[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Note 60 reads "C3(60)" and note 88 reads "E5(88)"; filterList reads the number back from
    // inside the parentheses.
    return juce::String (letters[note % 12]) + juce::String (note / 12 - 2) + "(" + juce::String (note) + ")";
}

VKSampleEditor::VKSampleEditor (juce::Component* window, KORParameterList* l, VKInstrument* inst)
    : WhiteComponent (window, true), list (l), instrument (inst)
{
    titleIcon = std::make_unique<FXImageButton> (nullptr, GRW_EDITOR_IMAGE (643));
    addAndMakeVisible (*titleIcon);
    selectAllButton = std::make_unique<VKDStateButton> (this, GRW_EDITOR_IMAGE (641));
    selectAllButton->setTooltip (GrwText::translate ("SelAll"));
    addAndMakeVisible (*selectAllButton);
    deselectAllButton = std::make_unique<VKDStateButton> (this, GRW_EDITOR_IMAGE (642));
    deselectAllButton->setTooltip (GrwText::translate ("DeselAll"));
    addAndMakeVisible (*deselectAllButton);

    const juce::String app (LocalAppInfo::getInstance().getAppName());
    const juce::String dbName = instrument != nullptr ? instrument->currentDBName : juce::String();
    auto* pool = VKSamplePool::getInstance();

    const auto coms = VKProperty::readKey ("info", app, "NumComs").toString();
    // Nothing writes "NumComs"; a hand-edited count must not make the window list millions of
    // companion libraries that no pool holds.
    companionCount = coms.equalsIgnoreCase (VKProperty::keyNotFound) ? 0 : juce::jlimit (0, maxCompanions, Helpers::leadingInt (coms));
    // Companion library k is looked up by the instrument's database name plus "Com" and k. Without
    // a pool, each library gets an empty list.
    for (int k = 1; k <= companionCount; ++k)
        companionLists.push_back (pool != nullptr ? pool->getTuneEnabledSamples (juce::StringArray (dbName + "Com" + juce::String (k)))
                                                  : std::vector<VKSample*>());
    // Indexes the companion lists once, so each edit finds its companions by key instead of
    // scanning every list.
    rebuildCompanionIndex();

    // The bar finds the tune-enabled samples (with the common library's when the product has one)
    // and marks the current tune file in the tune library.
    tuneFileBar = std::make_unique<TuneFileBar> (list, instrument, this);
    addAndMakeVisible (*tuneFileBar);

    table = std::make_unique<VKTableListBoxV1> ("samples list", this);
    addAndMakeVisible (*table);
    // Eight columns with ids 1 to 8 and a minimum width of 40. Ids 7 and 8 (Tune, Gain) hold
    // sliders; the rest are painted text.
    const std::pair<const char*, int> columns[] = { { "Articulation", 100 }, { "Pitch", 100 }, { "String", 80 }, { "Fret", 80 },
                                                    { "VelLayer", 100 },     { "Cycle", 92 },  { "Tune", 102 },  { "Gain", 102 } };
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable | juce::TableHeaderComponent::sortable;
    for (int i = 0; i < 8; ++i)
        table->getHeader().addColumn (columns[i].first, i + 1, columns[i].second, 40, -1, flags);
    table->setMultipleSelectionEnabled (true);

    stringBox = std::make_unique<VKSimpleComboBox> (this, GRW_EDITOR_IMAGE (640));
    // Item id 1 is "All" in each box; a string's item id is its number plus one.
    stringBox->addItem ("All", 1);
    for (int s = 1; s <= 9; ++s)
        stringBox->addItem (juce::String (s), s + 1);
    stringBox->setSelectedId (1, juce::dontSendNotification);
    articulationBox = std::make_unique<VKSimpleComboBox> (this, GRW_EDITOR_IMAGE (640));
    // Reads the tune file bar's samples, so the bar has to exist before this call.
    initArticulationBox();
    pitchBox = std::make_unique<VKSimpleComboBox> (this, GRW_EDITOR_IMAGE (640));
    pitchBox->addItem ("All", 1);
    // Pitch items cover notes 25 to 88, with ids from 2 upward.
    for (int n = 25; n <= 88; ++n)
        pitchBox->addItem (pitchItemText (n), pitchBox->getNumItems() + 1);
    pitchBox->setSelectedId (1, juce::dontSendNotification);
    for (auto* box : { stringBox.get(), articulationBox.get(), pitchBox.get() })
    {
        box->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
        addAndMakeVisible (box);
    }
    // Empty filter texts match everything, so the first filterList shows every editable sample.
    filterTexts = { "", "", "" };

    filterList();
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    setSize (916, 792);
}

VKSampleEditor::~VKSampleEditor()
{
    // Stops change callbacks from the bar, then destroys the table and its cell sliders before the
    // look-and-feel of the boxes and the editor is cleared.
    tuneFileBar->removeChangeListener (this);
    table.reset();
    for (auto* box : { stringBox.get(), articulationBox.get(), pitchBox.get() })
        box->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void VKSampleEditor::measureLabels (int& w1, int& w2, int& w3, int& left) const
{
    const auto font = VKLookAndFeelWhite::getTextFont();
    int* widths[] = { &w1, &w2, &w3 };
    for (int i = 0; i < 3; ++i)
        *widths[i] = (int) std::ceil (font.getStringWidthFloat (GrwText::translate (labelTexts[i])));
    // Centres a row of three labels and three 100-pixel boxes across the width; the 390 covers the
    // boxes and the gaps around them.
    left = ((getWidth() - w1 - w2 - w3 - 390) >> 1) + 10;
}

void VKSampleEditor::resized()
{
    WhiteComponent::resized();
    const int W = getWidth(), H = getHeight();
    int w1, w2, w3, left;
    measureLabels (w1, w2, w3, left);
    titleIcon->setBounds (22, 21, 27, 27);
    // Each box starts 10 pixels after its label, and each label starts 130 pixels after the
    // previous label ends. paint uses the same offsets, so the two must change together.
    const int stringX = left + w1 + 10;
    stringBox->setBounds (stringX, H - 49, 100, 26);
    articulationBox->setBounds (stringX + 130 + w2, H - 49, 100, 26);
    pitchBox->setBounds (stringX + 130 + w2 + 130 + w3, H - 49, 100, 26);
    tuneFileBar->setBounds (((W - 310) >> 1) + 10, 22, 290, 27);
    table->setBounds (11, 60, W - 22, H - 120);
    selectAllButton->setBounds (77, 22, 26, 26);
    deselectAllButton->setBounds (107, 22, 26, 26);

    const int T = table->getWidth();
    int used = 0;
    // Columns 1 to 7 take fixed fractions of the table width, and Gain takes what is left less 20
    // pixels. Example: a table 894 pixels wide whose fractions sum to 0.8 leaves Gain about 159
    // pixels.
    for (int k = 1; k <= 7; ++k)
    {
        const int w = (int) (columnFractions[k - 1] * (float) T);
        table->getHeader().setColumnWidth (k, w);
        used += w;
    }
    table->getHeader().setColumnWidth (8, T - used - 20);
}

void VKSampleEditor::paint (juce::Graphics& g)
{
    WhiteComponent::paint (g);
    int w1, w2, w3, left;
    measureLabels (w1, w2, w3, left);
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (VKLookAndFeelWhite::getTextFont());
    const int y = getHeight() - 46;
    g.drawText (GrwText::translate (labelTexts[0]), left, y, w1, 26, juce::Justification::centred, false);
    g.drawText (GrwText::translate (labelTexts[1]), left + w1 + 130, y, w2, 26, juce::Justification::centred, false);
    g.drawText (GrwText::translate (labelTexts[2]), left + w1 + 130 + w2 + 130, y, w3, 26, juce::Justification::centred, false);
}

int VKSampleEditor::getNumRows()
{
    return (int) rows.size();
}

void VKSampleEditor::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // Columns 7 and 8 are drawn by their slider components, so only columns 1 to 6 paint text.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()) || columnId < 1 || columnId > 6)
        return;
    const auto& info = rows[(size_t) row].second->sampleInfo;
    juce::String text;
    switch (columnId)
    {
        // This column shows the class name decoded from the code, while sorting on column 1
        // compares the stored groupName.
        case 1: text = groupClassOf (info.groupID) >= 0 ? groupNames[groupClassOf (info.groupID)] : ""; break;
        case 2: text = VKUtility::getNoteName (info.rootNote); break;
        case 3: text = juce::String (stringOf (info.groupID)); break;
        case 4: text = juce::String (fretOf (info.groupID, info.rootNote)); break;
        // Velocity layer and cycle are stored from 0 and shown from 1.
        case 5: text = juce::String (info.velocityLayer + 1); break;
        default: text = juce::String (info.cycleIndex + 1); break;
    }
    if (text.isEmpty())
        return;
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
}

juce::Component* VKSampleEditor::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    // Text columns get no component, and any component the table passes back is deleted.
    if (columnId != 7 && columnId != 8)
    {
        delete existing;
        return nullptr;
    }
    // The table reuses cell components as rows scroll, so row and column are reassigned and the
    // value reloaded on every call.
    auto* slider = dynamic_cast<RowTextSlider*> (existing);
    if (slider == nullptr)
    {
        delete existing;
        // The gain step is the single-precision 0.1, as the cell has always used.
        slider = new RowTextSlider (this, columnId == 7 ? 1.0 : (double) 0.1f);
        if (columnId == 7)
        {
            slider->setValueRange (tuneMin, tuneMax, 1.0);
            slider->setValueSuffix ("cents");
        }
        else
        {
            // A gain factor, shown as on the main page: 1.0 reads 100 % of the sample's own level.
            slider->setValueRange (gainMin, gainMax, (double) 0.1f);
            slider->setDisplayScale (100.0);
            slider->setValueSuffix ("%");
        }
    }
    slider->row = row;
    slider->columnId = columnId;
    if (juce::isPositiveAndBelow (row, (int) rows.size()))
    {
        const auto* s = rows[(size_t) row].second;
        slider->setValue (columnId == 7 ? (double) Helpers::tuneOf (s) : (double) Helpers::gainOf (s), juce::dontSendNotification);
    }
    return slider;
}

void VKSampleEditor::sortOrderChanged (int columnId, bool forwards)
{
    // Keeps the column and direction so that filterList applies the same order again after every
    // filter change.
    sortColumnId = columnId;
    sortForwards = forwards;
    doSort();
    table->updateContent();
    table->repaint();
}

void VKSampleEditor::buttonClicked (juce::Button* button)
{
    if (button == selectAllButton.get())
    {
        // Guards the empty table, where the range would run to -1.
        if (getNumRows() > 0)
            table->selectRangeOfRows (0, getNumRows() - 1);
    }
    else if (button == deselectAllButton.get())
        table->deselectAllRows();
}

void VKSampleEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Each box stores its displayed text, and filterList parses these texts rather than the item
    // ids.
    if (box == stringBox.get())
        filterTexts.set (0, box->getText());
    else if (box == articulationBox.get())
        filterTexts.set (1, box->getText());
    else if (box == pitchBox.get())
        filterTexts.set (2, box->getText());
    filterList();
}

void VKSampleEditor::initArticulationBox()
{
    articulationBox->clear (juce::dontSendNotification);
    articulationBox->addItem ("All", 1);
    // Lists only the classes present among the tune-enabled editable samples, in the order first
    // seen, and leaves the box on All.
    juce::Array<int> seen;
    for (auto* s : tuneFileBar->samples)
    {
        const int code = s->sampleInfo.groupID;
        if (s->sampleInfo.tuningEnabled && Helpers::isEditableCode (code))
            seen.addIfNotAlreadyThere (groupClassOf (code));
    }
    for (int c : seen)
        articulationBox->addItem (groupNames[c], articulationBox->getNumItems() + 1);
    articulationBox->setSelectedId (1, juce::dontSendNotification);
}

void VKSampleEditor::filterList()
{
    // A filter is active unless its text is empty or "All".
    const auto active = [] (const juce::String& t) { return t.isNotEmpty() && ! t.equalsIgnoreCase ("All"); };
    const bool byString = active (filterTexts[0]);
    const int stringValue = Helpers::leadingInt (filterTexts[0]);
    const bool byGroup = active (filterTexts[1]);
    int groupValue = -1;
    // An articulation text other than the three names leaves groupValue at -1, which excludes
    // every row.
    if (filterTexts[1].equalsIgnoreCase ("sustain")) groupValue = 0;
    else if (filterTexts[1].equalsIgnoreCase ("palm mute")) groupValue = 1;
    else if (filterTexts[1].equalsIgnoreCase ("natural harmonic")) groupValue = 2;
    const bool byPitch = active (filterTexts[2]);
    // The pitch is the number inside the parentheses: "C3(60)" gives 60.
    const int pitchValue = Helpers::leadingInt (filterTexts[2].fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false));

    rows.clear();
    const auto& samples = tuneFileBar->samples;
    for (int i = 0; i < (int) samples.size(); ++i)
    {
        const auto& info = samples[(size_t) i]->sampleInfo;
        const int code = info.groupID;
        if (! Helpers::isEditableCode (code))
            continue;
        if (byString && stringOf (code) != stringValue)
            continue;
        if (byGroup && (groupValue < 0 || groupClassOf (code) != groupValue))
            continue;
        if (byPitch && info.rootNote != pitchValue)
            continue;
        // Each row keeps the sample's index in the bar's list alongside the sample pointer.
        rows.emplace_back (i, samples[(size_t) i]);
    }
    doSort();
    table->updateContent();
    // Row indices change with the filter, so the old selection is dropped.
    table->deselectAllRows();
    table->repaint();
}

void VKSampleEditor::doSort()
{
    // Column id 0, meaning no sort has been chosen, leaves rows in the bar's order.
    if (sortColumnId <= 0)
        return;
    // stable_sort keeps rows that compare equal in their previous order.
    std::stable_sort (rows.begin(), rows.end(), [this] (const auto& a, const auto& b) { return sortSamples (a, b); });
}

bool VKSampleEditor::sortSamples (const std::pair<int, VKSample*>& a, const std::pair<int, VKSample*>& b) const
{
    if (sortColumnId < 1 || sortColumnId > 8)
        return false;
    const auto& x = a.second->sampleInfo;
    const auto& y = b.second->sampleInfo;
    // order switches to greater-than for a descending sort, which is still a strict weak ordering.
    const auto order = [this] (auto p, auto q) { return sortForwards ? p < q : p > q; };
    switch (sortColumnId)
    {
        case 1: return order (x.groupName, y.groupName);
        case 2: return order (x.rootNote, y.rootNote);
        case 3: return order (stringOf (x.groupID), stringOf (y.groupID));
        case 4: return order (fretOf (x.groupID, x.rootNote), fretOf (y.groupID, y.rootNote));
        case 5: return order (x.velocityLayer, y.velocityLayer);
        case 6: return order (x.cycleIndex, y.cycleIndex);
        case 7: return order (Helpers::tuneOf (a.second), Helpers::tuneOf (b.second));
        default: return order (Helpers::gainOf (a.second), Helpers::gainOf (b.second));
    }
}

void VKSampleEditor::recordMouseDownValues (int row, int columnId)
{
    dragRecord.clear();
    // Snapshots the value of every other selected row when a drag starts, so sliderValueChanged
    // applies its change to the values the rows had at that moment.
    const auto selected = table->getSelectedRows();
    for (int k = 0; k < selected.size(); ++k)
    {
        const int j = selected[k];
        if (j == row || ! juce::isPositiveAndBelow (j, (int) rows.size()))
            continue;
        const auto* s = rows[(size_t) j].second;
        dragRecord.emplace_back (j, columnId == 7 ? (double) Helpers::tuneOf (s) : (double) Helpers::gainOf (s));
    }
}

void VKSampleEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* cell = dynamic_cast<RowTextSlider*> (slider))
        recordMouseDownValues (cell->row, cell->columnId);
}

void VKSampleEditor::sliderDragEnded (juce::Slider*)
{
    dragRecord.clear();
}

void VKSampleEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* cell = dynamic_cast<RowTextSlider*> (slider);
    if (cell == nullptr)
        return;
    const int r = cell->row, c = cell->columnId;
    const double v = cell->getValue();
    // Editing a selected row also moves every other selected row by the same change.
    if (table->isRowSelected (r))
    {
        double delta = cell->lastChange;
        const double step = cell->getInterval();
        // The change is rounded to whole steps: with step 1, 2.6 becomes 3. A step below 1e-14
        // counts as none and leaves the change as it is.
        if (step >= 1e-14)
            delta = (double) juce::roundToIntAccurate (delta / step) * step;
        // Each other row is clamped into the column's range, while the edited row takes the
        // slider's own value.
        const auto clampFor = [this, c] (double x) { return c == 7 ? juce::jlimit (tuneMin, tuneMax, x) : juce::jlimit (gainMin, gainMax, x); };
        // Without a drag record, as for typed or stepped edits, the change is added to each row's
        // current value.
        if (dragRecord.empty())
        {
            const auto selected = table->getSelectedRows();
            for (int k = 0; k < selected.size(); ++k)
            {
                const int j = selected[k];
                if (j == r || ! juce::isPositiveAndBelow (j, (int) rows.size()))
                    continue;
                const auto* s = rows[(size_t) j].second;
                const double current = c == 7 ? (double) Helpers::tuneOf (s) : (double) Helpers::gainOf (s);
                setSampleInfo (clampFor (current + delta), j, c);
            }
        }
        else
            for (const auto& [j, value] : dragRecord)
                setSampleInfo (clampFor (value + delta), j, c);
    }
    // The edited row is written last.
    setSampleInfo (v, r, c);
    // The first edit after a save marks the tune unsaved and refreshes the bar's preset name once.
    if (list != nullptr && list->tuneSaved)
    {
        list->tuneSaved = false;
        tuneFileBar->updateDisplayedPresetName();
    }
}

void VKSampleEditor::rebuildCompanionIndex()
{
    companionIndex.clear();
    for (const auto& companions : companionLists)
    {
        // The key is group name, root note, velocity layer and cycle. If a key repeats within one
        // library, its first sample is kept, because emplace doesn't replace an existing entry.
        std::map<SampleKey, VKSample*> index;
        for (auto* s : companions)
            index.emplace (SampleKey { s->sampleInfo.groupName, s->sampleInfo.rootNote, s->sampleInfo.velocityLayer, s->sampleInfo.cycleIndex }, s);
        companionIndex.push_back (std::move (index));
    }
}

std::vector<VKSample*> VKSampleEditor::companionsOf (const VKSample* sample) const
{
    std::vector<VKSample*> result;
    const SampleKey key { sample->sampleInfo.groupName, sample->sampleInfo.rootNote, sample->sampleInfo.velocityLayer, sample->sampleInfo.cycleIndex };
    for (const auto& index : companionIndex)
    {
        const auto found = index.find (key);
        // A sample that also appears in a companion library is not counted as its own companion.
        if (found != index.end() && found->second != sample)
            result.push_back (found->second);
    }
    return result;
}

void VKSampleEditor::setSampleInfo (double value, int row, int columnId)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    auto* s = rows[(size_t) row].second;
    const auto companions = companionsOf (s);
    if (columnId == 8)
    {
        // Gain and tune are written to the sample and to every companion with the same key, so the
        // copies stay equal.
        relaxedStore (s->sampleInfo.gain, (float) value);
        for (auto* other : companions)
            relaxedStore (other->sampleInfo.gain, (float) value);
    }
    else if (columnId == 7)
    {
        // Tune is cut to whole cents toward zero: 12.7 writes 12.
        relaxedStore (s->sampleInfo.tune, (int32_t) value);
        for (auto* other : companions)
            relaxedStore (other->sampleInfo.tune, (int32_t) value);
    }
    else
        return;
    // The visible cell, if any, is updated without notification so that sliderValueChanged doesn't
    // run again.
    if (auto* editor = dynamic_cast<RowTextSlider*> (table->getCellComponent (columnId, row)))
        editor->setValue (columnId == 7 ? (double) (int32_t) value : value, juce::dontSendNotification);
}

void VKSampleEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != tuneFileBar.get())
        return;
    // The bar's samples may have changed, so the articulation choices are rebuilt (back to All)
    // and the table is filtered again.
    initArticulationBox();
    filterList();
    table->updateContent();
}

void VKSampleEditor::selectSample (const VKSample* sample)
{
    if (sample == nullptr)
        return;
    // Only rows that pass the current filters can be selected; a filtered-out sample selects
    // nothing.
    for (int r = 0; r < (int) rows.size(); ++r)
        if (rows[(size_t) r].second == sample)
        {
            table->selectRow (r);
            table->scrollToEnsureRowIsOnscreen (r);
            return;
        }
}

//==============================================================================
VKSampleEditorWindowV1::VKSampleEditorWindowV1 (const juce::String& name, KORParameterList* l)
    : VKWindowWhite (name, true, true), list (l)
{
}

VKSampleEditorWindowV1::~VKSampleEditorWindowV1()
{
    // The content is detached from the window before it is destroyed.
    clearContentComponent();
    content.reset();
}

void VKSampleEditorWindowV1::selectLastPlayedSample()
{
    // The instrument's last tunable sample is read with a relaxed atomic load; null selects
    // nothing.
    if (content != nullptr && content->instrument != nullptr)
        content->selectSample (content->instrument->lastTunableSample.load (std::memory_order_relaxed));
}

void VKSampleEditorWindowV1::closeButtonPressed()
{
    // While the discard question is open, further close presses are ignored.
    if (asking)
        return;
    if (list != nullptr && ! list->tuneSaved)
    {
        // The answer comes later: the window (or the whole editor) may be gone by then.
        asking = true;
        juce::WeakReference<VKSampleEditorWindowV1> self (this);
        SettingsSeams::ask (GrwText::translate ("EditUnsavedWarning"), VKAlertWindow::discardAnswer, [self] (int answer) {
            if (self == nullptr)
                return;
            self->asking = false;
            // Any answer other than 1 keeps the window open and reports this through onKeptOpen.
            // Answer 1 discards: the tune counts as saved, so a later close doesn't ask again, and
            // the change message goes out as it does for a saved tune.
            if (answer != 1)
            {
                if (self->onKeptOpen)
                    self->onKeptOpen();
                return;
            }
            self->list->tuneSaved = true;
            self->sendChangeMessage();
        });
        return;
    }
    // With a saved tune the change message goes out at once.
    sendChangeMessage();
}
