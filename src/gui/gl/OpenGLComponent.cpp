/*
 * Draws background images through OpenGL, with software painting as the fallback. GLTexturePool
 * holds a background texture and an optional replacement "ex" texture, and blits either one with a
 * shader program kept once per context. The ex texture is guarded by a mutex, because renderOpenGL
 * runs on the context's render thread. GLSubComponent forwards the context's lifecycle calls to
 * its children and draws itself and them over its parent. OpenGLComponent owns the context: each
 * frame it draws its own texture unblended, then each sub-component blended, while a timer watches
 * bring-up, retries without multisampling, and finally switches GL off.
 */
#include "gui/gl/OpenGLComponent.h"

using namespace juce::gl;

namespace
{
const char* const overlayShaderName = "vkGLComponentOverlayShader";

// Maps pixel positions to clip space as x/(w/2) - 1 and 1 - y/(h/2), so (400, 300) on an 800x600
// target lands at the centre. The texture coordinate is the position relative to textureBounds,
// divided by their size and by dpiScale, with y then flipped through vOffsetAndScale.
const char* const overlayVertexShader =
    "attribute  vec2 position;uniform  vec2 screenSize;uniform  float textureBounds[4];uniform  vec2 vOffsetAndScale;"
    "uniform  float dpiScale;varying  vec2 texturePos;void main(){ vec2 scaled = position / (0.5 * screenSize.xy);"
    "gl_Position = vec4 (scaled.x - 1.0, 1.0 - scaled.y, 0, 1.0);texturePos = (position - vec2 (textureBounds[0], "
    "textureBounds[1])) / vec2 (textureBounds[2], textureBounds[3])/vec2(dpiScale, dpiScale);texturePos = vec2 "
    "(texturePos.x, vOffsetAndScale.x + vOffsetAndScale.y * texturePos.y);}";

const char* const overlayFragmentShader =
    "uniform sampler2D imageTexture;varying  vec2 texturePos;void main(){gl_FragColor = texture2D (imageTexture, "
    "texturePos);}";

// The blit program of one context, kept among the context's associated objects.
struct OverlayShaderProgram : juce::ReferenceCountedObject
{
    // Compiles and links on the current context; a name missing from the linked program leaves its
    // location at the -1 that GL returns.
    explicit OverlayShaderProgram (juce::OpenGLContext& context) : program (context)
    {
        program.addVertexShader (juce::OpenGLHelpers::translateVertexShaderToV3 (overlayVertexShader));
        program.addFragmentShader (juce::OpenGLHelpers::translateFragmentShaderToV3 (overlayFragmentShader));
        program.link();
        const auto id = program.getProgramID();
        position = glGetAttribLocation (id, "position");
        screenSize = glGetUniformLocation (id, "screenSize");
        imageTexture = glGetUniformLocation (id, "imageTexture");
        textureBounds = glGetUniformLocation (id, "textureBounds");
        dpiScale = glGetUniformLocation (id, "dpiScale");
        vOffsetAndScale = glGetUniformLocation (id, "vOffsetAndScale");
    }

    juce::OpenGLShaderProgram program;
    GLint position = -1, screenSize = -1, imageTexture = -1, textureBounds = -1, dpiScale = -1, vOffsetAndScale = -1;
};
} // namespace

GLTexturePool::GLTexturePool (juce::OpenGLContext& glContext, juce::Image backgroundImage)
    : background (backgroundImage), context (glContext)
{
    if (background.isValid())
    {
        backgroundTextureImage = background;
        backgroundTexture.init (backgroundTextureImage);
    }
}

GLTexturePool::~GLTexturePool()
{
    releaseTextures();
}

void GLTexturePool::releaseTextures()
{
    // The ex texture is released under its lock, because setExImage and drawing can reach it from
    // different threads.
    backgroundTexture.release();
    const std::lock_guard<std::mutex> lock (exTextureLock);
    exTexture.release();
}

void GLTexturePool::loadTextureToGL()
{
    // Uploads happen only here, from newOpenGLContextCreated on the render thread, using images
    // prepared earlier.
    if (backgroundTextureImage.isValid())
        backgroundTexture.loadTextureToGL();
}

void GLTexturePool::loadExTextureToGL()
{
    const std::lock_guard<std::mutex> lock (exTextureLock);
    if (exTextureImage.isValid())
        exTexture.loadTextureToGL();
}

