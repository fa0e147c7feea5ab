/*
 * Provides the save dialogs of the preset browsers. The base fills the name, author and category
 * fields from the manager's current preset and keeps that preset's folder. Save checks the name,
 * builds the path from the folder, the name and the first extension, and asks before replacing a
 * file. It then calls the kind's savePreset, which builds XML, writes it through writeDocument and
 * makes the new file the manager's current preset. On success the dialog hides and notifies its
 * change listener. All prompts go through PresetPrompts so tests can answer them.
 */
#include "gui/presets/PresetSaveDialog.h"

#include "base/LocalAppInfo.h"
#include "engine/VKInstrument.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/presets/PresetContent.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "performance/VKMusicTables.h"

#include <BinaryDataCommon.h>

#include <cmath>

// Expands to the data pointer and its size for one BinaryDataCommon resource, which is the
// argument pair the image constructors take.
#define GRW_SAVE_ART(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

// The Dist and Type choices of the global dialog; the chosen text is written unchanged into the
// preset.
const juce::StringArray GlobalPresetSaveDialog::distStrings_ { "Clean", "Overdrive", "Distortion", "Metal" };
const juce::StringArray GlobalPresetSaveDialog::typeStrings_ { "Lead", "Rhythm", "Strum", "Ambience", "Other" };
// Maps the lowercase code that follows the app name in a database name to the library name written
// as the preset's Lib attribute.
const std::unordered_map<juce::String, juce::String> GlobalPresetSaveDialog::dbTypeMap_ {
    { "nk", "Neck" },   { "bg", "Bridge" },  { "md", "Middle" },   { "nm", "Neck+Middle" }, { "mb", "Middle+Bridge" },
    { "pk", "Pick" },   { "fg", "Finger" },  { "th", "Thumb" },    { "st", "Strum" },       { "hi", "High G" },
    { "lo", "Low G" },  { "exp", "Expert" }, { "mas", "Master" },  { "bt", "Both" },        { "sl", "Slide" },
};

namespace PresetSaveText
{
// A dot is forbidden as well, so the extension that save appends is the only dot in the file name.
constexpr const char* forbidden = "/\\:*.?\"<>|";

// Example: "a/b/c.x" gives "a/b"; a path without '/' gives an empty folder.
juce::String folderOf (const juce::String& path)
{
    const int slash = path.lastIndexOfChar ('/');
    return slash < 0 ? juce::String() : path.substring (0, slash);
}
} // namespace PresetSaveText

//==============================================================================
PresetSaveDialog::PresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, PresetType kind)
    : WhiteComponent (nullptr, false), paramList (list), presetType (kind)
{
    // The rest of the constructor dereferences manager without checking, so `list` must be
    // non-null and must have a manager for `kind`.
    manager = list != nullptr ? list->getPresetManager ((int) kind) : nullptr;
    jassert (manager != nullptr);
    if (listener != nullptr)
        addChangeListener (listener);
    backgroundColour = juce::Colour (0xfff6f6f6);

    const auto textButton = [this] (const char* text) {
        auto b = std::make_unique<FXClickTextButton> (this, GRW_SAVE_ART (538));
        b->setButtonText (text);
        b->hasCustomTextColour = true;
        b->customTextColour = juce::Colour (0xff3c3c3c);
        addAndMakeVisible (*b);
        return b;
    };
    browseButton = textButton ("Browse");
    saveButton = textButton ("Save");

    closeButton = std::make_unique<FXClickButton> (this, GRW_SAVE_ART (503), true);
    closeButton->hoverImage = VKImageControl::loadImage (GRW_SAVE_ART (463));
    addAndMakeVisible (*closeButton);

    const auto current = manager->currentPreset;
    categoryBox = std::make_unique<VKSimpleComboBox> (nullptr, GRW_SAVE_ART (543));
    addAndMakeVisible (*categoryBox);
    // Item ids start at 1 because a ComboBox id of 0 means no selection. The current category is
    // matched ignoring case; with no match the box stays empty, and savePreset then uses the first
    // category.
    for (int i = 0; i < numCategories; ++i)
    {
        categoryBox->addItem (CATEGORIES[i], i + 1);
        if (current.category.equalsIgnoreCase (CATEGORIES[i]))
            categoryBox->setSelectedId (i + 1, juce::dontSendNotification);
    }
    // Paired with the reset in the destructor, so the box no longer refers to the shared
    // look-and-feel once it goes away.
    categoryBox->setLookAndFeel (&VKLookAndFeelWhite::getDefault());

    const auto field = [this] (const juce::String& text) {
        auto l = std::make_unique<FXLabelWhite> (nullptr, GRW_SAVE_ART (546));
        // A single click starts editing, and losing focus keeps the typed text.
        l->setEditable (true, false, false);
        l->setJustificationType (juce::Justification::centredLeft);
        l->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*l);
        return l;
    };
    authorLabel = field (current.author);
    nameLabel = field (current.name);

    folderPath = PresetSaveText::folderOf (current.path);
    // Example: an extension "e" gives "*.e", and save takes substring(1) of it to get ".e".
    fileFilter = "*." + manager->getExtensions()[0];
    title = titleFor (manager->displayName);
}

