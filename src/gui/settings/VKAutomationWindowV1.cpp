/*
 * Builds the window that binds one parameter index of a VKParameterList to a MIDI source. A
 * two-column table lists each source row beside the name of the parameter it currently drives. The
 * assign, learn and clear buttons rewrite the list's midiControllerMap or learnParameter, then end
 * the window's modal state. Windows register in a shared array keyed by their parameter list, so
 * closeAutomationWindows can end the ones belonging to a list. Each window removes itself from
 * that array when destroyed.
 */
#include "gui/settings/VKAutomationWindowV1.h"

#include "base/VKLocalisedStrings.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKAutomationWindow.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/RelaxedAccess.h"
#include "params/VKAutomationControl.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

#include <BinaryDataCommon.h>

#define GRW_LEARN_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace AutomationWindowTexts
{
// The rows are four non-controller sources followed by CC 0 to 127, so CC n sits at row 4 + n. For
// example, row 11 reads "7 - Volume", while row 7 (CC 3, which has no name) reads just "3".
juce::StringArray build()
{
    juce::StringArray texts { "Note On Velocity", "Note Off Velocity", "Aftertouch", "Bender" };
    const std::pair<int, const char*> named[] = {
        { 0, "0 - Bank Select" }, { 1, "1 - Mod Wheel" }, { 2, "2 - Breath" }, { 4, "4 - Foot Pedal" },
        { 5, "5 - Portamento Time" }, { 6, "6 - Data Entry (unavailable)" }, { 7, "7 - Volume" }, { 8, "8 - Balance" },
        { 10, "10 - Pan" }, { 11, "11 - Expression" }, { 12, "12 - Effect 1 Control" }, { 13, "13 - Effect 2 Control" },
        { 16, "16 - General Purpose Slider" }, { 17, "17 - General Purpose Slider" }, { 18, "18 - General Purpose Slider" },
        { 19, "19 - General Purpose Slider" }, { 33, "33 - Mod Wheel LSB" }, { 34, "34 - Breath LSB" }, { 35, "35 - LSB" },
        { 36, "36 - Foot LSB" }, { 37, "37 - Portamento Time LSB" }, { 38, "38 - Data Entry Slider LSB" },
        { 39, "39 - Volume LSB" }, { 40, "40 - Balance LSB" }, { 42, "42 - Pan LSB" }, { 43, "43 - Expression" },
        { 44, "44 - Effect 1 LSB" }, { 45, "45 - Effect 2 LSB" }, { 48, "48 - General Purpose LSB" },
        { 49, "49 - General Purpose LSB" }, { 50, "50 - General Purpose LSB" }, { 51, "51 - General Purpose LSB" },
        { 64, "64 - Hold Pedal" }, { 65, "65 - Portamento" }, { 66, "66 - Sustenudo" }, { 67, "67 - Soft Pedal" },
        { 68, "68 - Legato" }, { 69, "69 - Hold 2 Pedal" }, { 70, "70 - Sound Variation" }, { 71, "71 - Sound Timbre" },
        { 72, "72 - Release Time" }, { 73, "73 - Attack Time" }, { 74, "74 - Sound Brightness" }, { 75, "75 - Sound Control" },
        { 76, "76 - Sound Control" }, { 77, "77 - Sound Control" }, { 78, "78 - Sound Control" }, { 79, "79 - Sound Control" },
        { 80, "80 - General Purpose Button" }, { 81, "81 - General Purpose Button" }, { 82, "82 - General Purpose Button" },
        { 83, "83 - General Purpose Button" }, { 91, "91 - Effect Level" }, { 92, "92 - Tremelo Level" },
        { 93, "93 - Chorus Level" }, { 94, "94 - Celeste Level" }, { 95, "95 - Phaser Level" },
        { 96, "96 - Data Button Increment" }, { 97, "97 - Data Button Decrement" }, { 98, "98 (unavailable)" },
        { 99, "98/99 - NRPN (unavailable)" }, { 100, "100 (unavailable)" }, { 101, "100/101 - RPN (unavailable)" },
        { 120, "120 - All Sounds Off" }, { 121, "121 - All Controllers Off" }, { 122, "122 - Local Keyboard On/Off" },
        { 123, "123 - All Notes Off" }, { 124, "124 - Omni Off" }, { 125, "125 - Omni On" }, { 126, "126 - Monophonic" },
        { 127, "127 - Polyphonic" },
    };
    for (int n = 0; n < 128; ++n)
        texts.add (juce::String (n));
    // set overwrites the plain number added above at the same row, so the array stays at 132
    // entries.
    for (const auto& [n, text] : named)
        texts.set (4 + n, text);
    return texts;
}

// Open windows per list, so that an editor that closes takes its windows with it.
juce::Array<std::pair<VKParameterList*, juce::Component::SafePointer<juce::Component>>>& openWindows()
{
    // Function-local static, so the array is built on first use rather than during static
    // initialisation.
    static juce::Array<std::pair<VKParameterList*, juce::Component::SafePointer<juce::Component>>> windows;
    return windows;
}
} // namespace AutomationWindowTexts

