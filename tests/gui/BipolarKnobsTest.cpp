// Controls that cut or boost around a centre (pans, the reverb's bass and treble) draw their
// value arc from that centre; plain amounts (the DI delay) from their minimum.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "gui/KORMainPanel.h"
#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "gui/widgets/VKSliders.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

namespace
{
// Arc pixels (the accent cyan) left and right of the knob's centre line, at `value`.
std::pair<int, int> arcPixels (juce::Slider& knob, double value)
{
    knob.setValue (value, juce::dontSendNotification);
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    const int middle = image.getWidth() / 2;
    int left = 0, right = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() < 160 || c.getBlue() < 170 || c.getGreen() < 110 || c.getRed() > 90)
                continue;
            if (x < middle - 1)
                ++left;
            else if (x > middle + 1)
                ++right;
        }
    return { left, right };
}

struct BipolarKnobs : GuiTest::SharedProcessorSuite
{
};
} // namespace

TEST_F (BipolarKnobs, CentredControlsArcFromTheirCentrePlainAmountsFromTheirMinimum)
{
    auto& list = processor->getParameters();
    GuiTest::RecordingServices services (*processor);
    std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    KORMainPanel main (BinaryDataCommon::temp_binary_data_432, BinaryDataCommon::temp_binary_data_432Size, &services, &list, editor.get(),
                       &processor->getInstrument());
    VKAmpPanel amp (juce::Image(), &services, &list);
    juce::Image background (juce::Image::ARGB, 1250, 290, true);
    FXPanelWrapped effects (&services, &list, background);
    auto& reverb = *effects.panel->reverbPage;

    struct Knob
    {
        const char* name;
        juce::Slider* knob;
        bool bipolar;
    };
    const Knob knobs[] = {
        { "main pan", main.panKnob.get(), true },
        { "mixer microphone 1 pan", amp.cabPanel->panKnobs[0], true },
        { "mixer microphone 2 pan", amp.cabPanel->panKnobs[1], true },
        { "mixer room pan", amp.cabPanel->panKnobs[2], true },
        { "mixer master pan", amp.cabPanel->panKnobs[4], true },
        { "reverb bass", reverb.bassKnob.get(), true },
        { "reverb treble", reverb.trebleKnob.get(), true },
        { "mixer DI delay", amp.cabPanel->panKnobs[3], false },
        { "main doubling width", main.doublingWidthKnob.get(), false },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.name);
        auto& knob = *k.knob;
        const double low = knob.getMinimum(), high = knob.getMaximum(), centre = 0.5 * (low + high);
        const auto atLow = arcPixels (knob, low), atCentre = arcPixels (knob, centre), atHigh = arcPixels (knob, high);
        if (k.bipolar)
        {
            // Nothing at the centre; down the left side only below it, the right side only above.
            EXPECT_LE (atCentre.first + atCentre.second, 4);
            EXPECT_GT (atLow.first, 20);
            EXPECT_LE (atLow.second, 4);
            EXPECT_GT (atHigh.second, 20);
            EXPECT_LE (atHigh.first, 4);
        }
        else
        {
            // Nothing at the minimum, the left half by the centre, both halves at the top.
            EXPECT_LE (atLow.first + atLow.second, 4);
            EXPECT_GT (atCentre.first, 20);
            EXPECT_GT (atHigh.first, 20);
            EXPECT_GT (atHigh.second, 20);
        }
    }
    processor->editorBeingDeleted (editor.get());
}
