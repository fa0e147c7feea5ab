// The save dialogs, the preset bars with their browser window, and the tune-file bar.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "base/LocalAppInfo.h"
#include "base/XmlFiles.h"
#include "engine/VKSamplePool.h"
#include "gui/presets/PresetBar.h"
#include "gui/presets/PresetContent.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/presets/PresetSaveDialog.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/FactoryPresets.h"
#include "params/KORParameterList.h"

namespace
{
// What the boxes and choosers were asked, with scripted answers.
struct ScriptedPrompts
{
    // The constructor swaps the three process-wide prompt hooks for lambdas that record each call
    // and answer from the fields below, so the code under test never opens a real box or chooser.
    // The lambdas capture this, so the object must outlive every call that can prompt.
    ScriptedPrompts()
    {
        // Each alert is stored as "title|message" with its confirm word beside it. Questions get
        // answer back, while plain warnings always get 1. In the overwrite test, 0 keeps the old
        // file and 1 replaces it.
        PresetPrompts::alert() = [this] (const juce::String& title, const juce::String& message, bool question, const juce::String& confirm) {
            alerts.add (title + "|" + message);
            confirmWords.add (confirm);
            return question ? answer : 1;
        };
        PresetPrompts::nativeMessage() = [this] (const juce::String& message) { native.add (message); };
        // Every chooser request is kept for the tests to inspect, and the reply is chosen. Tests
        // use a default-constructed File where the user cancels.
        PresetPrompts::chooser() = [this] (const PresetPrompts::ChooserRequest& r) {
            requests.push_back (r);
            return chosen;
        };
    }
    // The hooks stay installed after this object dies unless they are restored here, and they
    // would then call into freed memory.
    ~ScriptedPrompts() { PresetPrompts::restoreDefaults(); }

    juce::StringArray alerts, native, confirmWords;
    std::vector<PresetPrompts::ChooserRequest> requests;
    // This is the reply to questions only. It defaults to 1, which the tests treat as the
    // confirming choice.
    int answer = 1;
    juce::File chosen;
};

// A parameter list whose libraries live in a fresh folder each.
struct PresetDialogs : ::testing::Test
{
    // Gives every manager under test its own empty folder, named by its kind number, inside one
    // temp folder, so each test starts with empty libraries. createDirectory also creates the temp
    // folder itself on the first pass.
    PresetDialogs()
    {
        folder = juce::File::createTempFile ("presets");
        for (int kind : { 0, 1, 2, 3, 4, 10 })
        {
            auto* m = list.getPresetManager (kind);
            const auto dir = folder.getChildFile (juce::String (kind));
            dir.createDirectory();
            m->fillTreeNode (m->root, dir.getFullPathName(), false);
            m->refreshPresetList();
            // Each manager gets a current preset path inside its own library under the first
            // extension it accepts; no file by that name is ever written.
            m->currentPreset.path = dir.getFullPathName() + "/Preset." + m->getExtensions()[0];
        }
    }
    // Everything the tests saved lives under folder, so one recursive delete cleans up.
    ~PresetDialogs() override { folder.deleteRecursively(); }

    // Returns the root path that the constructor set through fillTreeNode, which is the per-kind
    // folder.
    juce::String libraryOf (int kind) { return list.getPresetManager (kind)->root.path; }

    // Saves through the dialog's Save button with the given name.
    static void saveAs (PresetSaveDialog& d, const juce::String& name)
    {
        // The name is set without notification so no label listener reacts, and Save is then
        // pressed through the dialog's own button handler.
        d.nameLabel->setText (name, juce::dontSendNotification);
        d.buttonClicked (d.saveButton.get());
    }

    juce::File folder;
    KORParameterList list { nullptr, nullptr, nullptr };
    // Declared last, so the hooks are in place before any test body runs and are restored before
    // list is destroyed.
    ScriptedPrompts prompts;
};
} // namespace

