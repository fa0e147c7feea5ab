// The preset browser on small generated libraries: the folder tree, the table's filtering,
// sorting, ratings and library messages, and dropped files.

#include "GuiTestSupport.h"

#include "base/GrwLog.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "base/XmlFiles.h"
#include "gui/presets/PresetContent.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKStars.h"
#include "params/KORParameterList.h"

namespace
{
// Counts change broadcasts so a test can tell whether a tree selection was announced. Tests reset
// count by hand between cases.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A library of compressor presets: nested folders, mixed-case names, one file that does not
// parse and one of another kind.
struct PresetLibrary
{
    // Creates a fresh temporary folder holding six parseable presets up to four folders deep.
    // Alpha, alpha2 and beta differ in case, and authors Ann and ann differ in case. Drive also
    // gets a truncated compressor file and a file of another extension. Ratings 0 to 5 give the
    // sort and clamp tests distinct values.
    PresetLibrary()
    {
        root = juce::File::createTempFile ("lib");
        root.createDirectory();
        write ("root.fxcompstate", "Rock", "Ann", 2);
        write ("Drive/beta.fxcompstate", "Metal", "Bob", 4);
        write ("Drive/Alpha.fxcompstate", "Rock", "Cy", 1);
        write ("Drive/alpha2.fxcompstate", "Pop", "ann", 3);
        write ("Drive/Heavy/Deep/x.fxcompstate", "Jazz", "Dee", 0);
        write ("clean/Sparkle.fxcompstate", "Blues", "Eve", 5);
        root.getChildFile ("Drive/broken.fxcompstate").replaceWithText ("<Compressor");
        root.getChildFile ("Drive/other.gamp").replaceWithText ("<amp/>");
    }
    // Removes the whole tree, including files tests copied or dropped into it.
    ~PresetLibrary() { root.deleteRecursively(); }

    // Creates parent folders first, then writes a minimal compressor preset without a byte-order
    // mark and with CRLF line ends. Author, category and rating go into the root element's
    // attributes.
    void write (const juce::String& relative, const juce::String& category, const juce::String& author, int rating)
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Compressor Author=\"" + author
                                  + "\" Category=\"" + category + "\" Rating=\"" + juce::String (rating)
                                  + "\">\r\n  <Parameter Name=\"C-Thresh\" Value=\"-12\"/>\r\n</Compressor>\r\n",
                              false, false, "\r\n");
    }

    juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

    juce::File root;
};

// A folder outside the library holding the files a test drags in.
struct DropFolder
{
    // The folder is created at a fresh temporary path and removed recursively, so dropped sources
    // never mix with the library.
    explicit DropFolder (const char* prefix) : root (juce::File::createTempFile (prefix)) { root.createDirectory(); }
    ~DropFolder() { root.deleteRecursively(); }

    juce::File add (const juce::String& name, const juce::String& text) const
    {
        const auto file = root.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    juce::File root;
};

struct PresetBrowser : ::testing::Test
{
    PresetBrowser()
    {
        // The manager is pointed at the library and its list filled before the content is created.
        // Posted messages are then delivered, so anything queued during construction has run
        // before a test looks.
        manager.fillTreeNode (manager.root, library.root.getFullPathName(), false);
        manager.refreshPresetList();
        content = std::make_unique<FXPresetContent> (nullptr, &list, presetComp, manager);
        content->setSize (1000, 420);
        GuiTest::deliverPosted();
    }
    ~PresetBrowser() override
    {
        content.reset();
        // Prompt hooks replaced by a test are reset so the next test gets the defaults.
        PresetPrompts::restoreDefaults();
    }

    // Joins the table's row names in row order, so one string checks both filtering and sorting.
    juce::String shownNames() const
    {
        juce::StringArray names;
        for (const auto& r : content->rows)
            names.add (r.name);
        return names.joinIntoString (",");
    }

    void show (const juce::String& relative)
    {
        content->tree.selectFolder (library.path (relative));
        GuiTest::deliverPosted();
    }

