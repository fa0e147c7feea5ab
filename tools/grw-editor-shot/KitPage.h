#pragma once

#include "plugin/PluginProcessor.h"
#include "gui/gl/OpenGLComponent.h"
#include "gui/widgets/VKMidiKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class VKKnob;
class VKTextSlider;
class FXComboBox;
class VKIndexButton;
class VKPeakMeterV1;
class VKString;
class VKSpinner;

// The widget kit on one page, bound to a processor's parameters: every family in its states, for
// a person to look at and for the tests to drive. Its listener forwards every edit as the
// editor's pages will: setParameterFromGUI with the control as sender, drags framed as gestures.
namespace GrwKit
{
// The key ranges and tooltips the instrument's main page hands its keyboard.
const VKMidiKeyboard::KeyRangeTable& keyRanges();
const juce::String* keyTooltips();

// PNG bytes of a picture drawn by one of the art generator's recipes at run time (demo strips of
// the kit page). The bytes live as long as the process, so the image cache never confuses them.
const juce::MemoryBlock& demoStrip (const juce::String& recipe, int width, int height, int frames,
                                    const juce::String& options = {});

// A GL host as the effects page is one: a background picture, a translucent sub-component over
// all of it, and live bars drawn each frame. It can read the frame back for comparisons.
class DemoGLHost : public OpenGLComponent
{
public:
    DemoGLHost (int width, int height, bool liveBars);
    ~DemoGLHost() override;

    void renderOpenGL() override;

    // The next rendered frame as an image (framebuffer size), or a null image after `timeoutMs`
    // (never when negative).
    juce::Image readNextFrame (int timeoutMs);
    int getFramesRendered() const { return framesRendered.load(); }
    // Sleeps on the render thread inside each frame (to catch destruction mid-frame in tests).
    std::atomic<int> frameDelayMs { 0 };

    class Layer;
    std::unique_ptr<Layer> layer;
    GLSubComponent& getLayer();

private:
    std::atomic<int> framesRendered { 0 };
    std::atomic<bool> readBackWanted { false };
    juce::WaitableEvent frameRead;
    juce::Image lastFrame;
};

class KitPage : public juce::Component,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::ChangeListener,
                private juce::Timer
{
public:
    // `view`: controls, white, keyboard1, keyboard2, keyboard3 or gl.
    KitPage (GrwAudioProcessor& processor, const juce::String& view);
    ~KitPage() override;

    static const juce::StringArray& views();

    void paint (juce::Graphics&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // What the tests look at.
    VKKnob* knob = nullptr;
    VKTextSlider* textSlider = nullptr;
    FXComboBox* comboBox = nullptr;
    VKIndexButton* indexButton = nullptr;
    VKMidiKeyboardComponent* keyboard = nullptr;
    VKPeakMeterV1* peakMeter = nullptr;
    VKSpinner* spinner = nullptr;
    DemoGLHost* glHost = nullptr;
    std::vector<VKString*> strings;

    // Calls the page made on the processor, in order ("set 2 0.5", "begin 2", "end 2").
    juce::StringArray calls;

private:
    void timerCallback() override;
    void buildControls();
    void buildWhite();
    void buildKeyboard (int skin);
    void buildGL();
    template <typename T, typename... Args>
    T* add (juce::Rectangle<int> bounds, Args&&... args);
    void caption (const juce::String& text, juce::Rectangle<int> area);
    void forward (juce::Component* control, float value);

    GrwAudioProcessor& processor;
    juce::String view;
    int skinNumber = 3;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    // The page's texture and panels, drawn once: animated controls repaint over it many times a
    // second.
    juce::Image backdrop;
    void drawBackdrop (juce::Graphics&);
    std::vector<std::unique_ptr<juce::Component>> extras; // owned helpers that are not children
    struct Shared;
    std::unique_ptr<Shared> shared;
};
} // namespace GrwKit