juce::Image GLTexturePool::getShownImage() const
{
    return isUsingExImage() ? exImage : background;
}

void GLTexturePool::overlayTexture (juce::Point<int> const& position, juce::Point<int> const& size, bool blend)
{
    const bool ex = isUsingExImage();
    // The lock is taken only when drawing the ex texture; the background texture is not guarded.
    std::unique_lock<std::mutex> exLock (exTextureLock, std::defer_lock);
    if (ex)
        exLock.lock();
    const auto& texture = ex ? exTexture : backgroundTexture;
    // An unloaded or empty texture draws nothing.
    if (texture.getTextureID() == 0 || texture.getImageWidth() <= 0)
        return;
    glBindTexture (GL_TEXTURE_2D, texture.getTextureID());
    // The dpiScale argument is target width over image width; for example, a 2400 px target for a
    // 1200 px image gives 2.
    copyTexture (context, { position.x, position.y, size.x, size.y },
                 { position.x, position.y, texture.getWidth(), texture.getHeight() }, size.x, size.y, blend,
                 (float) size.x / (float) texture.getImageWidth());
}

void GLTexturePool::overlayTexture (juce::Point<int> const& size, bool blend)
{
    overlayTexture ({ 0, 0 }, size, blend);
}

void GLTexturePool::setExImage (juce::Image image)
{
    const std::lock_guard<std::mutex> lock (exTextureLock);
    // The image and its texture object change together under the lock; the upload itself waits for
    // loadExTextureToGL.
    exImage = image;
    exTextureImage = exImage;
    exTexture.init (exTextureImage);
}

void GLTexturePool::useExImage (bool use)
{
    // Only the flag is shared here; the texture it selects is read under exTextureLock when drawn.
    useEx.store (use, std::memory_order_relaxed);
}

void GLTexturePool::copyTexture (juce::OpenGLContext& glContext, juce::Rectangle<int> const& target,
                                 juce::Rectangle<int> const& textureBounds, int contextWidth, int contextHeight,
                                 bool blend, float dpiScale)
{
    // A target with no size draws nothing and leaves the GL state untouched.
    if (contextWidth < 1 || contextHeight < 1)
        return;

    if (blend)
    {
        glEnable (GL_BLEND);
        // The pixels carry their colours premultiplied by alpha (as the framework keeps them): a
        // straight-alpha factor would multiply once more and darken every translucent pixel.
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
    {
        glDisable (GL_BLEND);
        glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    }

    // When this returns early without shaders, the blend state set above stays in place.
    if (glContext.getTargetComponent() == nullptr || ! glContext.areShadersAvailable())
        return;

    // Vertices are GLshort, so the target's edges must lie within ±32767 pixels.
    const GLshort left = (GLshort) target.getX(), top = (GLshort) target.getY();
    const GLshort right = (GLshort) (target.getX() + target.getWidth());
    const GLshort bottom = (GLshort) (target.getY() + target.getHeight());
    // The strip order bottom-left, bottom-right, top-left, top-right covers the rectangle with two
    // triangles.
    const GLshort vertices[] = { left, bottom, right, bottom, left, top, right, top };

    // The program is built once per context and stored on it; the context then holds the reference
    // and drops it along with its associated objects.
    auto* shader = dynamic_cast<OverlayShaderProgram*> (glContext.getAssociatedObject (overlayShaderName));
    if (shader == nullptr)
    {
        shader = new OverlayShaderProgram (glContext);
        glContext.setAssociatedObject (overlayShaderName, shader);
    }

    shader->program.use();
    const GLfloat bounds[] = { (GLfloat) textureBounds.getX(), (GLfloat) textureBounds.getY(),
                               (GLfloat) textureBounds.getWidth(), (GLfloat) textureBounds.getHeight() };
    glUniform1fv (shader->textureBounds, 4, bounds);
    // The sampler reads texture unit 0, where the caller bound the texture.
    glUniform1i (shader->imageTexture, 0);
    glUniform1f (shader->dpiScale, dpiScale);
    glUniform2f (shader->screenSize, (GLfloat) contextWidth, (GLfloat) contextHeight);
    // An offset of 1 and a scale of -1 flip the texture vertically, so v becomes 1 - v.
    glUniform2f (shader->vOffsetAndScale, 1.0f, -1.0f);

    // A buffer is created and deleted on each call, so no buffer outlives this draw.
    GLuint vertexBuffer = 0;
    glGenBuffers (1, &vertexBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (vertices), vertices, GL_STATIC_DRAW);
    if (shader->position >= 0)
    {
        // Two shorts per vertex, which gives a stride of 4 bytes.
        glVertexAttribPointer ((GLuint) shader->position, 2, GL_SHORT, GL_FALSE, 4, nullptr);
        glEnableVertexAttribArray ((GLuint) shader->position);
    }

    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);

    // Unbinds and disables what this call set up, so the next draw does not inherit this program
    // or buffer.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glUseProgram (0);
    if (shader->position >= 0)
        glDisableVertexAttribArray ((GLuint) shader->position);
    glDeleteBuffers (1, &vertexBuffer);
}

