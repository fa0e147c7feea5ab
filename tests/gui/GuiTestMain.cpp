// The GUI tests run inside a real JUCE application under a (virtual) X display: windows are put
// on the desktop, painted and captured. Screenshots land in GRW_SCREENSHOT_DIR for a person to
// look at, or without it in grw-gui-tests in the temporary folder (GuiTestSupport.h).

#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "base/VKUpdateChecker.h"
#include "../support/SharedTables.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

class GuiTestApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "grw_gui_tests"; }
    const juce::String getApplicationVersion() override { return "3.5.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        std::vector<std::string> storage { "grw_gui_tests" };
        for (const auto& a : juce::JUCEApplicationBase::getCommandLineParameterArray())
            storage.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        int argc = (int) argv.size();
        argv.push_back (nullptr);
        ::testing::InitGoogleTest (&argc, argv.data());

        int result = 1;
        {
            GrwHeadless::ScopedTemporaryHome home;
            if (home.isValid())
            {
                VKProperty::setKey ("inst", "GRW", "InstDir", GRW_TEST_LIBRARY_DIR);
                // Editors ask for a new version when they open: never over the network here.
                VKUpdateChecker::setFetcher ([] (const VKUpdateChecker::Request&) { return std::optional<juce::String>(); });
                shareTriodeTables (juce::File (LocalAppInfo::getInstance().getTableCachePath()));
                result = RUN_ALL_TESTS();
            }
        }
        setApplicationReturnValue (result);
        quit();
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (GuiTestApplication)
