/*
 * Browses and saves riff presets. RiffPresetContent adds signature and type filters to the shared
 * preset table and decides which entries pass. VKRiffLoadWindowV1 hosts that content in an
 * always-on-top window, and refresh rereads and refilters it. VKRiffSaveWindowV1 adds riff fields
 * to the save dialog and writes a copy of the edited riff, copying the fields back only after the
 * write succeeds. The combo boxes use the white look and feel, and each destructor detaches it
 * before the boxes are destroyed.
 */
#include "gui/riff/VKRiffFileWindows.h"

#include "base/AtomicFile.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "performance/VKMusicTables.h"
#include "performance/VKRiff.h"

#include <BinaryDataCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Expands to the data pointer and size pair of the numbered embedded resource.
#define GRW_RIFFWIN_ART(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace VKRiffFileWindowsDetail
{
juce::String folderOf (const juce::String& path)
{
    // Only '/' counts as a separator: "a/b/c.griff" gives "a/b", and "c.griff" gives an empty
    // folder.
    const int slash = path.lastIndexOfChar ('/');
    return slash < 0 ? juce::String() : path.substring (0, slash);
}

// A filter box of the table: "All" (id 1), then the items from id 2.
template <typename Items>
std::unique_ptr<VKSimpleComboBox> makeFilterBox (juce::ComboBox::Listener* listener, const Items& items, int count)
{
    auto box = std::make_unique<VKSimpleComboBox> (listener, GRW_RIFFWIN_ART (498));
    box->addItem ("All", 1);
    // Item i gets id i + 2, because id 1 is "All".
    for (int i = 0; i < count; ++i)
        box->addItem (items[i], i + 2);
    box->setSelectedId (1, juce::dontSendNotification);
    box->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    return box;
}

// A field of the save window: the items from id 1, `selected` (counted from 0) chosen.
template <typename Items>
std::unique_ptr<VKSimpleComboBox> makeFieldBox (const Items& items, int count, int selected)
{
    auto box = std::make_unique<VKSimpleComboBox> (nullptr, GRW_RIFFWIN_ART (542));
    for (int i = 0; i < count; ++i)
        box->addItem (items[i], i + 1);
    // Ids start at 1, so selected 0 picks the first item. A selected of -1 gives id 0, which
    // leaves the box empty.
    box->setSelectedId (selected + 1, juce::dontSendNotification);
    box->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    return box;
}

std::unique_ptr<FXLabelWhite> makeTextField (const char* data, int size, const juce::String& text)
{
    auto label = std::make_unique<FXLabelWhite> (nullptr, data, size);
    // A single click starts editing, and losing focus keeps the typed text.
    label->setEditable (true, false, false);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setText (text, juce::dontSendNotification);
    return label;
}
} // namespace VKRiffFileWindowsDetail

//==============================================================================
RiffPresetContent::RiffPresetContent (juce::Component* owner, KORParameterList* list, VKPresetManager& m)
    : PresetContent (owner, list, presetRiff, m)
{
    using namespace VKRiffFileWindowsDetail;
    signatureBox = makeFilterBox (this, TIME_SIGNATURES, numTimeSignatures);
    addAndMakeVisible (*signatureBox);
    typeBox = makeFilterBox (this, VKRiff::typeNames_, VKRiff::typeNames_.size());
    addAndMakeVisible (*typeBox);
    // The column names "Cat", "Signature" and "Type" are the keys that resized and paint use to
    // place the filter boxes.
    buildKindParts (std::make_unique<FXImageButton> (nullptr, GRW_RIFFWIN_ART (476)),
                    { { "Name", 130, 130, 0.2f },
                      { "LMTime", 120, 120, 0.17f },
                      { "Author", 120, 120, 0.12f },
                      { "Rat", 85, 85, 0.1f },
                      { "Key", 50, 50, 0.05f },
                      { "Quantize", 60, 60, 0.05f },
                      { "Signature", 60, 60, 0.08f },
                      { "BPM", 50, 50, 0.05f },
                      { "Type", 50, 50, 0.05f },
                      { "Cat", 80, 80, 0.09f } });
    setSize (1220, 420);
}

RiffPresetContent::~RiffPresetContent()
{
    // The look and feel is detached before the boxes are destroyed.
    typeBox->setLookAndFeel (nullptr);
    signatureBox->setLookAndFeel (nullptr);
    typeBox.reset();
    signatureBox.reset();
}

void RiffPresetContent::resized()
{
    layoutWithFilters ({ { { categoryBox.get(), "Cat" }, { signatureBox.get(), "Signature" }, { typeBox.get(), "Type" } } });
}

void RiffPresetContent::paint (juce::Graphics& g)
{
    paintWithFilters (g, { { { categoryBox.get(), "Cat" }, { signatureBox.get(), "Signature" }, { typeBox.get(), "Type" } } });
}

void RiffPresetContent::comboBoxChanged (juce::ComboBox* box)
{
    // Only the three filter boxes change which entries pass.
    if (box == categoryBox.get() || box == signatureBox.get() || box == typeBox.get())
        doFiltering();
}