//==============================================================================
GLSubComponent::GLSubComponent (juce::OpenGLContext& glContext, juce::Image picture)
    : GLTexturePool (glContext, picture)
{
}

GLSubComponent::~GLSubComponent() = default;

void GLSubComponent::paint (juce::Graphics& g)
{
    // Once GL drawing has started, the picture comes from overlayTexture instead.
    if (initialised)
        return;
    const auto picture = getShownImage();
    if (picture.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (picture, 0, 0);
}

void GLSubComponent::overlayTexture (juce::Point<int> const& size, bool blend)
{
    GLTexturePool::overlayTexture (textureOrigin, size, blend);
    // Children draw blended over this component, at the full render size.
    for (auto* child : children)
        child->overlayTexture (size, true);
}

void GLSubComponent::newOpenGLContextCreated()
{
    loadTextureToGL();
    loadExTextureToGL();
    for (auto* child : children)
        child->newOpenGLContextCreated();
}

void GLSubComponent::openGLContextClosing()
{
    releaseTextures();
    for (auto* child : children)
        child->openGLContextClosing();
}

void GLSubComponent::finishGLInitialization()
{
    initialised = true;
    for (auto* child : children)
        child->finishGLInitialization();
}

void GLSubComponent::resetGLInitialization()
{
    initialised = false;
    for (auto* child : children)
        child->resetGLInitialization();
}

//==============================================================================
OpenGLComponent::OpenGLComponent (juce::Image backgroundImage) : GLTexturePool (openGLContext, backgroundImage)
{
    // Renders every frame, starting with a multisampled format that the bring-up watch may later
    // drop.
    openGLContext.setRenderer (this);
    openGLContext.setContinuousRepainting (true);
    usePixelFormat (true);
}

OpenGLComponent::~OpenGLComponent()
{
    // A subclass has detached already (see the class comment); this only covers a direct use.
    closeOpenGL();
}

void OpenGLComponent::usePixelFormat (bool multisampled)
{
    askingForMultisampling = multisampled;
    // 8 bits per colour channel and 8 alpha bits, with no depth or stencil buffer; 4 samples when
    // multisampled.
    pixelFormat = juce::OpenGLPixelFormat (8, 8, 0, 0);
    pixelFormat.multisamplingLevel = multisampled ? 4 : 0;
    openGLContext.setMultisamplingEnabled (multisampled);
    // The format takes effect on the next attach, which is why the fallback closes and reattaches.
    openGLContext.setPixelFormat (pixelFormat);
}

void OpenGLComponent::attachContext()
{
    {
        // The closed flag is reset under the same mutex that openGLContextClosing holds when it
        // notifies waiters.
        const std::lock_guard<std::mutex> lock (closingMutex);
        contextClosed.store (false);
    }
    contextState.store (contextComingUp);
    framebufferSamples.store (0);
    openGLContext.attachTo (*this);

    struct Watch : juce::Timer
    {
        explicit Watch (OpenGLComponent& c) : owner (c) {}
        void timerCallback() override { owner.watchBringUp(); }
        OpenGLComponent& owner;
    };
    // The watch timer is created once and reused on retries; it ticks every 50 ms.
    if (bringUpWatch == nullptr)
        bringUpWatch = std::make_unique<Watch> (*this);
    // The wait restarts from zero on each attach, including the plain-format retry.
    bringUpWaitedMs = 0;
    bringUpWatch->startTimer (50);
}

void OpenGLComponent::watchBringUp()
{
    const int state = contextState.load();
    // Done once the context is up, or once it has been detached elsewhere.
    if (state == contextIsUp || ! openGLContext.isAttached())
    {
        bringUpWatch->stopTimer();
        return;
    }
    // A context only comes up while its component is on screen: a hidden page does not count.
    if (state == contextComingUp)
    {
        if (isShowing() && getWidth() > 0 && getHeight() > 0)
            bringUpWaitedMs += bringUpWatch->getTimerInterval();
        if (bringUpWaitedMs < bringUpTimeoutMs)
            return;
    }

    // Reached on timeout, or at once when newOpenGLContextCreated refused the format. The first
    // failure retries without multisampling; the second turns GL off.
    bringUpWatch->stopTimer();
    closeOpenGL();
    if (askingForMultisampling)
    {
        usePixelFormat (false);
        attachContext();
    }
    else
    {
        // Not even a plain context: the pictures are painted in software as with GL off.
        disableOpenGL();
    }
}

void OpenGLComponent::closeOpenGL()
{
    if (bringUpWatch != nullptr)
        bringUpWatch->stopTimer();
    if (openGLContext.isAttached())
        openGLContext.detach();
}

void OpenGLComponent::addSubComponent (GLSubComponent* sub)
{
    subComponents.push_back (sub);
}

void OpenGLComponent::resized()
{
    // Stored atomically because renderOpenGL reads them on the render thread.
    shownWidth.store (getWidth());
    shownHeight.store (getHeight());
}

void OpenGLComponent::paint (juce::Graphics& g)
{
    if (glEnabled)
        return;
    const auto picture = getShownImage();
    if (picture.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (picture, 0, 0);
}

void OpenGLComponent::enableOpenGL()
{
    glEnabled = true;
    // Sub-components stop painting in software first; the context is attached only if it is not
    // attached already.
    for (auto* sub : subComponents)
        sub->finishGLInitialization();
    if (! openGLContext.isAttached())
        attachContext();
}

void OpenGLComponent::disableOpenGL()
{
    closeOpenGL();
    glEnabled = false;
    for (auto* sub : subComponents)
        sub->resetGLInitialization();
    // The repaint lets paint draw the picture in software again.
    repaint();
}

void OpenGLComponent::newOpenGLContextCreated()
{
    // An optional check may refuse the format; the refused state then makes the watch timer fall
    // back on its next tick.
    if (formatRefused && formatRefused (pixelFormat))
    {
        contextState.store (contextRefused);
        return;
    }
    GLint samples = 0;
    // Records how many samples the framebuffer actually got.
    glGetIntegerv (GL_SAMPLES, &samples);
    framebufferSamples.store ((int) samples);

    loadTextureToGL();
    loadExTextureToGL();
    for (auto* sub : subComponents)
        sub->newOpenGLContextCreated();
    // Marked up only after all textures are loaded, so renderOpenGL never draws before they are in
    // place.
    contextState.store (contextIsUp);
}

void OpenGLComponent::openGLContextClosing()
{
    releaseTextures();
    for (auto* sub : subComponents)
        sub->openGLContextClosing();

    // Sets the closed flag and wakes waiters under the mutex that attachContext also takes, so a
    // waiter cannot miss the change.
    std::lock_guard<std::mutex> lock (closingMutex);
    contextClosed.exchange (true);
    closingCondition.notify_all();
}

void OpenGLComponent::renderOpenGL()
{
    if (! isContextUp())
        return;
    const int width = shownWidth.load(), height = shownHeight.load();
    // No width, no scale: nothing sensible to draw this frame.
    if (width <= 0)
        return;

    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    // Scale is physical width over logical width: a 2400 px viewport for a 1200 px component gives
    // 2, and renderSize becomes twice the component's size.
    const double scale = (double) viewport[2] / (double) width;
    if (! (scale == renderScale))
    {
        renderScale = scale;
        renderSize = { (int) ((double) width * scale), (int) ((double) height * scale) };
    }

    // Draws this component's own texture first without blending, then each sub-component blended
    // over it.
    overlayTexture (renderSize, false);
    for (auto* sub : subComponents)
        sub->overlayTexture (renderSize, true);
    // The viewport is set to the render size before the sub-components draw their own content at
    // the given scale.
    glViewport (0, 0, renderSize.x, renderSize.y);
    for (auto* sub : subComponents)
        sub->renderOverBackground ((float) renderScale);
}