    PresetLibrary library;
    // Members initialise in declaration order, so list must stay above manager, which is bound by
    // reference to the manager list hands out for the compressor kind.
    KORParameterList list { nullptr, nullptr, nullptr };
    VKPresetManager& manager = *list.getPresetManager (presetComp);
    std::unique_ptr<FXPresetContent> content;
};
} // namespace

TEST_F (PresetBrowser, TreeBuildsChildrenWhenAFolderOpens)
{
    auto& tree = content->tree;
    auto* root = tree.getRootRow();
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->isOpen());
    // Only Drive and clean are first-level folders; the loose root.fxcompstate adds no tree row.
    ASSERT_EQ (root->getNumSubItems(), 2);
    // Lookups ignore case, and Drive's child rows do not exist until Drive is opened.
    auto* drive = PresetTreeComponent::findTreeItem (root, "DRIVE");
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->name, "Drive");
    EXPECT_EQ (drive->getNumSubItems(), 0);
    EXPECT_EQ (PresetTreeComponent::findTreeItem (root, "drive/heavy"), nullptr); // not built yet

    // Opening Drive builds exactly one child, Heavy; the broken and foreign files add no rows.
    drive->setOpen (true);
    ASSERT_EQ (drive->getNumSubItems(), 1);
    auto* heavy = PresetTreeComponent::findTreeItem (root, "drive/HEAVY");
    ASSERT_NE (heavy, nullptr);
    heavy->setOpen (true);
    auto* deep = PresetTreeComponent::findTreeItem (root, "Drive/Heavy/deep");
    ASSERT_NE (deep, nullptr);
    EXPECT_FALSE (deep->hasSubFolders);
    EXPECT_EQ (PresetTreeComponent::findTreeItem (root, "Drive/nope"), nullptr);
    EXPECT_EQ (PresetTreeComponent::findTreeItem (nullptr, "Drive"), nullptr);

    // Closing a folder above the selected one selects the closed folder and deletes its rows.
    deep->setSelected (true, true);
    drive->setOpen (false);
    EXPECT_TRUE (drive->isSelected());
    EXPECT_EQ (drive->getNumSubItems(), 0);
}

TEST_F (PresetBrowser, SelectFolderCases)
{
    auto& tree = content->tree;
    ChangeCounter counter;
    tree.addChangeListener (&counter);
    const auto root = library.root.getFullPathName();

    struct Case
    {
        juce::String path;
        bool announced;
        juce::String selectedRow; // "" for the root row
    };
    // The root row starts selected, so the first case sends no message. The second and third cases
    // select Drive in two spellings, and only the first announces.
    const Case cases[] = {
        { root, false, "" },                              // already the selected row
        { root + "/drive", true, "Drive" },               // a first-level folder, any case
        { root + "/Drive", false, "Drive" },              // selected already: no message
        { root, true, "" },                               // back to the root
        { {}, false, "" },                                // no folder: nothing selected anew
        { root + "/Drive/Heavy/Deep", false, "" },        // no row while its parents are closed
        { "/elsewhere/Drive", false, "" },                // outside the library
    };
    for (const auto& c : cases)
    {
        counter.count = 0;
        tree.selectFolder (c.path);
        GuiTest::deliverPosted();
        // selectedPath keeps the string exactly as passed, even when it is empty, differs in case
        // or lies outside the library, while the selected row stays where it was.
        EXPECT_EQ (tree.selectedPath, c.path);
        EXPECT_EQ (counter.count, c.announced ? 1 : 0) << c.path;
        auto* selected = dynamic_cast<PresetTreeItem*> (tree.getSelectedItem (0));
        ASSERT_NE (selected, nullptr) << c.path;
        // An empty selectedRow stands for the root row, which is named after the library folder.
        EXPECT_EQ (selected->name, c.selectedRow.isEmpty() ? library.root.getFileName() : c.selectedRow) << c.path;
    }

    // After an update only the first level exists: a deep current folder is kept but not shown.
    manager.usePreset (library.path ("Drive/Heavy/Deep/x.fxcompstate"), false);
    counter.count = 0;
    tree.update (false);
    GuiTest::deliverPosted();
    EXPECT_EQ (tree.selectedPath, library.path ("Drive/Heavy/Deep"));
    EXPECT_EQ (counter.count, 0);
    tree.removeChangeListener (&counter);
}