// A save dialog is headed by the picture of the browser its preset will show in: the amp's for
// amp presets, the effects' sliders for the effect kinds.
TEST_F (PresetDialogs, EachSaveDialogShowsThePictureOfItsBrowser)
{
    // Returns the picture of an FXImageButton, or an invalid image for any other component or for
    // null, since dynamic_cast of null yields null.
    const auto pictureOf = [] (juce::Component* c) {
        auto* button = dynamic_cast<FXImageButton*> (c);
        return button != nullptr ? button->image : juce::Image();
    };
    // Invalid images never match, so two missing pictures fail the check instead of passing it.
    // Otherwise the images must have equal bounds and equal pixels everywhere.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    juce::Image effects, amp;
    // Every effect kind is expected to share one picture, so effects simply ends up holding the
    // last one seen. The final check then shows that the amp picture differs from it.
    for (const auto kind : { presetComp, presetEcho, presetEQ, presetReverb, presetAmp })
    {
        SCOPED_TRACE (kind);
        FXPresetSaveDialog dialog (nullptr, &list, kind);
        FXPresetContent browser (nullptr, &list, kind, *list.getPresetManager (kind));
        const auto shown = pictureOf (dialog.titleIcon.get());
        EXPECT_TRUE (same (shown, pictureOf (browser.iconButton.get())));
        (kind == presetAmp ? amp : effects) = shown;
    }
    EXPECT_FALSE (same (amp, effects));
}

TEST_F (PresetDialogs, NamesAreCheckedBeforeAnythingIsWritten)
{
    FXPresetSaveDialog dialog (nullptr, &list, presetComp);
    dialog.setVisible (true);
    // This produces eleven rejections: the empty name first, then one for each of the ten
    // forbidden characters placed between two letters. Each goes through the native-message hook,
    // and no file reaches the manager.
    saveAs (dialog, "");
    for (auto c : juce::String ("/\\:*.?\"<>|"))
        saveAs (dialog, juce::String ("a") + juce::String::charToString (c) + "b");
    ASSERT_EQ (prompts.native.size(), 11);
    EXPECT_EQ (prompts.native[0], "Name cannot be empty.");
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ (prompts.native[i], "Name cannot contain /\\:*.?\"<>|");
    EXPECT_EQ (list.getPresetManager (presetComp)->presetList.size(), 0u);

    // A name made only of spaces passes the check and is written without trimming, and a
    // successful save hides the dialog.
    saveAs (dialog, "   ");
    EXPECT_TRUE (juce::File (libraryOf (1) + "/   .fxcompstate").existsAsFile());
    EXPECT_FALSE (dialog.isVisible());

    // Browse takes folder and name from the chosen file, cut at its last dot.
    prompts.chosen = folder.getChildFile ("1/a.b.fxcompstate");
    dialog.buttonClicked (dialog.browseButton.get());
    EXPECT_EQ (prompts.requests.back().title, "Save File As");
    EXPECT_EQ (prompts.requests.back().patterns, "*.fxcompstate");
    EXPECT_EQ (dialog.nameLabel->getText(), "a.b");
    dialog.buttonClicked (dialog.saveButton.get());
    EXPECT_EQ (prompts.native.size(), 12);
    // A file with no dot keeps its whole name. A cancelled chooser, given as the empty File,
    // leaves the name field as it was.
    prompts.chosen = folder.getChildFile ("1/plain");
    dialog.buttonClicked (dialog.browseButton.get());
    EXPECT_EQ (dialog.nameLabel->getText(), "plain");
    prompts.chosen = juce::File();
    dialog.buttonClicked (dialog.browseButton.get());
    EXPECT_EQ (dialog.nameLabel->getText(), "plain");
}