// Example: "FX-EQ" gives "Save EQ Preset", "Presets" gives "Save Preset", and an unlisted name "X"
// gives "Save X".
juce::String PresetSaveDialog::titleFor (const juce::String& library)
{
    // The dialog says what it does and for what: the libraries' folder names are no title.
    const std::pair<const char*, const char*> names[] = { { "Presets", "" },          { "FX-Comp", "Compressor " },
                                                          { "FX-EQ", "EQ " },          { "FX-Echo", "Delay " },
                                                          { "FX-Reverb", "Reverb " },  { "Amp", "Amp " } };
    for (const auto& [folder, kind] : names)
        if (library == folder)
            return juce::String ("Save ") + kind + "Preset";
    return "Save " + library;
}

PresetSaveDialog::~PresetSaveDialog()
{
    categoryBox->setLookAndFeel (nullptr);
}

// Returns an empty string when the name is acceptable; otherwise returns the message that save
// shows. "a.b" is rejected because of its dot.
juce::String PresetSaveDialog::nameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "Name cannot be empty.";
    if (name.containsAnyOf (PresetSaveText::forbidden))
        return "Name cannot contain /\\:*.?\"<>|";
    return {};
}

bool PresetSaveDialog::writeDocument (const juce::XmlElement& document, const juce::String& path)
{
    const juce::File file (path);
    // An empty or relative path, or a path whose folder does not exist, fails before anything is
    // written.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.getParentDirectory().isDirectory())
        return false;
    // Written whole or not at all: a failed write must not leave half a preset behind.
    return file.replaceWithText (document.toString (juce::XmlElement::TextFormat()), false, false, "\r\n");
}

// Close only hides the dialog, so the listener gets no change message.
void PresetSaveDialog::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
        save();
    else if (button == browseButton.get())
        browse();
    else if (button == closeButton.get())
        setVisible (false);
}

void PresetSaveDialog::save()
{
    const auto name = nameLabel->getText();
    const auto problem = nameProblem (name);
    if (problem.isNotEmpty())
    {
        PresetPrompts::nativeMessage() (problem);
        return;
    }

    // Example: folder "/p", name "Lead" and filter "*.e" give "/p/Lead.e".
    presetPath = folderPath + "/" + name + fileFilter.substring (1);
    // Only the confirming answer (1) continues. Cancel, Escape or the close button leave the
    // dialog open and nothing is written.
    if (juce::File (presetPath).exists()
        && PresetPrompts::ask ("Warning", "The file already exists. Do you want to replace it?", VKAlertWindow::replaceAnswer) != 1)
        return;

    // After a failure the dialog stays open, so the user can pick another folder with Browse and
    // try again.
    if (savePreset (presetPath))
    {
        setVisible (false);
        sendChangeMessage();
        return;
    }
    PresetPrompts::tell ("Warning", "Failed to save the preset, please check if the specified directory does exist on the file system!");
}