// A folder without subfolders hides its open button but keeps its place. In the 200 by 26 render,
// pixels darker than brightness 0.9 count as ink: none in x 0 to 25, the icon in 26 to 51, and the
// name from 52.
TEST_F (PresetBrowser, RowWithoutSubFoldersKeepsIconAndTextPlaces)
{
    PresetTreeItem leaf (content->tree, *manager.findTreeNode (library.path ("clean")).second);
    auto component = leaf.createItemComponent();
    auto* row = dynamic_cast<TreeItemComponent*> (component.get());
    ASSERT_NE (row, nullptr);
    EXPECT_FALSE (row->openButton->isVisible());
    row->setBounds (0, 0, 200, 26);
    const auto image = GuiTest::render (200, 26, juce::Colours::white, [&] (juce::Graphics& g) { row->paint (g); });
    const auto column = [&] (int x0, int x1) {
        int inked = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 26; ++y)
                inked += image.getPixelAt (x, y).getBrightness() < 0.9f ? 1 : 0;
        return inked;
    };
    EXPECT_EQ (column (0, 26), 0);  // the button's place stays empty
    EXPECT_GT (column (26, 52), 20); // the folder icon
    EXPECT_GT (column (52, 100), 5); // the name
}

TEST_F (PresetBrowser, DragHighlightFramesTheRowThatTakesTheFiles)
{
    const DropFolder source ("drag");
    const auto wanted = source.add ("Dragged.fxcompstate", "<Compressor Author=\"drag\"/>");
    const auto foreign = source.add ("x.gamp", "<amp/>");

    auto& tree = content->tree;
    auto* root = tree.getRootRow();
    auto* drive = PresetTreeComponent::findTreeItem (root, "Drive");
    ASSERT_NE (drive, nullptr);
    // The point is 40 pixels in, at the vertical centre of Drive's row.
    const auto driveRow = drive->getItemPosition (true);
    const juce::Point<int> overDrive (40, driveRow.getCentreY());
    const juce::StringArray files { wanted.getFullPathName() };

    struct Case
    {
        const char* what;
        juce::StringArray files;
        juce::Point<int> at;
        juce::TreeViewItem* framed; // null: no highlight
    };
    // A row is framed only when a dragged file has the compressor extension. A point below the
    // last row frames the root row.
    const Case cases[] = {
        { "a wanted file over a folder", files, overDrive, drive },
        { "another kind's file", { foreign.getFullPathName() }, overDrive, nullptr },
        { "below the last row: the library root", files, { 40, tree.getHeight() - 30 }, root },
    };
    for (const auto& c : cases)
    {
        // Exiting first clears any frame left by the case before.
        tree.fileDragExit ({});
        tree.fileDragEnter (c.files, c.at.x, c.at.y);
        if (c.framed == nullptr)
        {
            EXPECT_EQ (tree.dragHighlight, nullptr) << c.what;
            continue;
        }
        ASSERT_NE (tree.dragHighlight, nullptr) << c.what;
        EXPECT_EQ (tree.dragHighlight->item, c.framed) << c.what;
        // The frame spans the row's position but is always 26 pixels high.
        EXPECT_EQ (tree.dragHighlight->getBounds(), c.framed->getItemPosition (true).withHeight (26)) << c.what;
        EXPECT_TRUE (tree.dragHighlight->isVisible()) << c.what;
    }

    // Leaving or dropping takes the frame away; the drop lands in the folder under the pointer.
    tree.fileDragMove (files, overDrive.x, overDrive.y);
    tree.fileDragExit (files);
    EXPECT_EQ (tree.dragHighlight, nullptr);
    tree.fileDragMove (files, overDrive.x, overDrive.y);
    tree.filesDropped (files, overDrive.x, overDrive.y);
    EXPECT_EQ (tree.dragHighlight, nullptr);
    EXPECT_TRUE (library.root.getChildFile ("Drive/Dragged.fxcompstate").existsAsFile());
}

