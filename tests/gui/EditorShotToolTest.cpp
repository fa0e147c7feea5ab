// The picture tool run as a person runs it: from a folder of their own (a checkout, often), on
// the display the tests have.

#include "tools/ToolProcess.h"

#include <gtest/gtest.h>

namespace
{
// A folder that goes again with everything in it.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile ("shot");
};

juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }
} // namespace

// Without --out the picture goes to the temporary folder's grw-editor-shot folder, which --help
// names; the current folder stays as it was.
TEST (EditorShotTool, WritesIntoTheTemporaryFolderByDefault)
{
    const ScratchFolder work, temporary;
    const auto setUp = "cd " + quoted (work.folder) + " && TMPDIR=" + quoted (temporary.folder) + " && export TMPDIR";
    const auto expected = temporary.folder.getChildFile ("grw-editor-shot/alert.png");

    const auto help = tooltest::run (setUp, { GRW_EDITOR_SHOT_TOOL, "--help" });
    EXPECT_TRUE (help.out.contains (expected.getParentDirectory().getFullPathName())) << help.out;

    const auto shot = tooltest::run (setUp, { GRW_EDITOR_SHOT_TOOL, "--popup", "alert" });
    ASSERT_EQ (shot.exitCode, 0) << shot.err;
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_TRUE (shot.out.startsWith (expected.getFullPathName())) << shot.out;
    EXPECT_EQ (work.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "the tool wrote into the current folder";
}