const juce::StringArray VKAutomationContentV1::controllerTexts_ = AutomationWindowTexts::build();

VKAutomationContentV1::VKAutomationContentV1 (juce::Component* window, VKParameterList* l, int i)
    : WhiteComponent (window, true), list (l), index (i)
{
    shadow = juce::DropShadow (juce::Colour (0xff000000), 10, {});
    icon = juce::ImageCache::getFromMemory (GRW_LEARN_IMAGE (649));

    table = std::make_unique<VKTableListBoxV1> ("CPC list", this);
    addAndMakeVisible (*table);
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    table->getHeader().addColumn ("MIDI CC", 1, 219, 40, -1, flags);
    table->getHeader().addColumn ("Controller", 2, 219, 40, -1, flags);

    const auto hover = juce::ImageCache::getFromMemory (GRW_LEARN_IMAGE (653));
    assignButton = std::make_unique<FXClickButton> (this, GRW_LEARN_IMAGE (650), true);
    learnButton = std::make_unique<FXClickButton> (this, GRW_LEARN_IMAGE (651), true);
    clearButton = std::make_unique<FXClickButton> (this, GRW_LEARN_IMAGE (652), true);
    for (auto* b : { assignButton.get(), learnButton.get(), clearButton.get() })
    {
        addAndMakeVisible (b);
        b->hoverImage = hover;
    }

    // Laid out first, so that the table can scroll to the parameter's source.
    setSize (460, 600);
    table->updateContent();
    // If several sources already drive this parameter, each is selected in turn and selectRow
    // drops the previous selection, so the last match stays selected. The scroll keeps one row
    // above it in view.
    if (list != nullptr)
        for (int code = 0; code < VKParameterList::numMidiSources; ++code)
            if (relaxedLoad (list->midiControllerMap[code]) == index)
            {
                table->selectRow (code);
                table->scrollToEnsureRowIsOnscreen (juce::jmax (0, code - 1));
            }
}

VKAutomationContentV1::~VKAutomationContentV1()
{
    // The table was created with this content passed in, so it is destroyed first, while the rest
    // of the content still exists.
    table.reset();
}

void VKAutomationContentV1::resized()
{
    WhiteComponent::resized();
    const int w = getWidth(), h = getHeight();
    table->setBounds (11, 60, w - 22, h - 120);
    assignButton->setBounds (w - 122, h - 44, 26, 26);
    learnButton->setBounds (w - 89, h - 46, 26, 26);
    clearButton->setBounds (w - 56, h - 46, 26, 26);
    // Each column takes half the width less the borders. At the initial width of 460 that is (460
    // - 21) / 2 = 219, the width the columns were created with.
    table->getHeader().setColumnWidth (1, (w - 21) / 2);
    table->getHeader().setColumnWidth (2, (w - 21) / 2);
}

void VKAutomationContentV1::paint (juce::Graphics& g)
{
    WhiteComponent::paint (g);
    g.drawImageAt (icon, 18, 22);
    g.setColour (VKLookAndFeelWhite::titleColour_);
    // Language type 1 selects the Chinese title font; any other value uses the English one.
    g.setFont (VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::titleCNFontInfo_.getFont() : VKLookAndFeelWhite::titleENFontInfo_.getFont());
    g.drawText (GrwText::translate ("CPC"), juce::Rectangle<int> (55, 27, 200, 12), juce::Justification::topLeft, true);
}