TEST_F (PresetBrowser, DraggedTreeEdgeMovesTheTableAndKeepsItsColumns)
{
    auto& table = *content->table;
    auto& header = table.getHeader();
    // The author column (share 0.18, at least 40 wide).
    const int authorWidth = header.getColumnWidth (3);
    // The author column takes 18 percent of the table width, truncated: a 700-pixel table would
    // give 126.
    EXPECT_EQ (authorWidth, (int) (0.18f * (float) table.getWidth()));

    // The user widens the tree: edge, table and path button follow; the columns stay as they were.
    auto& tree = content->tree;
    tree.setBounds (tree.getX(), tree.getY(), 300, tree.getHeight());
    EXPECT_EQ (content->treeWidth, 300);
    EXPECT_EQ (content->treeEdge->getX(), 11 + 300);
    // With the tree at 300, the table starts at x 312 (margin 11, tree 300, one-pixel edge). It is
    // 677 wide (1000 - 300 - 23) and 298 high (420 - 122), with its top at 61.
    EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (11 + 300 + 1, 61, 1000 - 300 - 23, 420 - 122));
    EXPECT_EQ (content->pathButton->getX(), table.getX());
    EXPECT_EQ (content->refreshButton->getX(), content->pathButton->getRight() + 10);
    // Moving the edge keeps the column widths; only a new layout shares them out again.
    EXPECT_EQ (header.getColumnWidth (3), authorWidth);

    // Wider than half the browser is held at the half; a new layout shares the columns out anew.
    tree.setBounds (tree.getX(), tree.getY(), 700, tree.getHeight());
    // A wanted 700 is held at (1000 - 20) / 2 = 490.
    EXPECT_EQ (tree.getWidth(), (1000 - 20) / 2);
    content->setSize (1000, 430);
    // The resize keeps the clamped 490 and only reshares the columns.
    EXPECT_EQ (content->treeWidth, 490);
    EXPECT_EQ (header.getColumnWidth (3), (int) (0.18f * (float) table.getWidth()));
}

TEST_F (PresetBrowser, DroppedFilesAreCopiedAndSameNamesAsked)
{
    const DropFolder source ("drop");
    const auto wanted = source.add ("New.fxcompstate", "<Compressor Author=\"drop\"/>");
    const auto clash = source.add ("beta.fxcompstate", "<Compressor Author=\"incoming\"/>");
    const auto foreign = source.add ("x.gamp", "<amp/>");

    auto* drive = PresetTreeComponent::findTreeItem (content->tree.getRootRow(), "Drive");
    ASSERT_NE (drive, nullptr);
    // A drag is accepted when any file is a compressor preset. A lone foreign file, a folder or an
    // empty list is refused.
    EXPECT_TRUE (drive->isInterestedInFileDrag ({ foreign.getFullPathName(), wanted.getFullPathName() }));
    EXPECT_FALSE (drive->isInterestedInFileDrag ({ foreign.getFullPathName() }));
    EXPECT_FALSE (drive->isInterestedInFileDrag ({ source.root.getFullPathName() })); // a folder
    EXPECT_FALSE (drive->isInterestedInFileDrag ({}));

    int asked = 0;
    int answer = 0;
    // The alert hook counts prompts and returns answer. Answer 0 keeps the existing file.
    PresetPrompts::alert() = [&] (const juce::String&, const juce::String&, bool, const juce::String&) { ++asked; return answer; };
    const juce::StringArray dropped { wanted.getFullPathName(), clash.getFullPathName(), foreign.getFullPathName() };
    // Only beta clashes in Drive, so there is one prompt. New is copied with its source left in
    // place, and the .gamp file is skipped.
    drive->filesDropped (dropped, 0);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (wanted.existsAsFile()); // sources stay
    EXPECT_TRUE (library.root.getChildFile ("Drive/New.fxcompstate").existsAsFile());
    EXPECT_FALSE (library.root.getChildFile ("Drive/x.gamp").exists());
    EXPECT_EQ (manager.getPresets (library.path ("Drive"))[2].author, "Bob"); // beta kept

    // Answer 1 overwrites. New now exists too, so this drop clashes twice and the count reaches 3.
    answer = 1;
    drive->filesDropped (dropped, 0);
    EXPECT_EQ (asked, 3);
    // Posted messages are delivered before beta's file is read back for the incoming author.
    GuiTest::deliverPosted();
    EXPECT_EQ (GrwXml::parseComplete (library.root.getChildFile ("Drive/beta.fxcompstate"))->getStringAttribute ("Author"), "incoming");
}

