#pragma once

#include "gui/gl/VKGLTexture.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// A background picture and an optional second (ex) picture as textures of one GL context, and
// the shader blit that draws a texture rectangle into the framebuffer.
class GLTexturePool
{
public:
    GLTexturePool (juce::OpenGLContext& context, juce::Image background);
    virtual ~GLTexturePool();

    // Render thread, context current.
    virtual void loadTextureToGL();
    virtual void loadExTextureToGL();
    virtual void overlayTexture (juce::Point<int> const& position, juce::Point<int> const& size, bool blend);
    virtual void overlayTexture (juce::Point<int> const& size, bool blend);

    // Message thread. The new picture reaches the GPU when the next context is created.
    virtual void setExImage (juce::Image image);
    virtual void useExImage (bool use);

    // Draws the texture bound to unit 0 into `target` of a contextWidth x contextHeight render
    // target. Pictures are premultiplied, and blended as such.
    static void copyTexture (juce::OpenGLContext& context, juce::Rectangle<int> const& target,
                             juce::Rectangle<int> const& textureBounds, int contextWidth, int contextHeight, bool blend,
                             float dpiScale);

    bool isUsingExImage() const { return useEx.load (std::memory_order_relaxed); }
    // The picture painting and overlays use now (null when the ex picture is asked for and none
    // was given).
    juce::Image getShownImage() const;
    const VKGLTexture& getBackgroundTexture() const { return backgroundTexture; }
    const VKGLTexture& getExTexture() const { return exTexture; }

protected:
    // Both textures, where their owner context is current.
    void releaseTextures();

    juce::Image background;
    juce::Image exImage;
    juce::OpenGLContext& context;
    // Written on the message thread, read by the render thread every frame.
    std::atomic<bool> useEx { false };
    juce::Image backgroundTextureImage;
    VKGLTexture backgroundTexture;
    juce::Image exTextureImage;
    VKGLTexture exTexture;
    // The ex buffer is rewritten on the message thread and read by the render thread when a
    // context is created: never both at once.
    std::mutex exTextureLock;
};

// A component drawn by the GL layer: its picture is painted in software until the layer is up,
// then blitted as a texture; its live content is drawn in renderOverBackground.
class GLSubComponent : public juce::Component, public GLTexturePool
{
public:
    ~GLSubComponent() override;

    // Render thread: called once per frame after every overlay, the viewport set to the whole
    // framebuffer; scale = framebuffer pixels per component pixel.
    virtual void renderOverBackground (float scale) = 0;
    void overlayTexture (juce::Point<int> const& size, bool blend) override;
    using GLTexturePool::overlayTexture;
    virtual void openGLContextClosing();
    virtual void newOpenGLContextCreated();

    void paint (juce::Graphics&) override;

    void finishGLInitialization();
    void resetGLInitialization();
    bool isGLInitialised() const { return initialised; }

    juce::Point<int> textureOrigin;
    std::vector<GLSubComponent*> children;

protected:
    GLSubComponent (juce::OpenGLContext& context, juce::Image picture);

private:
    bool initialised = false;
};

// The host of the GL layer: owns the context, renders its own picture and its sub-components'
// every frame, and attaches or detaches the context on request. A subclass must call
// closeOpenGL() first thing in its destructor, while the sub-components it owns still exist:
// the render thread may be inside a frame until the context is detached.
class OpenGLComponent : public juce::Component, public juce::OpenGLRenderer, public GLTexturePool
{
public:
    explicit OpenGLComponent (juce::Image background);
    ~OpenGLComponent() override;

    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOpenGL() override;
    virtual void disableOpenGL();
    virtual void enableOpenGL();

    void paint (juce::Graphics&) override;
    void resized() override;

    void addSubComponent (GLSubComponent* sub);

    // Detaches the context (blocking until the render thread has closed it).
    void closeOpenGL();

    bool isGLEnabled() const { return glEnabled; }
    double getRenderScale() const { return renderScale; }
    juce::Point<int> getRenderSize() const { return renderSize; }
    juce::OpenGLContext& getContext() { return openGLContext; }
    bool hasContextClosed() const { return contextClosed.load(); }

    // The context asks for 4x multisampling first. A driver that cannot give that format leaves
    // the context without a first frame (or refuses it through `formatRefused`); the layer then
    // attaches again with a plain RGBA8 format, and paints in software if that fails as well.
    bool isAskingForMultisampling() const { return askingForMultisampling; }
    bool isContextUp() const { return contextState.load() == contextIsUp; }
    // Samples per pixel of the framebuffer the context came up with (render thread writes).
    int getFramebufferSamples() const { return framebufferSamples.load(); }
    // Consulted on the render thread as a context comes up: true treats the format as one the
    // driver cannot give. Set on the message thread while no context is attached.
    std::function<bool (const juce::OpenGLPixelFormat&)> formatRefused;
    // How long a shown component waits for its context's first frame before giving up a format.
    int bringUpTimeoutMs = 4000;

protected:
    bool glEnabled = false;
    double renderScale = 0.0;
    juce::OpenGLContext openGLContext;
    juce::Point<int> renderSize;
    std::vector<GLSubComponent*> subComponents;
    std::mutex closingMutex;
    std::condition_variable closingCondition;
    std::atomic<bool> contextClosed { false };

private:
    static constexpr int contextComingUp = 0, contextIsUp = 1, contextRefused = -1;

    void usePixelFormat (bool multisampled);
    void attachContext();
    void watchBringUp();

    // The component size as the render thread reads it.
    std::atomic<int> shownWidth { 0 }, shownHeight { 0 };
    juce::OpenGLPixelFormat pixelFormat;
    bool askingForMultisampling = true;
    std::atomic<int> contextState { contextComingUp };
    std::atomic<int> framebufferSamples { 0 };
    int bringUpWaitedMs = 0;
    std::unique_ptr<juce::Timer> bringUpWatch;
};