TEST_F (PresetDialogs, OverwriteAsksAndMissingFolderFails)
{
    FXPresetSaveDialog dialog (nullptr, &list, presetComp);
    dialog.setVisible (true);
    const juce::File file (libraryOf (1) + "/Keep.fxcompstate");
    // Rating 5 marks the old content, so a later Rating of 0 shows the file was rewritten by the
    // dialog.
    file.replaceWithText ("<Compressor Author=\"old\" Rating=\"5\"/>");

    // Each pass adds exactly one alert, so alerts[answer] is this pass's question. Answer 0 keeps
    // the file and the open dialog. Answer 1 rewrites the file and closes the dialog.
    for (int answer : { 0, 1 })
    {
        prompts.answer = answer;
        saveAs (dialog, "Keep");
        ASSERT_EQ (prompts.alerts.size(), answer + 1);
        EXPECT_TRUE (prompts.alerts[answer].startsWith ("Warning|The file already exists"));
        EXPECT_EQ (prompts.confirmWords[answer], "Replace");
        const auto doc = GrwXml::parseComplete (file);
        EXPECT_EQ (doc->getIntAttribute ("Rating"), answer == 0 ? 5 : 0);
        EXPECT_EQ (dialog.isVisible(), answer == 0);
    }
    auto* m = list.getPresetManager (presetComp);
    // Two saves of the same name leave a single listed preset, and it becomes the current one.
    EXPECT_EQ (m->presetList.size(), 1u);
    EXPECT_EQ (m->currentPreset.name, "Keep");

    dialog.setVisible (true);
    // A target folder that does not exist makes the save fail with a warning. The dialog stays
    // open and the manager's list and current preset are untouched, so the writer does not create
    // folders.
    dialog.folderPath = folder.getChildFile ("missing").getFullPathName();
    saveAs (dialog, "Lost");
    EXPECT_TRUE (prompts.alerts.getReference (prompts.alerts.size() - 1).startsWith ("Warning|Failed to save the preset"));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (m->presetList.size(), 1u);
    EXPECT_EQ (m->currentPreset.name, "Keep");
}

TEST_F (PresetDialogs, EffectAndAmpDocumentsLoadBack)
{
    struct Case
    {
        PresetType kind;
        const char* tag;
        // These are an inclusive range of parameter indices. The expected count of Parameter
        // children is last - first + 1; for example, Compressor's 44..55 gives 12.
        int first, last;
    };
    const Case cases[] = {
        { presetComp, "Compressor", 44, 55 },
        { presetEcho, "Delay", 114, 177 },
        { presetEQ, "EQ", 56, 113 },
        { presetReverb, "Reverb", 178, 187 },
    };
    for (const auto& c : cases)
    {
        FXPresetSaveDialog dialog (nullptr, &list, c.kind);
        // With nothing selected, the effect document still gets "Rock" as its category.
        dialog.categoryBox->setSelectedId (0, juce::dontSendNotification); // nothing chosen: "Rock"
        dialog.authorLabel->setText ("Me", juce::dontSendNotification);
        saveAs (dialog, "Doc");
        const auto path = dialog.presetPath;
        const auto doc = GrwXml::parseComplete (juce::File (path));
        ASSERT_NE (doc, nullptr) << c.tag;
        EXPECT_EQ (doc->getTagName(), c.tag);
        // Author, Category and Rating must be the last three attributes, in that order, whatever
        // comes before them.
        const int n = doc->getNumAttributes();
        ASSERT_GE (n, 3);
        EXPECT_EQ (doc->getAttributeName (n - 3), "Author");
        EXPECT_EQ (doc->getAttributeName (n - 2), "Category");
        EXPECT_EQ (doc->getAttributeName (n - 1), "Rating");
        EXPECT_EQ (doc->getStringAttribute ("Category"), "Rock");
        int parameters = 0;
        for (auto* p : doc->getChildWithTagNameIterator ("Parameter"))
        {
            EXPECT_TRUE (p->hasAttribute ("Name") && p->hasAttribute ("Value"));
            ++parameters;
        }
        EXPECT_EQ (parameters, c.last - c.first + 1) << c.tag;
        if (c.kind == presetReverb)
        {
            // A reverb document ends with a "third_IR" element after its parameters.
            EXPECT_EQ (doc->getChildElement (doc->getNumChildElements() - 1)->getTagName(), "third_IR");
        }
        // Every written document must load back through the manager of its own kind.
        EXPECT_TRUE (list.getPresetManager (c.kind)->loadPreset (path)) << c.tag;
    }

    FXPresetSaveDialog amp (nullptr, &list, presetAmp);
    // Id 3 is expected to appear in the document as "Metal".
    amp.categoryBox->setSelectedId (3, juce::dontSendNotification);
    saveAs (amp, "Head");
    const auto doc = GrwXml::parseComplete (juce::File (amp.presetPath));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "amp");
    const juce::StringArray order { "Ver", "Author", "Category", "Rating" };
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (doc->getAttributeName (i), order[i]);
    EXPECT_EQ (doc->getStringAttribute ("Ver"), "3.5.0");
    EXPECT_EQ (doc->getStringAttribute ("Category"), "Metal");
    std::vector<int> indices;
    for (auto* p : doc->getChildWithTagNameIterator ("Parameter"))
    {
        EXPECT_EQ (p->getAttributeName (0), "Name");
        EXPECT_EQ (p->getAttributeName (1), "Value");
        EXPECT_EQ (p->getAttributeName (2), "Index");
        indices.push_back (p->getIntAttribute ("Index"));
    }
    // The expected indices fit two contiguous runs: 188..280 gives 93 entries, at positions 0..92,
    // and 331..367 gives 37, for 130 in all.
    ASSERT_EQ (indices.size(), 130u);
    EXPECT_EQ (indices.front(), 188);
    EXPECT_EQ (indices[92], 280);
    EXPECT_EQ (indices[93], 331);
    EXPECT_EQ (indices.back(), 367);
    EXPECT_TRUE (list.getPresetManager (presetAmp)->loadPreset (amp.presetPath));
}