void PresetSaveDialog::browse()
{
    juce::StringArray patterns;
    for (const auto& e : manager->getExtensions())
        patterns.add ("*." + e);

    PresetPrompts::ChooserRequest request;
    request.title = "Save File As";
    request.start = juce::File (folderPath);
    // Every extension of the manager is offered, joined with ';'. Overwrite warnings stay off here
    // because save asks about replacing.
    request.patterns = patterns.joinIntoString (";");
    request.mode = PresetPrompts::ChooserRequest::Mode::saveFile;
    const auto chosen = PresetPrompts::choose (request);
    // A cancelled chooser returns a default File, which leaves the folder and the name as they
    // were.
    if (chosen == juce::File())
        return;

    // Only the folder and the bare name are kept; save adds the first extension again. Example:
    // "/a/b/Lead.e" gives folder "/a/b" and name "Lead".
    const auto full = chosen.getFullPathName();
    folderPath = PresetSaveText::folderOf (full);
    const auto fileName = full.substring (full.lastIndexOfChar ('/') + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    nameLabel->setText (dot < 0 ? fileName : fileName.substring (0, dot), juce::dontSendNotification);
    // The folder path is painted by paintCommon rather than shown by a child component, so it
    // needs a repaint.
    repaint();
}

void PresetSaveDialog::paintCommon (juce::Graphics& g)
{
    WhiteComponent::paint (g);
    const auto tf = PresetContent::titleFont();
    g.setFont (tf);
    g.setColour (VKLookAndFeelWhite::titleColour_);
    // The text box is as wide as the measured title, rounded up, so the title is never cut.
    g.drawText (title, 65, 25, (int) std::ceil (tf.getStringWidthFloat (title)), 18, juce::Justification::centred, true);

    g.setFont (PresetContent::textFont());
    g.setColour (VKLookAndFeelWhite::textColour_);
    const auto left = juce::Justification::centredLeft;
    g.drawText (GrwText::translate ("Path"), 42, 78, 32, 14, left, true);
    g.drawText (folderPath, 80, 78, 410, 14, left, true);
    // The captions take their y from the fields, so they follow whatever layoutCommon set.
    g.drawText (GrwText::translate ("Name"), 41, nameLabel->getY() + 6, 54, 14, left, true);
    g.drawText (GrwText::translate ("Author"), 41, authorLabel->getY() + 6, 44, 14, left, true);
    g.drawText (GrwText::translate ("Cat"), 41, categoryBox->getY() + 6, 54, 14, left, true);
}

// Rows are stacked 36 px apart from the name row down: name, Browse, author, category. titleIcon
// is set only by the subclasses, hence the null check.
void PresetSaveDialog::layoutCommon()
{
    WhiteComponent::resized();
    if (titleIcon != nullptr)
        titleIcon->setBounds (22, 21, 27, 27);
    nameLabel->setBounds (122, 108, 360, 26);
    browseButton->setBounds (392, nameLabel->getY() + 36, 90, 20);
    authorLabel->setBounds (122, browseButton->getY() + 36, 360, 26);
    categoryBox->setBounds (122, authorLabel->getY() + 36, 200, 26);
    // Save is anchored to the bottom, so in the taller global dialog (342 rather than 316) it sits
    // below the extra Dist/Type row.
    saveButton->setBounds (392, getHeight() - 48, 90, 20);
    closeButton->setBounds (getWidth() - 41, 22, 26, 26);
}

//==============================================================================
FXPresetSaveDialog::FXPresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, PresetType kind)
    : PresetSaveDialog (listener, list, kind)
{
    // The picture of the browser the preset will show in.
    titleIcon = FXPresetContent::kindIcon (kind);
    addAndMakeVisible (*titleIcon);
    setSize (520, 316);
}

void FXPresetSaveDialog::paint (juce::Graphics& g)
{
    paintCommon (g);
}

void FXPresetSaveDialog::resized()
{
    layoutCommon();
}

// For amp presets the category is passed as an index, found by exact match and 0 when none
// matches. Other kinds get the FX XML with Author, Category and a Rating of 0; a null document is
// passed through as a failure.
std::unique_ptr<juce::XmlElement> FXPresetSaveDialog::buildDocument (KORParameterList& list, PresetType kind,
                                                                     const juce::String& author, const juce::String& category)
{
    if (kind == presetAmp)
    {
        int index = 0;
        for (int i = 0; i < numCategories; ++i)
            if (category == CATEGORIES[i])
                index = i;
        return list.createAmpPresetXml (author, index);
    }
    auto document = list.createFXPresetXml ((int) kind);
    if (document == nullptr)
        return nullptr;
    document->setAttribute ("Author", author);
    document->setAttribute ("Category", category);
    document->setAttribute ("Rating", 0);
    return document;
}