// The content reacts to numbered library messages "code:path". Some come from manager calls; 2 and
// 6 are sent here by hand.
TEST_F (PresetBrowser, TableFollowsTheLibraryMessages)
{
    show ("Drive");
    EXPECT_EQ (shownNames(), "Alpha,alpha2,beta");

    // 0: the current preset's row is selected; a preset elsewhere switches the folder.
    manager.usePreset (library.path ("Drive/beta.fxcompstate"), true);
    GuiTest::deliverPosted();
    // beta is row 2 in Alpha, alpha2, beta.
    EXPECT_EQ (content->lastRow, 2);
    manager.usePreset (library.path ("clean/Sparkle.fxcompstate"), true);
    GuiTest::deliverPosted();
    EXPECT_EQ (content->tree.selectedPath, library.path ("clean"));
    EXPECT_EQ (shownNames(), "Sparkle");

    // 1 and 3: a new or rewritten file of the shown folder refills the table.
    library.write ("clean/Added.fxcompstate", "Rock", "Fay", 0);
    // fileCreated serves for both a new file and a rewritten one. The second write changes only
    // the author, which the refilled row shows.
    manager.fileCreated (library.root.getChildFile ("clean/Added.fxcompstate"));
    GuiTest::deliverPosted();
    EXPECT_EQ (shownNames(), "Added,Sparkle");
    library.write ("clean/Added.fxcompstate", "Rock", "Gus", 0);
    manager.fileCreated (library.root.getChildFile ("clean/Added.fxcompstate"));
    GuiTest::deliverPosted();
    EXPECT_EQ (content->rows[0].author, "Gus");

    // 2: a removed file's row goes.
    library.root.getChildFile ("clean/Added.fxcompstate").deleteFile();
    content->actionListenerCallback ("2:" + library.path ("clean/Added.fxcompstate"));
    EXPECT_EQ (shownNames(), "Sparkle");

    // 4: files copied in show up.
    library.write ("elsewhere.fxcompstate", "Rock", "Hal", 0);
    // copyFiles places the file beside Sparkle in clean, the shown folder, and the table picks it
    // up.
    manager.copyFiles ({ library.path ("elsewhere.fxcompstate") }, library.path ("clean"), {});
    GuiTest::deliverPosted();
    EXPECT_EQ (shownNames(), "elsewhere,Sparkle");

    // 5: a folder created by a save appears at its sorted place under an open parent.
    library.write ("Drive/Middle/m.fxcompstate", "Rock", "Ida", 0);
    auto* drive = PresetTreeComponent::findTreeItem (content->tree.getRootRow(), "Drive");
    // Drive is opened before the file appears so Middle gets a row. Sorted after Heavy, it lands
    // at index 1.
    drive->setOpen (true);
    manager.fileCreated (library.root.getChildFile ("Drive/Middle/m.fxcompstate"));
    GuiTest::deliverPosted();
    ASSERT_EQ (drive->getNumSubItems(), 2);
    EXPECT_EQ (dynamic_cast<PresetTreeItem*> (drive->getSubItem (1))->name, "Middle");

    // 6: a removed folder that holds the selection hands it to its parent.
    show ("Drive/Middle");
    // Removing the selected Middle hands the selection to Drive, which is left with one child.
    content->actionListenerCallback ("6:" + library.path ("Drive/Middle"));
    GuiTest::deliverPosted();
    EXPECT_EQ (content->tree.selectedPath, library.path ("Drive"));
    EXPECT_EQ (drive->getNumSubItems(), 1);
}