TEST_F (PresetDialogs, GlobalDocumentCarriesItsVocabularies)
{
    // The record's defaults are the first entries, but this holds only at construction; see the
    // cleared boxes below.
    GlobalPresetSaveDialog dialog (nullptr, &list, nullptr);
    // The record starts as "Rock", "Lead", "Clean".
    EXPECT_EQ (dialog.categoryBox->getText(), "Rock");
    EXPECT_EQ (dialog.typeBox->getText(), "Lead");
    EXPECT_EQ (dialog.distBox->getText(), "Clean");

    // The database name decides the Lib attribute; per the table at the end of this test, "GRWBg"
    // maps to "Bridge".
    list.dbName = "GRWBg";
    dialog.distBox->setSelectedId (4, juce::dontSendNotification);
    saveAs (dialog, "Whole");
    auto doc = GrwXml::parseComplete (juce::File (dialog.presetPath));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "KRT_STATE");
    // The vocabularies and rating must be the last six attributes, in exactly this order.
    const juce::StringArray tail { "Author", "Category", "Dist", "Type", "Lib", "Rating" };
    const int n = doc->getNumAttributes();
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ (doc->getAttributeName (n - 6 + i), tail[i]);
    EXPECT_EQ (doc->getStringAttribute ("Dist"), "Metal");
    EXPECT_EQ (doc->getIntAttribute ("Rating"), 0);
    EXPECT_TRUE (list.getGlobalPresetManager().loadPreset (dialog.presetPath));

    // Nothing chosen: empty texts, not the first entries.
    for (auto* box : { dialog.categoryBox.get(), dialog.distBox.get(), dialog.typeBox.get() })
        box->setSelectedId (0, juce::dontSendNotification);
    // The second save reuses the name "Whole", so it meets the overwrite question, and answer 1
    // lets it replace the file.
    prompts.answer = 1;
    saveAs (dialog, "Whole");
    doc = GrwXml::parseComplete (juce::File (dialog.presetPath));
    // Unlike the effect dialog, which falls back to "Rock", the global dialog writes empty texts
    // for cleared boxes.
    for (auto* key : { "Category", "Dist", "Type" })
        EXPECT_EQ (doc->getStringAttribute (key), "") << key;

    struct Case
    {
        const char* database;
        const char* library;
    };
    // Both casings of the Bridge suffix give "Bridge". An unknown suffix gives an empty library,
    // and so does a name too short to hold one.
    const Case cases[] = { { "GRWBg", "Bridge" }, { "GRWBG", "Bridge" }, { "GRWexp", "Expert" }, { "GRWzz", "" }, { "GR", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (GlobalPresetSaveDialog::libraryName (c.database), c.library) << c.database;
}

TEST_F (PresetDialogs, BarsStepThroughTheirLibrary)
{
    PresetComponent bar (&list, presetComp, nullptr);
    auto* m = list.getPresetManager (presetComp);
    // Clicks go straight to the bar's listener method, with no mouse events involved.
    const auto click = [&] (juce::Button& b) { bar.buttonClicked (&b); };

    // No presets: the arrows only show the current name again.
    click (*bar.nextButton);
    EXPECT_EQ (bar.nameButton->getButtonText(), "Default");

    // Writes a preset through the static build and write helpers, bypassing any dialog.
    // refreshContent then makes the manager list the new file.
    const auto write = [&] (const juce::String& name) {
        auto doc = FXPresetSaveDialog::buildDocument (list, presetComp, "Me", "Rock");
        ASSERT_TRUE (PresetSaveDialog::writeDocument (*doc, libraryOf (1) + "/" + name + ".fxcompstate"));
        m->refreshContent();
    };
    write ("One");
    // With a single preset, both arrows land on it.
    for (auto* b : { bar.nextButton.get(), bar.prevButton.get() })
    {
        click (*b);
        EXPECT_EQ (bar.nameButton->getButtonText(), "One");
    }
    write ("Three");
    write ("Two");
    // An index of -1 with a name outside the list stands for a current preset the list does not
    // hold. The list is sorted by name: One, Three, Two.
    m->currentIndex = -1;
    m->currentPreset.name = "Preset";
    click (*bar.prevButton); // from "Preset": previous is the last
    EXPECT_EQ (bar.nameButton->getButtonText(), "Two");
    click (*bar.nextButton); // wraps to the first
    EXPECT_EQ (bar.nameButton->getButtonText(), "One");
    click (*bar.prevButton);
    EXPECT_EQ (bar.nameButton->getButtonText(), "Two");

    // The browser window: limits, and the always-on-top setting read at each showing.
    auto& window = *bar.loadingWindow;
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 1000);
    EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), 400);
    // The always-on-top flag is read each time the name button shows the window, so changing it
    // between showings takes effect.
    for (bool onTop : { false, true })
    {
        list.alwaysOnTop = onTop;
        click (*bar.nameButton);
        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.isAlwaysOnTop(), onTop);
    }
    // Posted messages fill the table. It then holds three rows, and the window respects its
    // minimum width.
    GuiTest::deliverPosted();
    EXPECT_EQ (window.content->rows.size(), 3u);
    EXPECT_GE (window.getWidth(), 1000);
    window.setVisible (false);

    // Saving: a second click replaces the dialog; the bar shows what was saved.
    click (*bar.saveButton);
    // The first dialog is only compared by address after the second click replaces it; it is never
    // dereferenced again.
    auto* first = bar.saveDialog.get();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isOnDesktop());
    click (*bar.saveButton);
    EXPECT_NE (bar.saveDialog.get(), first);
    saveAs (*bar.saveDialog, "Four");
    // The bar's name updates only after posted messages are delivered. The saved dialog is then
    // hidden.
    GuiTest::deliverPosted();
    EXPECT_EQ (bar.nameButton->getButtonText(), "Four");
    EXPECT_FALSE (bar.saveDialog->isVisible());

    // A preset loaded from the window's table shows on the bar.
    auto& content = *window.content;
    // The test selects the library folder, filters, and double-clicks the first row; the bar must
    // then show that row's name.
    content.tree.selectFolder (libraryOf (1));
    content.doFiltering();
    content.onRowDoubleClicked (0);
    GuiTest::deliverPosted();
    EXPECT_EQ (bar.nameButton->getButtonText(), content.rows[0].name);
}

