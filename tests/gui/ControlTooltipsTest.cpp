#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "gui/PluginEditor.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/VKFretBoard.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKMultipleSliders.h"
#include "effects/VKFxModuleV1.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>

namespace
{
// What a user can point at and operate: buttons, knobs and sliders, drop-downs, the lamps that
// sit beside their switches, and the threshold handles.
bool isControl (juce::Component& c)
{
    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
        || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<VKStateIndicator*> (&c) != nullptr
        || dynamic_cast<VKMultipleSlidersV1*> (&c) != nullptr || dynamic_cast<KORFretBoard*> (&c) != nullptr)
        return true;
    return false;
}

juce::String describe (juce::Component& c)
{
    juce::String path;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        const auto name = p->getName().isNotEmpty() ? p->getName() : juce::String (typeid (*p).name());
        path = name + (path.isEmpty() ? "" : " > " + path);
        if (p->isOnDesktop())
            break;
    }
    return path + " at " + c.getScreenBounds().toString();
}

// The tooltip the window's tooltip shows with the pointer at the centre of `control`: the one of
// the component the pointer lands on (the framework asks that component only).
juce::String tipAtCentreOf (juce::Component& top, juce::Component& control, juce::Component*& landed)
{
    const auto centre = top.getLocalPoint (&control, control.getLocalBounds().getCentre());
    landed = top.getComponentAt (centre);
    if (auto* client = dynamic_cast<juce::TooltipClient*> (landed))
        return client->getTooltip();
    return {};
}

bool isUnderOpaquePage (juce::Component* landed, juce::Component& control)
{
    for (auto* c = landed; c != nullptr; c = c->getParentComponent())
        if (c->isOpaque() && ! c->isParentOf (&control) && c != &control)
            return true;
    return false;
}

// Checks every control showing inside `top`; returns how many it checked.
int expectEveryControlNamed (juce::Component& top, const juce::String& page)
{
    int checked = 0;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (! child->isShowing() || child->getWidth() <= 0 || child->getHeight() <= 0)
                continue;
            if (isControl (*child))
            {
                // Whatever the pointer lands on at the control's centre must say what is there:
                // the control itself, a part of it, or what covers it. A control under an opaque
                // page (the header's under the amp page) cannot be reached at all.
                juce::Component* landed = nullptr;
                const auto tip = tipAtCentreOf (top, *child, landed);
                if (isUnderOpaquePage (landed, *child))
                    continue;
                ++checked;
                const auto where = page + ": " + describe (*child)
                                   + (landed != child && landed != nullptr ? " (the pointer lands on " + describe (*landed) + ")" : "");
                EXPECT_TRUE (tip.trim().isNotEmpty()) << "no tooltip: " << where;
                // A key of the translation table shown as it is, untranslated.
                EXPECT_TRUE (tip.isEmpty() || juce::translate (tip) == tip) << "the raw key \"" << tip << "\": " << where;
            }
            walk (*child);
        }
    };
    walk (top);
    return checked;
}

struct ControlTooltips : GuiTest::SharedProcessorSuite
{
    void openEditor (const char* page)
    {
        processor->getParameters().currentPage = page;
        editor.reset (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        GuiTest::deliverPosted();
    }
    void TearDown() override
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor->getParameters().currentPage = "main";
        processor->getParameters().ampView = 0;
    }
    std::unique_ptr<GrwAudioProcessorEditor> editor;
};
} // namespace

TEST_F (ControlTooltips, EveryControlOfEveryPageSaysWhatItIs)
{
    processor->getParameters().animationDisabled = true;
    for (const char* page : { "main", "riff", "tab" })
    {
        openEditor (page);
        EXPECT_GT (expectEveryControlNamed (*editor, page), 20) << page;
        TearDown();
    }

    // Each amp face and the cabinet view.
    for (int model = 0; model < 6; ++model)
    {
        processor->setParameterFromGUI (189, (float) model, nullptr);
        openEditor ("amp");
        expectEveryControlNamed (*editor, "amp head " + juce::String (model));
        TearDown();
    }
    processor->setParameterFromGUI (189, 0.0f, nullptr);
    processor->getParameters().ampView = 1;
    openEditor ("amp");
    expectEveryControlNamed (*editor, "amp cabinet");
    TearDown();

    // The four effect editors.
    static const char* const units[] = { "EnableComp", "EnableEq", "EnableDelay", "EnableReverb" };
    openEditor ("fx");
    ASSERT_NE (editor->fxPanel, nullptr);
    for (const char* unit : units)
    {
        editor->fxPanel->panel->actionListenerCallback (unit);
        GuiTest::deliverPosted();
        expectEveryControlNamed (*editor, unit);
    }
    TearDown();
    processor->getParameters().animationDisabled = false;
}

TEST_F (ControlTooltips, TheFretboardNamesTheHandPositionAboveTheStrings)
{
    openEditor ("main");
    auto& board = *editor->fretBoard;
    // The hand-position badge sits above the neck at the left; the strings run below it.
    const struct
    {
        juce::Point<int> at; // in the editor
        const char* key;
    } cases[] = { { { 327, 144 }, "HandPositionC" }, { { 600, 210 }, "FretboardC" } };
    for (const auto& c : cases)
    {
        juce::Desktop::setMousePosition (editor->localPointToGlobal (c.at));
        GuiTest::deliverPosted();
        EXPECT_EQ (board.getTooltip(), GrwText::translate (c.key)) << c.key;
    }
}

TEST_F (ControlTooltips, EverySettingsPageSaysWhatItsControlsAre)
{
    openEditor ("main");
    VKSettingsPanelV1 panel (processor, &processor->getParameters(), &processor->getInstrument(), &processor->getController());
    GuiTest::DesktopHost host (panel.getWidth(), panel.getHeight());
    host.addAndMakeVisible (panel);
    for (auto* button : { panel.systemButton.get(), panel.midiButton.get(), panel.sampleButton.get(), panel.rifferButton.get(),
                          panel.displayButton.get(), panel.aboutButton.get() })
    {
        button->setToggleState (true, juce::sendNotificationSync);
        GuiTest::deliverPosted();
        expectEveryControlNamed (host, "settings " + button->getTooltip().upToFirstOccurrenceOf ("\n", false, false));
    }
}