TEST_F (PresetBrowser, SearchAndFilters)
{
    // The files are written during the test, so a search for the current year matches all six.
    const auto year = juce::Time::getCurrentTime().formatted ("%Y");
    struct Case
    {
        juce::String search;
        int category; // item id, 1 = All
        juce::String expected;
    };
    // With All and "*" every folder is searched: the root's file first, then clean's, then
    // Drive's, then Deep's x.
    const Case cases[] = {
        { "*", 1, "root,Sparkle,Alpha,alpha2,beta,x" },
        { "*", 4, "beta" },                       // Metal only
        { "rock", 1, "root,Alpha" },           // a whole category
        { "roc", 1, {} },                             // part of a category matches nothing
        { "ANN", 1, "root,alpha2" },           // author, any case
        { "alph", 1, "Alpha,alpha2" },         // name
        { year, 1, "root,Sparkle,Alpha,alpha2,beta,x" },
        { "", 1, "root" },                        // back to the shown folder
    };
    for (const auto& c : cases)
    {
        // Both controls change silently and doFiltering is called directly, so each case filters
        // once.
        content->categoryBox->setSelectedId (c.category, juce::dontSendNotification);
        content->searchLabel->setText (c.search, juce::dontSendNotification);
        content->doFiltering();
        EXPECT_EQ (shownNames(), c.expected) << c.search;
    }
}

TEST_F (PresetBrowser, SortingIsCaseSensitiveAndStable)
{
    show ("Drive");
    // Name order is case-sensitive, with capitals first: Alpha, alpha2, beta. Descending reverses
    // it exactly.
    content->sortOrderChanged (1, true);
    EXPECT_EQ (shownNames(), "Alpha,alpha2,beta");
    content->sortOrderChanged (1, false);
    EXPECT_EQ (shownNames(), "beta,alpha2,Alpha");
    // Alpha, alpha2 and beta have ratings 1, 3 and 4, so the rating order matches the name order.
    content->sortOrderChanged (4, true); // "Rat": by the float rating
    EXPECT_EQ (shownNames(), "Alpha,alpha2,beta");

    // Equal keys keep their order.
    std::vector<PresetInfo> same (3);
    same[0].name = "b";
    same[1].name = "B";
    same[2].name = "a";
    for (auto& p : same)
        p.category = "Rock";
    // All three rows share a category, so sorting on column 5 keeps b, B, a. The name sort puts B
    // before a before b, capitals first.
    content->rows = same;
    content->sortColumnId = 5;
    content->doSort();
    EXPECT_EQ (shownNames(), "b,B,a");
    content->sortColumnId = 1;
    content->doSort();
    EXPECT_EQ (shownNames(), "B,a,b");
}