// A fresh install has chosen no preset yet: the browser opens on the shipped presets, not on the
// library's root with nothing listed. Once a preset is chosen it opens on that preset's folder.
TEST_F (PresetDialogs, BrowserOpensOnTheShippedPresetsUntilOneIsChosen)
{
    juce::String error;
    // Factory presets are written into each test library first. The call returns how many it wrote
    // and fills error when it writes none.
    ASSERT_GT (GrwFactoryPresets::write ([this] (PresetType kind) { return libraryOf (kind); }, false, error), 0) << error;
    for (const auto kind : { presetGlobal, presetComp, presetAmp })
    {
        SCOPED_TRACE ("kind " + juce::String ((int) kind));
        auto* m = list.getPresetManager (kind);
        m->refreshContent();
        const auto factory = libraryOf (kind) + "/" + GrwFactoryPresets::folderName;
        const auto shipped = m->getPresets (factory);
        ASSERT_FALSE (shipped.empty());

        PresetComponent bar (&list, kind, nullptr);
        auto& content = *bar.loadingWindow->content;
        // Delivering posted messages lets the window's content settle before the test checks it.
        // Hiding the window lets the next click show it again.
        const auto open = [&] {
            bar.buttonClicked (bar.nameButton.get());
            GuiTest::deliverPosted();
            bar.loadingWindow->setVisible (false);
        };
        open();
        // With no preset chosen yet, the tree opens on the factory folder and lists every shipped
        // preset of the kind.
        EXPECT_EQ (content.tree.selectedPath, factory);
        EXPECT_EQ (content.rows.size(), shipped.size());

        // A copy of the first shipped preset goes into a "Mine" folder and becomes the current
        // preset. The browser must then open on "Mine" and list only that copy.
        const auto mine = juce::File (libraryOf (kind)).getChildFile ("Mine").getChildFile (juce::File (shipped[0].path).getFileName());
        ASSERT_TRUE (mine.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (shipped[0].path).copyFileTo (mine));
        m->refreshContent();
        m->usePreset (mine.getFullPathName(), false);
        open();
        EXPECT_EQ (content.tree.selectedPath, mine.getParentDirectory().getFullPathName());
        EXPECT_EQ (content.rows.size(), 1u);
    }
}

