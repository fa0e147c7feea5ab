#pragma once

#include "gui/gl/OpenGLComponent.h"

#include <atomic>
#include <memory>
#include <mutex>

class KORParameterList;
class VKCompUIV1;
class VKDelayUIV1;
class VKEQUIV1;
class VKFxModuleV1;
class VKPluginExtAPI;
class VKReverbUIV1;

// The effects page: hosts the compressor, EQ, echo and reverb editors, shows one at a time as the
// rack's page index says, owns the program's only GL context and draws the shown editor's
// background and live display on the render thread every frame.
class VKFXPanelV1 : public OpenGLComponent, public juce::ActionListener
{
public:
    VKFXPanelV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image& background);
    ~VKFXPanelV1() override;

    void resized() override;

    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOpenGL() override;
    void disableOpenGL() override;
    void enableOpenGL() override;

    // The pages ask for each other by these texts (any letter case).
    void actionListenerCallback (const juce::String& text) override;

    // Message thread: composes a second set of page backgrounds over `ex` and hands it out.
    void setExImage (juce::Image ex) override;
    void useExImage (bool use) override;

    // Blocks until the render thread has closed the context, at most `milliseconds`.
    bool waitForContextClosed (int milliseconds);

    // The page picture of each page over `background` (the art clipped one pixel in).
    static juce::Image composePage (const juce::Image& background, int page);
    static const juce::Image emptyImg_;

    std::unique_ptr<VKCompUIV1> compPage;
    std::unique_ptr<VKDelayUIV1> delayPage;
    std::unique_ptr<VKEQUIV1> eqPage;
    std::unique_ptr<VKReverbUIV1> reverbPage;

    int getShownPageIndex() const;
    juce::Component* pageAt (int index) const;

    // Message thread: the next frame as the render thread drew it (background and live display,
    // no widgets), read back from the framebuffer; null after `timeoutMs` (never when negative).
    juce::Image readNextFrame (int timeoutMs);

    // Frames drawn per page since the context opened (render thread counts, any thread reads).
    std::atomic<int> framesDrawn[4] {};
    // Render-thread time spent on each page's frames, in microseconds.
    std::atomic<juce::int64> renderMicros[4] {};

private:
    VKFxModuleV1* rack() const;

    void readBackFrame();

    VKPluginExtAPI* api;
    KORParameterList* list;
    std::atomic<bool> readBackWanted { false };
    // A read-back the message thread gave up on may still be written by the render thread.
    std::mutex lastFrameLock;
    juce::Image lastFrame;
    juce::WaitableEvent frameRead;
    std::atomic<int> hostWidth { 0 }, hostHeight { 0 };
};

// The frame the editor puts into its window: a one-pixel border picture around the effects page.
class FXPanelWrapped : public juce::Component
{
public:
    FXPanelWrapped (VKPluginExtAPI* api, KORParameterList* list, juce::Image frame);
    ~FXPanelWrapped() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void enableOpenGL();
    void disableOpenGL();
    bool isGLOn() const;

    std::unique_ptr<VKFXPanelV1> panel;
    juce::Image frameImage;
    juce::Image exFrameImage;
    bool useExFrame = false;
    int innerWidth = -2, innerHeight = -2;
};