TEST_F (PresetBrowser, RatingsShowClampedAndAreWrittenBack)
{
    show ("Drive");
    // Ratings 7 and -1 show as 5 and 0 stars. Column 1 gets no component.
    content->rows[0].rating = 7.0f;
    content->rows[1].rating = -1.0f;
    std::unique_ptr<juce::Component> high (content->refreshComponentForCell (0, 4, false, nullptr));
    std::unique_ptr<juce::Component> low (content->refreshComponentForCell (1, 4, false, nullptr));
    EXPECT_EQ (dynamic_cast<VKStarsV1*> (high.get())->rating, 5);
    EXPECT_EQ (dynamic_cast<VKStarsV1*> (low.get())->rating, 0);
    EXPECT_EQ (content->refreshComponentForCell (0, 1, false, nullptr), nullptr);

    const auto file = library.root.getChildFile ("Drive/beta.fxcompstate");
    const auto before = GrwXml::parseComplete (file);
    auto* stars = dynamic_cast<VKStarsV1*> (high.get());
    // rowTag 2 points the change at beta's row, so the new rating goes to beta's file.
    stars->rowTag = 2;
    stars->rating = 1;
    content->changeListenerCallback (stars);

    const auto text = file.loadFileAsString();
    // The rewritten file keeps CRLF ends and lines of at most 62 characters. Apart from Rating it
    // stays equivalent to the XML read before.
    EXPECT_TRUE (text.contains ("\r\n"));
    for (const auto& line : juce::StringArray::fromLines (text))
        EXPECT_LE (line.length(), 62) << line;
    auto after = GrwXml::parseComplete (file);
    EXPECT_EQ (after->getIntAttribute ("Rating"), 1);
    after->setAttribute ("Rating", before->getIntAttribute ("Rating"));
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));

    // The next filtering keeps the new rating.
    content->doFiltering();
    // Refiltering rereads the files, so beta's row comes back with rating 1.
    EXPECT_EQ (content->rows[2].rating, 1.0f);
}

// The browser's progress lines are diagnostics: nothing on standard error unless asked for, and
// then only through the product's log, with its prefix.
TEST_F (PresetBrowser, ProgressLinesAreQuietUnlessAskedFor)
{
    const bool wasVerbose = GrwLog::isVerbose();
    // The row is built from clean's node only to receive a mouse enter in each pass.
    PresetTreeItem leaf (content->tree, *manager.findTreeNode (library.path ("clean")).second);
    auto component = leaf.createItemComponent();
    auto* row = dynamic_cast<TreeItemComponent*> (component.get());
    ASSERT_NE (row, nullptr);
    show ("Drive");

    // Each pass filters, writes rating 2 to row 0's file and enters the row. When quiet, nothing
    // reaches standard error; when verbose, at least four lines appear, all with the log's prefix.
    for (const bool verbose : { false, true })
    {
        SCOPED_TRACE (verbose ? "asked for" : "quiet");
        GrwLog::setVerbose (verbose);
        GuiTest::StandardErrorCapture capture;
        content->doFiltering();
        std::unique_ptr<juce::Component> cell (content->refreshComponentForCell (0, 4, false, nullptr));
        auto* stars = dynamic_cast<VKStarsV1*> (cell.get());
        ASSERT_NE (stars, nullptr);
        stars->rating = 2;
        content->changeListenerCallback (stars);
        row->mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, row, row,
                           juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false });
        const auto text = capture.text();
        if (! verbose)
        {
            EXPECT_EQ (text, juce::String());
            continue;
        }
        const auto lines = juce::StringArray::fromLines (text.trimEnd());
        EXPECT_GE (lines.size(), 4) << text;
        for (const auto& line : lines)
            EXPECT_TRUE (line.startsWith ("Vornak Metal Grimward: ")) << line;
        for (const char* expected : { "start to filtering preset files", "finishing filtering preset files:",
                                      "change rating:2", "mouse enter:" })
            EXPECT_TRUE (text.contains (expected)) << expected;
    }
    // The shared verbose switch goes back to what it was before the test.
    GrwLog::setVerbose (wasVerbose);
}

TEST (PresetBrowserLayout, TreeEdgeAndGlobalBottomRow)
{
    struct Case
    {
        int wanted, width, expected;
    };
    // The result is clamped between the minimum 190 and (width - 20) / 2. A wanted 100 rises to
    // 190 and 600 falls to 490, and with width 300 the half (140) is below 190, so the minimum
    // wins.
    const Case cases[] = { { 300, 1000, 300 }, { 100, 1000, 190 }, { 600, 1000, 490 }, { 300, 300, 190 } };
    for (const auto& c : cases)
        EXPECT_EQ (PresetContent::limitTreeWidth (c.wanted, c.width, 190), c.expected) << c.wanted << " " << c.width;
    EXPECT_EQ (GlobalPresetContent::bottomRowX (1320, 20, 27, 22), 342);
}