TEST (TuneBar, DisplayNames)
{
    const auto dir = juce::File::createTempFile ("tunes");
    dir.createDirectory();
    const auto several = dir.getChildFile ("my.fine.tune.GRWBg");
    several.replaceWithText ("<Infos/>");
    const auto bare = dir.getChildFile ("bare");
    bare.replaceWithText ("<Infos/>");
    struct Case
    {
        juce::String path;
        bool saved;
        const char* shown;
    };
    // Only the last extension is dropped, so "my.fine.tune.GRWBg" shows as "my.fine.tune". A "*"
    // prefix marks unsaved edits. An empty path, or a saved path to a missing file, shows
    // "Default". A file with no extension shows its whole name.
    const Case cases[] = {
        { {}, true, "Default" },
        { {}, false, "*Default" },
        { dir.getChildFile ("gone.GRWBg").getFullPathName(), true, "Default" },
        { several.getFullPathName(), true, "my.fine.tune" },
        { several.getFullPathName(), false, "*my.fine.tune" },
        { bare.getFullPathName(), true, "bare" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SamplesComponent::displayName (c.path, c.saved), c.shown) << c.path;
    dir.deleteRecursively();
}

TEST (TuneBar, WithoutAManagerStepsNowhereAndChoosesInTheTuneFolder)
{
    // With this database name and no instrument, the bar gets no manager.
    KORParameterList list (nullptr, nullptr, nullptr);
    list.dbName = "GRWNone";
    ScriptedPrompts prompts;
    SamplesComponent bar (&list, nullptr, nullptr);
    EXPECT_EQ (bar.manager, nullptr);
    // Without a manager, the arrows do nothing and ask nothing. The name button still opens a
    // chooser at the tune path, filtering on the database name as the extension.
    bar.buttonClicked (bar.nextButton.get());
    bar.buttonClicked (bar.prevButton.get());
    EXPECT_TRUE (prompts.requests.empty());
    bar.buttonClicked (bar.nameButton.get());
    ASSERT_EQ (prompts.requests.size(), 1u);
    EXPECT_EQ (prompts.requests[0].start, juce::File (LocalAppInfo::getInstance().getTunePath()));
    EXPECT_EQ (prompts.requests[0].patterns, "*.GRWNone");
}

struct TuneBarOnDemoLibrary : GuiTest::SharedProcessorSuite
{
};

struct TuneChangeCounter : juce::ChangeListener
{
    // Counts the change messages the bar sends, which reach the listener passed as the bar's third
    // argument.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (TuneBarOnDemoLibrary, SavesLoadsAndAsksBeforeDroppingEdits)
{
    auto& list = processor->getParameters();
    auto& instrument = processor->getInstrument();
    ScriptedPrompts prompts;
    TuneChangeCounter changes;
    SamplesComponent bar (&list, &instrument, &changes);
    ASSERT_NE (bar.manager, nullptr);
    EXPECT_EQ (bar.getWidth(), 290);
    EXPECT_FALSE (bar.samples.empty());
    // An empty path marked as saved makes the bar show "Default".
    list.tunePath = {};
    list.tuneSaved = true;
    bar.updateDisplayedPresetName();
    EXPECT_EQ (bar.nameButton->getButtonText(), "Default");

    // Save into the tune folder through the pool.
    const auto file = juce::File (bar.manager->root.path).getChildFile ("Mine." + instrument.currentDBName);
    prompts.chosen = file;
    bar.buttonClicked (bar.saveButton.get());
    ASSERT_EQ (prompts.requests.size(), 1u);
    EXPECT_EQ (prompts.requests[0].title, "Save to");
    EXPECT_EQ (prompts.requests[0].patterns, "*." + instrument.currentDBName);
    // The chooser itself is asked to warn about overwriting. The pool writes an "Infos" document,
    // and the bar shows the file name without its extension.
    EXPECT_TRUE (prompts.requests[0].warnAboutOverwrite);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (GrwXml::parseComplete (file)->getTagName(), "Infos");
    EXPECT_EQ (bar.nameButton->getButtonText(), "Mine");

    // Edits pending: a save that cannot write its file says so and keeps the mark and the name.
    list.tuneSaved = false;
    bar.updateDisplayedPresetName();
    EXPECT_EQ (bar.nameButton->getButtonText(), "*Mine");
    const int alertsBefore = (int) prompts.alerts.size();
    // The chosen file sits in a folder that does not exist, so writing fails. The test expects one
    // alert, an unchanged tunePath and the kept "*" mark.
    prompts.chosen = file.getParentDirectory().getChildFile ("missing folder").getChildFile ("Lost." + instrument.currentDBName);
    bar.buttonClicked (bar.saveButton.get());
    EXPECT_FALSE (list.tuneSaved);
    EXPECT_EQ (list.tunePath, file.getFullPathName());
    EXPECT_EQ (bar.nameButton->getButtonText(), "*Mine");
    ASSERT_EQ ((int) prompts.alerts.size(), alertsBefore + 1);
    // This drops the failed request so the counts below start again from one request.
    prompts.requests.pop_back();

    // No changes nothing, Yes with a cancelled chooser keeps the mark.
    prompts.answer = 0;
    // Refusing to drop the edits stops before any chooser opens.
    bar.buttonClicked (bar.nameButton.get());
    EXPECT_EQ (prompts.requests.size(), 1u);
    prompts.answer = 1;
    prompts.chosen = juce::File();
    // Accepting, then cancelling the chooser, still makes a request but loads nothing, so the mark
    // stays.
    bar.buttonClicked (bar.nameButton.get());
    EXPECT_EQ (prompts.requests.size(), 2u);
    EXPECT_EQ (prompts.requests[1].title, "Load Preset");
    EXPECT_FALSE (list.tuneSaved);

    // A step whose file cannot load keeps the mark, so the next step asks again.
    bar.manager->refreshContent();
    file.deleteFile();
    const int asked = prompts.alerts.size();
    bar.buttonClicked (bar.nextButton.get());
    EXPECT_FALSE (list.tuneSaved);
    EXPECT_EQ (prompts.alerts.size(), asked + 1);
    EXPECT_EQ (prompts.confirmWords[asked], "Discard"); // the edits go

    // Loading a chosen file clears the mark and tells the sample editor.
    prompts.chosen = file;
    // Saving again recreates the file. The mark is then forced back on so that loading must clear
    // it.
    bar.buttonClicked (bar.saveButton.get());
    list.tuneSaved = false;
    bar.buttonClicked (bar.nameButton.get());
    EXPECT_TRUE (list.tuneSaved);
    EXPECT_EQ (bar.nameButton->getButtonText(), "Mine");
    // The change message is posted, so the count rises only once posted messages are delivered.
    GuiTest::deliverPosted();
    EXPECT_EQ (changes.count, 1);
    // These lines undo what this test wrote, since the processor is shared with the other tests in
    // this suite.
    file.deleteFile();
    list.tunePath = {};
}

TEST (FactoryLibrary, BrowserListsItOnAFreshInstall)
{
    // The tests' home was set up fresh, with the shipped presets.
    KORParameterList list (nullptr, nullptr, nullptr);
    GlobalPresetContent content (nullptr, &list, list.getGlobalPresetManager());
    // A search text of "*" followed by filtering fills the rows from the whole library.
    content.searchLabel->setText ("*", juce::dontSendNotification);
    content.doFiltering();
    juce::StringArray names;
    for (const auto& r : content.rows)
        names.add (r.name);
    EXPECT_TRUE (names.contains ("Djent Rhythm")) << names.joinIntoString (",");
    EXPECT_TRUE (names.contains ("Clean Arpeggios"));
    // The tree must also hold a "factory" folder item.
    EXPECT_NE (PresetTreeComponent::findTreeItem (content.tree.getRootRow(), "factory"), nullptr);
}

TEST (FactoryPresets, WrittenOnceLoadableAndNeverOverwritten)
{
    const auto out = juce::File::createTempFile ("factory");
    const auto folderOf = [&out] (PresetType kind) { return out.getChildFile (juce::String ((int) kind)).getFullPathName(); };
    juce::String error;
    // Into an empty folder, write must produce one file for every entry in the table.
    const int written = GrwFactoryPresets::write (folderOf, true, error);
    ASSERT_EQ (written, (int) GrwFactoryPresets::presets().size()) << error;

    // An amp preset per head and channel, one per effect, about a dozen whole sounds.
    int perKind[11] {};
    for (const auto& p : GrwFactoryPresets::presets())
        ++perKind[(int) p.kind];
    EXPECT_EQ (perKind[presetAmp], 10);
    for (int kind : { 1, 2, 3, 4 })
        EXPECT_EQ (perKind[kind], 1);
    EXPECT_GE (perKind[presetGlobal], 10);

    KORParameterList list (nullptr, nullptr, nullptr);
    for (const auto& p : GrwFactoryPresets::presets())
    {
        auto& m = *list.getPresetManager ((int) p.kind);
        // Each preset lives at "<kind folder>/Factory/<name>.<first extension of its manager>".
        // The manager's tree is pointed at the kind folder before loading.
        const auto file = juce::File (folderOf (p.kind)).getChildFile (juce::String ("Factory/") + p.name + "." + m.getExtensions()[0]);
        const auto document = GrwXml::parseComplete (file);
        ASSERT_NE (document, nullptr) << p.name;
        EXPECT_EQ (document->getStringAttribute ("Author"), "Vornak Sound");
        EXPECT_EQ (document->getStringAttribute ("Category"), p.category);
        m.fillTreeNode (m.root, folderOf (p.kind), false);
        m.refreshPresetList();
        EXPECT_TRUE (m.loadPreset (file.getFullPathName())) << p.name;
    }
    // The values a preset names are the values it loads.
    EXPECT_EQ (list.getParameter (list.findParameterIndex ("M-Fade In")), 3.0f);

    // A user's edited copy stays.
    const auto edited = juce::File (folderOf (presetComp)).getChildFile ("Factory").getChildFile ("Tight Rhythm Squeeze.fxcompstate");
    edited.replaceWithText ("<Compressor Author=\"me\"/>");
    // A second write finds its files already present and writes none, even with the same flag. The
    // user's edited copy therefore keeps its content.
    EXPECT_EQ (GrwFactoryPresets::write (folderOf, true, error), 0);
    EXPECT_EQ (edited.loadFileAsString(), "<Compressor Author=\"me\"/>");
    out.deleteRecursively();
}