bool FXPresetSaveDialog::savePreset (const juce::String& path)
{
    const int selected = categoryBox->getSelectedItemIndex();
    // No selection (-1) falls back to the first category.
    const juce::String category = CATEGORIES[selected < 0 ? 0 : selected];
    auto document = buildDocument (*paramList, presetType, authorLabel->getText(), category);
    if (document == nullptr || ! writeDocument (*document, path))
        return false;
    // The manager learns of the new file first and is then told to use it, so the browser can show
    // it as the current preset.
    manager->fileCreated (juce::File (path));
    manager->usePreset (path, true);
    return true;
}

//==============================================================================
GlobalPresetSaveDialog::GlobalPresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, VKInstrument* inst)
    : PresetSaveDialog (listener, list, presetGlobal), instrument (inst)
{
    titleIcon = std::make_unique<FXImageButton> (nullptr, GRW_SAVE_ART (475));
    addAndMakeVisible (*titleIcon);

    const auto current = manager->currentPreset;
    // Preselects the item that equals the current value exactly. With no match the box stays empty
    // and its empty text is what gets saved.
    const auto makeBox = [this] (const juce::StringArray& items, const juce::String& chosen) {
        auto box = std::make_unique<VKSimpleComboBox> (nullptr, GRW_SAVE_ART (542));
        addAndMakeVisible (*box);
        for (int i = 0; i < items.size(); ++i)
        {
            box->addItem (items[i], i + 1);
            if (items[i] == chosen)
                box->setSelectedId (i + 1, juce::dontSendNotification);
        }
        box->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
        return box;
    };
    distBox = makeBox (distStrings_, current.dist);
    typeBox = makeBox (typeStrings_, current.type);
    setSize (520, 342);
}

// Look-and-feel is cleared before each box is destroyed; the base destructor does the same for
// categoryBox afterwards.
GlobalPresetSaveDialog::~GlobalPresetSaveDialog()
{
    distBox->setLookAndFeel (nullptr);
    typeBox->setLookAndFeel (nullptr);
    distBox.reset();
    typeBox.reset();
}

juce::String GlobalPresetSaveDialog::libraryName (const juce::String& databaseName)
{
    const int skip = (int) LocalAppInfo::getInstance().getAppName().size();
    // Skips as many characters as the app name has, then looks up the lowercase rest. Example:
    // with a three-letter app name, a database name ending in "NK" after those three gives "Neck".
    // Names shorter than the app name, or unknown codes, give an empty string.
    const auto code = databaseName.length() < skip ? juce::String() : databaseName.substring (skip).toLowerCase();
    const auto found = dbTypeMap_.find (code);
    return found == dbTypeMap_.end() ? juce::String() : found->second;
}

void GlobalPresetSaveDialog::paint (juce::Graphics& g)
{
    paintCommon (g);
    const auto left = juce::Justification::centredLeft;
    g.drawText (GrwText::translate ("Dist"), 41, distBox->getY() + 6, 54, 14, left, true);
    // The Type caption is placed from the Dist box's x: 122 + 176 = 298, which is left of the Type
    // box at 382.
    g.drawText (GrwText::translate ("Type"), distBox->getX() + 176, typeBox->getY() + 6, 54, 14, left, true);
}

void GlobalPresetSaveDialog::resized()
{
    layoutCommon();
    // Dist and Type share one row, one 36 px step below the category box.
    distBox->setBounds (122, categoryBox->getY() + 36, 100, 26);
    typeBox->setBounds (382, categoryBox->getY() + 36, 100, 26);
}

bool GlobalPresetSaveDialog::savePreset (const juce::String& path)
{
    // Without an instrument the database name is empty, so the Lib attribute is written empty.
    const auto databaseName = instrument != nullptr ? instrument->currentDBName : juce::String();
    auto document = paramList->saveState();
    if (document == nullptr)
        return false;
    document->setAttribute ("Author", authorLabel->getText());
    document->setAttribute ("Category", categoryBox->getText());
    document->setAttribute ("Dist", distBox->getText());
    document->setAttribute ("Type", typeBox->getText());
    document->setAttribute ("Lib", libraryName (databaseName));
    // A newly saved preset always starts unrated; ratings are set later from the browser.
    document->setAttribute ("Rating", 0);
    if (! writeDocument (*document, path))
        return false;
    manager->fileCreated (juce::File (path));
    manager->usePreset (path, true);
    return true;
}

#undef GRW_SAVE_ART