void VKAutomationContentV1::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // Rows the table asks for beyond the map are left blank.
    if (! juce::isPositiveAndBelow (row, VKParameterList::numMidiSources))
        return;
    juce::String text;
    if (columnId == 1)
        text = controllerTexts_[row];
    else if (list != nullptr)
    {
        // Column 2 shows the mapped parameter's name. The cell stays empty for a map entry of -1,
        // an index past numParamEntries, or a missing parameter.
        const int p = relaxedLoad (list->midiControllerMap[row]);
        if (p >= 0 && p < list->numParamEntries && list->params != nullptr && list->params[p] != nullptr)
            text = list->params[p]->name;
    }
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
    g.drawText (text, juce::Rectangle<int> (20, 0, width, height), juce::Justification::centredLeft, false);
}

void VKAutomationContentV1::buttonClicked (juce::Button* button)
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    // Without a window or a list the click does nothing, and the window stays open.
    if (window == nullptr || list == nullptr)
        return;
    // Every button first unbinds this parameter: only the first source found mapped to it is reset
    // to -1. So clear just unbinds, and assign moves the binding to the selected row.
    for (int code = 0; code < VKParameterList::numMidiSources; ++code)
        if (relaxedLoad (list->midiControllerMap[code]) == index)
        {
            relaxedStore (list->midiControllerMap[code], (int32_t) -1);
            break;
        }
    if (button == assignButton.get())
    {
        const int row = table->getLastRowSelected();
        // With no selected row, assign leaves the parameter unbound, because the clearing above
        // has already run.
        if (row >= 0 && table->isRowSelected (row))
            relaxedStore (list->midiControllerMap[row], (int32_t) index);
    }
    else if (button == learnButton.get())
        relaxedStore (list->learnParameter, (int32_t) index);
    // Every handled click closes the window. When it was opened through popUpAutomationWindow,
    // this also deletes it.
    window->exitModalState (0);
}

//==============================================================================
VKAutomationWindowV1::VKAutomationWindowV1 (VKParameterList* list, int index) : VKWindowWhite ("CPC", true, true)
{
    content = std::make_unique<VKAutomationContentV1> (this, list, index);
    // The content stays owned by `content`, and the window sizes itself around the content's 460
    // by 600.
    setContentNonOwned (content.get(), true);
    AutomationWindowTexts::openWindows().add ({ list, juce::Component::SafePointer<juce::Component> (this) });
}

VKAutomationWindowV1::~VKAutomationWindowV1()
{
    auto& windows = AutomationWindowTexts::openWindows();
    // Walks backwards so removals do not shift entries still to be visited. Entries whose window
    // has already gone are dropped as well.
    for (int i = windows.size(); --i >= 0;)
        if (windows.getReference (i).second == nullptr || windows.getReference (i).second.getComponent() == this)
            windows.remove (i);
    // The window is detached from the content before the content is freed, so it never points at a
    // deleted component.
    clearContentComponent();
    content.reset();
}

std::unique_ptr<VKWindowWhite> createAutomationWindow (VKParameterList* list, int index)
{
    auto window = std::make_unique<VKAutomationWindowV1> (list, index);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a primary display, the window is sized against a 1280 by 800 area at the origin.
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 800);
    // No larger than the screen it opens on, so that the buttons at its foot stay in reach.
    window->setResizeLimits (380, 400, juce::jmax (380, area.getWidth()), juce::jmax (400, area.getHeight()));
    window->setBounds (area.withSizeKeepingCentre (window->getWidth(), window->getHeight()));
    window->setAlwaysOnTop (true);
    return window;
}

void closeAutomationWindows (VKParameterList* list)
{
    // A copy, not a reference: ending a modal state deletes the window, and its destructor removes
    // entries from the shared array while this loop runs.
    auto windows = AutomationWindowTexts::openWindows();
    for (auto& [owner, window] : windows)
        if (owner == list && window != nullptr)
        {
            // Ending the modal state deletes the window; one held elsewhere is its holder's.
            if (window->isCurrentlyModal (false))
                window->exitModalState (0);
        }
}

void VKAutomationControl::popUpAutomationWindow()
{
    auto* window = createAutomationWindow (parameterList, index).release();
    window->setVisible (true);
    // Non-blocking: the window deletes itself when its modal state ends.
    window->enterModalState (true, nullptr, true);
}