TEST_F (PresetBrowser, FolderChooserTakesOnlyAFolder)
{
    // The stored folder lives under the compressor kind's key in the path map. It is read here and
    // put back at the end.
    const auto key = juce::String (VKPresetManager::presetPathMap_.at (presetComp));
    const juce::String product (LocalAppInfo::getInstance().getAppName());
    const auto before = VKProperty::readKey ("info", product, key).toString();
    juce::File answer;
    PresetPrompts::chooser() = [&] (const PresetPrompts::ChooserRequest& r) {
        EXPECT_EQ (r.mode, PresetPrompts::ChooserRequest::Mode::pickFolder);
        EXPECT_EQ (r.title, "Select a folder where the presets are stored");
        return answer;
    };
    // Neither an empty result nor a file changes the stored key or the manager's root.
    for (const auto& a : { juce::File(), library.root.getChildFile ("root.fxcompstate") })
    {
        answer = a;
        content->buttonClicked (content->pathButton.get());
        EXPECT_EQ (VKProperty::readKey ("info", product, key).toString(), before);
        EXPECT_EQ (manager.root.path, library.root.getFullPathName());
    }

    // A real folder is stored, becomes the root, is shown on the path button, and refills the
    // table with its presets.
    answer = library.root.getChildFile ("Drive");
    content->buttonClicked (content->pathButton.get());
    EXPECT_EQ (VKProperty::readKey ("info", product, key).toString(), answer.getFullPathName());
    EXPECT_EQ (manager.root.path, answer.getFullPathName());
    EXPECT_EQ (content->pathButton->getButtonText(), answer.getFullPathName());
    EXPECT_EQ (shownNames(), "Alpha,alpha2,beta");
    VKProperty::setKey ("info", product, key, before);
}

// The table's own time text, for the expected cell.
struct PresetContentTestAccess : PresetContent
{
    using PresetContent::timeText;
};

// Every kind's cells and sorting follow its column titles: the fold of the kinds' own column
// switches into one must keep each column on its field.
TEST (PresetColumns, GlobalAndEffectKindsShowAndSortTheirFields)
{
    KORParameterList list { nullptr, nullptr, nullptr };
    GlobalPresetContent global (nullptr, &list, *list.getPresetManager (presetGlobal));
    FXPresetContent fx (nullptr, &list, presetComp, *list.getPresetManager (presetComp));

    // Each field orders the two records the other way from the one before it.
    PresetInfo a, b;
    a.name = "A";  b.name = "B";
    a.modificationTime = 2; b.modificationTime = 1;
    a.type = "T1"; b.type = "T2";
    a.dist = "D2"; b.dist = "D1";
    a.category = "C1"; b.category = "C2";
    a.author = "U2"; b.author = "U1";
    a.rating = 1.0f; b.rating = 2.0f;

    struct Case
    {
        PresetContent* content;
        int column;
        juce::String textOfA;
        const char* firstWhenForwards;
    };
    const Case cases[] = {
        { &global, 1, "A", "A" },  { &global, 2, PresetContentTestAccess::timeText (2), "B" },
        { &global, 3, "T1", "A" }, { &global, 4, "D2", "B" },
        { &global, 5, "C1", "A" }, { &global, 6, "U2", "B" },
        { &global, 7, "", "A" },   { &global, 8, "", "B" }, // past the last column: no text, order kept
        { &fx, 3, "U2", "B" },     { &fx, 4, "", "A" },
        { &fx, 5, "C1", "A" },
    };
    for (const auto& c : cases)
    {
        // Column text is read with A as row 0. The rows are then reversed, so a sort that does
        // nothing leaves B first.
        c.content->rows = { a, b };
        EXPECT_EQ (c.content->getColumnString (0, c.column), c.textOfA) << c.column;
        c.content->rows = { b, a };
        c.content->sortColumnId = c.column;
        c.content->sortForwards = true;
        c.content->doSort();
        EXPECT_EQ (c.content->rows[0].name, c.firstWhenForwards) << c.column;
    }
}