void RiffPresetContent::loadPreset (const PresetInfo& info)
{
    // The page parses the file first; the edited riff takes the name only from a file that reads.
    chosen = info;
}

bool RiffPresetContent::passesFilters (const PresetInfo& p) const
{
    // Id 1 means "All". Any other choice must equal the entry's field, ignoring case, so the box
    // text is compared rather than its index.
    if ((categoryBox->getSelectedId() != 1 && ! p.category.equalsIgnoreCase (categoryBox->getText()))
        || (typeBox->getSelectedId() != 1 && ! p.type.equalsIgnoreCase (typeBox->getText()))
        || (signatureBox->getSelectedId() != 1 && ! p.timeSignature.equalsIgnoreCase (signatureBox->getText())))
        return false;
    const auto search = searchLabel->getText();
    // An empty search or "*" matches every entry that passed the boxes.
    if (search.isEmpty() || search.equalsIgnoreCase ("*"))
        return true;
    // Every field is a part match here, the category too.
    const juce::String fields[] = { p.author,        p.name, p.quantize, p.category, p.timeSignature,
                                    juce::String (p.tempo), p.key, p.type, timeText (p.modificationTime) };
    return std::any_of (std::begin (fields), std::end (fields), [&search] (const juce::String& f) { return f.containsIgnoreCase (search); });
}

//==============================================================================
VKRiffLoadWindowV1::VKRiffLoadWindowV1 (juce::ChangeListener* listener, KORParameterList* list)
    : VKWindowWhite ("presetWindow", false, false)
{
    if (listener != nullptr)
        addChangeListener (listener);
    // Unlike listener, list is dereferenced here, so it must not be null.
    riffContent = std::make_unique<RiffPresetContent> (this, list, *list->getPresetManager (presetRiff));
    // The window does not own the content; riffContent keeps it alive.
    setContentNonOwned (riffContent.get(), true);
    setAlwaysOnTop (true);
    const auto* monitor = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    // A 4096 square stands in when no display covers the window. The limits are never below 800 by
    // 400.
    const auto area = monitor != nullptr ? monitor->totalArea : juce::Rectangle<int> (0, 0, 4096, 4096);
    setResizeLimits (800, 400, juce::jmax (800, area.getWidth()), juce::jmax (400, area.getHeight()));
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

VKRiffLoadWindowV1::~VKRiffLoadWindowV1()
{
    // The content is detached first, so the window never holds a deleted component.
    clearContentComponent();
    riffContent.reset();
    setLookAndFeel (nullptr);
}

void VKRiffLoadWindowV1::refresh()
{
    // Rereads the presets from disk, then refilters and redraws the tree.
    riffContent->manager.refreshContent();
    riffContent->doFiltering();
    riffContent->tree.update (false);
}

//==============================================================================
VKRiffSaveWindowV1::VKRiffSaveWindowV1 (KORParameterList* list, VKRiff* riff, int timeSignature, int quantize, int tempo)
    : PresetSaveDialog (nullptr, list, presetRiff), editedRiff (riff)
{
    using namespace VKRiffFileWindowsDetail;
    jassert (riff != nullptr);
    if (! nameLabel->getText().equalsIgnoreCase (riff->name))
        nameLabel->setText (riff->name.removeCharacters ("*"), juce::dontSendNotification);

    titleIcon = std::make_unique<FXImageButton> (nullptr, GRW_RIFFWIN_ART (476));
    addAndMakeVisible (*titleIcon);
    // Category ids start at 1, one above the stored index.
    categoryBox->setSelectedId (riff->category + 1, juce::dontSendNotification);

    keyBox = makeFieldBox (NOTE_NAMES, 12, riff->key);
    typeBox = makeFieldBox (VKRiff::typeNames_, VKRiff::typeNames_.size(), riff->type);
    signatureBox = makeFieldBox (TIME_SIGNATURES, numTimeSignatures, timeSignature);
    quantizeBox = makeFieldBox (QUANTIZES, numQuantizes, quantize);
    // Tempo and chord are free text; savePreset parses the tempo.
    bpmLabel = makeTextField (GRW_RIFFWIN_ART (545), juce::String (tempo));
    chordLabel = makeTextField (GRW_RIFFWIN_ART (546), riff->chord);
    for (juce::Component* c : std::initializer_list<juce::Component*> { keyBox.get(), typeBox.get(), signatureBox.get(),
                                                                        quantizeBox.get(), bpmLabel.get(), chordLabel.get() })
        addAndMakeVisible (*c);

    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    setSize (520, 406);
}

VKRiffSaveWindowV1::~VKRiffSaveWindowV1()
{
    // The look and feel is detached from each box before it is reset.
    for (auto* box : { typeBox.get(), keyBox.get(), signatureBox.get(), quantizeBox.get() })
        box->setLookAndFeel (nullptr);
    chordLabel.reset();
    bpmLabel.reset();
    typeBox.reset();
    keyBox.reset();
    signatureBox.reset();
    quantizeBox.reset();
    setLookAndFeel (nullptr);
}

int VKRiffSaveWindowV1::tempoFromText (const juce::String& text)
{
    auto t = text.getCharPointer();
    // Skips leading spaces, takes an optional sign, then reads digits until the first non-digit.
    // No digits give 0.
    while (t.isWhitespace())
        ++t;
    bool negative = false;
    if (*t == '-' || *t == '+')
        negative = t.getAndAdvance() == '-';
    int64_t value = 0;
    for (; t.isDigit(); ++t)
        value = std::min<int64_t> (value * 10 + (*t - '0'), (int64_t) std::numeric_limits<int>::max());
    return (int) (negative ? -value : value);
}

int VKRiffSaveWindowV1::storedTempo (const juce::String& text)
{
    // Empty or negative text parses to 0 or less and ends up at minTempo.
    return juce::jlimit (VKRiff::minTempo, VKRiff::maxTempo, tempoFromText (text));
}

void VKRiffSaveWindowV1::resized()
{
    layoutCommon();
    // resized can run before the riff fields exist. chordLabel is made last of them, so its
    // presence means all the others exist too.
    if (chordLabel == nullptr)
        return;
    // The riff rows sit 36 px apart below the category row.
    bpmLabel->setBounds (422, categoryBox->getY(), 60, 26);
    signatureBox->setBounds (122, categoryBox->getY() + 36, 100, 26);
    quantizeBox->setBounds (382, signatureBox->getY(), 100, 26);
    keyBox->setBounds (122, signatureBox->getY() + 36, 100, 26);
    typeBox->setBounds (382, keyBox->getY(), 100, 26);
    chordLabel->setBounds (122, typeBox->getY() + 36, 360, 26);
}

void VKRiffSaveWindowV1::paint (juce::Graphics& g)
{
    paintCommon (g);
    const auto left = juce::Justification::centredLeft;
    const std::tuple<const char*, int, int, int> captions[] = {
        { "BPM", 342, bpmLabel->getY(), 80 },     { "Signature", 41, signatureBox->getY(), 80 },
        { "Quantize", 301, quantizeBox->getY(), 80 }, { "Key", 41, keyBox->getY(), 80 },
        { "Type", 301, typeBox->getY(), 80 },    { "Chord", 41, chordLabel->getY(), 80 },
    };
    for (const auto& [key, x, y, w] : captions)
        g.drawText (GrwText::translate (key), x, y + 6, w, 14, left, true);
}

bool VKRiffSaveWindowV1::savePreset (const juce::String& path)
{
    // Nothing is written without a riff and a parameter list.
    if (editedRiff == nullptr || paramList == nullptr)
        return false;
    const auto folder = VKRiffFileWindowsDetail::folderOf (path);
    // The name is the part after the last '/' up to the last '.': "riffs/Funk.v2.griff" gives
    // "Funk.v2".
    const auto fileName = path.substring (path.lastIndexOfChar ('/') + 1);
    const int dot = fileName.lastIndexOfChar ('.');

    // Everything goes into a copy first: a riff whose file could not be written keeps its name,
    // folder, fields and unsaved mark.
    VKRiff written = *editedRiff;
    written.folder = folder;
    written.name = dot < 0 ? fileName : fileName.substring (0, dot);
    written.author = authorLabel->getText();
    // The boxes' zero-based positions are stored, the reverse of the +1 used in the constructor.
    written.category = categoryBox->getSelectedItemIndex();
    written.key = keyBox->getSelectedItemIndex();
    written.timeSignature = signatureBox->getSelectedItemIndex();
    written.quantize = quantizeBox->getSelectedItemIndex();
    written.type = typeBox->getSelectedItemIndex();
    written.tempo = storedTempo (bpmLabel->getText());
    written.chord = chordLabel->getText();
    // A failed write returns here, with editedRiff untouched.
    if (! paramList->saveRiff (written))
        return false;

    auto& riff = *editedRiff;
    riff.folder = written.folder;
    riff.name = written.name;
    riff.author = written.author;
    riff.category = written.category;
    riff.key = written.key;
    riff.timeSignature = written.timeSignature;
    riff.quantize = written.quantize;
    riff.type = written.type;
    riff.tempo = written.tempo;
    riff.chord = written.chord;
    // Only now, after a successful write, is the riff marked saved.
    riff.setSaveState (true);
    // The folder is remembered as the riff path for the next save.
    paramList->riffFilePath = riff.folder;

    // The file name is rebuilt from the sanitised name plus ".griff", so it can differ from the
    // path passed in. The manager is told about that file and selects it.
    const auto file = juce::File (riff.folder).getChildFile (GrwFiles::sanitiseFileName (riff.name) + ".griff");
    manager->fileCreated (file);
    manager->usePreset (file.getFullPathName(), true);
    // Closes the dialog with result 1 only when it is running modally.
    if (isCurrentlyModal (false))
        exitModalState (1);
    return true;
}

#undef GRW_RIFFWIN_ART
