/*
 * The effects panel builds four editor pages from one background, gives each a picture made by
 * drawing embedded art over that background, and shows one page at a time according to the rack's
 * shown and requested page indices. The message thread switches pages through action texts and
 * handles sizing and background swaps. The render thread draws only the shown page's background
 * and live display, counts frames and time per page, and can copy one frame back into an image for
 * the message thread. The GL context is closed before the pages are destroyed. FXPanelWrapped
 * places the panel one pixel inside a border picture that it scales to its own bounds.
 */
#include "gui/fx/VKFXPanelV2.h"

#include "effects/VKFxModuleV1.h"
#include "gui/fx/FxPageCommon.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

#include <chrono>

using namespace juce::gl;

const juce::Image VKFXPanelV1::emptyImg_;

juce::Image VKFXPanelV1::composePage (const juce::Image& background, int page)
{
    using namespace BinaryDataCommon;
    // An invalid background gives a null image, so the page gets no picture at all.
    if (! background.isValid())
        return {};
    // Any page index other than the three tested, reverb included, falls back to the last embedded
    // image.
    const auto art = page == FxPage::compressor ? juce::ImageCache::getFromMemory (temp_binary_data_1, temp_binary_data_1Size)
                   : page == FxPage::echo       ? juce::ImageCache::getFromMemory (temp_binary_data_4, temp_binary_data_4Size)
                   : page == FxPage::equaliser  ? juce::ImageCache::getFromMemory (temp_binary_data_5, temp_binary_data_5Size)
                                                : juce::ImageCache::getFromMemory (temp_binary_data_32, temp_binary_data_32Size);
    auto composed = background.createCopy();
    if (art.isValid())
    {
        juce::Graphics g (composed);
        // The clip starts at (1,1) and is drawn at the origin, so the art's outer one-pixel edge
        // is dropped; when the art is invalid the plain copy is returned.
        g.drawImageAt (art.getClippedImage ({ 1, 1, background.getWidth(), background.getHeight() }), 0, 0);
    }
    return composed;
}

VKFXPanelV1::VKFXPanelV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image& background)
    : OpenGLComponent (emptyImg_), api (services), list (parameterList)
{
    // Frames are drawn when a display has new data (the page timers ask for one) or the
    // widgets change, not continuously: an idle page then costs no render time.
    openGLContext.setContinuousRepainting (false);
    // Without a valid background every page gets an empty area.
    const juce::Rectangle<int> area (0, 0, background.isValid() ? background.getWidth() : 0,
                                     background.isValid() ? background.getHeight() : 0);
    compPage = std::make_unique<VKCompUIV1> (api, list, composePage (background, FxPage::compressor), openGLContext, area);
    delayPage = std::make_unique<VKDelayUIV1> (api, list, composePage (background, FxPage::echo), openGLContext, area);
    eqPage = std::make_unique<VKEQUIV1> (api, list, composePage (background, FxPage::equaliser), openGLContext, area);
    // The reverb page gets no GL context or area, is not registered as a sub component below, and
    // is never drawn by renderOpenGL.
    reverbPage = std::make_unique<VKReverbUIV1> (api, list, composePage (background, FxPage::reverb));

    // All four start as hidden children; only the page the rack reports as shown is made visible
    // at the end of the constructor.
    for (juce::Component* page : std::initializer_list<juce::Component*> { compPage.get(), delayPage.get(), eqPage.get(), reverbPage.get() })
        addChildComponent (page);

    // Only the three GL pages are registered as sub components.
    addSubComponent (compPage.get());
    addSubComponent (eqPage.get());
    addSubComponent (delayPage.get());

    // The analysis runs only while the EQ page's own metering rule asks for it.
    compPage->addActionListener (this);
    // Every page's broadcasts arrive in actionListenerCallback, which performs the page switch.
    delayPage->addActionListener (this);
    eqPage->addActionListener (this);
    reverbPage->addActionListener (this);

    // Without a rack the index is -1, pageAt returns null and no page becomes visible.
    if (auto* page = pageAt (getShownPageIndex()))
        page->setVisible (true);
}

VKFXPanelV1::~VKFXPanelV1()
{
    // The render thread may be inside a frame of a page until the context is detached.
    closeOpenGL();
    // These resets run only after closeOpenGL, and in the reverse order of creation.
    reverbPage.reset();
    eqPage.reset();
    delayPage.reset();
    compPage.reset();
}

VKFxModuleV1* VKFXPanelV1::rack() const
{
    return FxPage::rackOf (list);
}

int VKFXPanelV1::getShownPageIndex() const
{
    auto* fx = rack();
    // A missing rack gives -1, for which pageAt and renderOpenGL find no page.
    return fx != nullptr ? fx->fxPageShown.load() : -1;
}

juce::Component* VKFXPanelV1::pageAt (int index) const
{
    switch (index)
    {
        case FxPage::compressor: return compPage.get();
        case FxPage::equaliser: return eqPage.get();
        case FxPage::echo: return delayPage.get();
        case FxPage::reverb: return reverbPage.get();
        default: return nullptr;
    }
}

void VKFXPanelV1::resized()
{
    OpenGLComponent::resized();
    // Stored atomically because renderOpenGL reads these on the render thread.
    hostWidth.store (getWidth());
    hostHeight.store (getHeight());
    for (juce::Component* page : std::initializer_list<juce::Component*> { eqPage.get(), compPage.get(), delayPage.get(), reverbPage.get() })
        page->setBounds (0, 0, getWidth(), getHeight());
}

void VKFXPanelV1::actionListenerCallback (const juce::String& text)
{
    auto* fx = rack();
    if (fx == nullptr)
        return;

    // The position of the matched text is stored directly as the requested page index.
    static const char* const names[4] = { "EnableComp", "EnableEq", "EnableDelay", "EnableReverb" };
    int asked = -1;
    for (int i = 0; i < 4; ++i)
        if (text.equalsIgnoreCase (names[i]))
            asked = i;

    if (asked >= 0)
    {
        // Asking for the page that is already shown does nothing.
        if (asked == fx->fxPageShown.load())
            return;
        fx->fxPageRequested.store (asked);
    }
    else if (fx->fxPageShown.load() == fx->fxPageRequested.load())
    {
        return;
    }

    // With page 0 shown, "EnableEq" stores 1 as the request, hides pageAt(0), shows pageAt(1) and
    // records 1 as shown; an index with no page skips the visibility change but is still recorded.
    const int leaving = fx->fxPageShown.load(), coming = fx->fxPageRequested.load();
    if (auto* page = pageAt (leaving))
        page->setVisible (false);
    if (auto* page = pageAt (coming))
        page->setVisible (true);
    fx->fxPageShown.store (coming);
}

void VKFXPanelV1::renderOpenGL()
{
    const int width = hostWidth.load(), height = hostHeight.load();
    // Nothing is drawn before the first resize or while the context is down.
    if (width <= 0 || ! isContextUp())
        return;

    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    // The scale is framebuffer pixels per component pixel: a 1200-pixel viewport over a 600-wide
    // component gives 2.0 and a render size of 1200 by twice the height.
    const double scale = (double) viewport[2] / (double) width;
    // The render size is recomputed only when the scale changes.
    if (! (scale == renderScale))
    {
        renderScale = scale;
        renderSize = { (int) ((double) width * scale), (int) ((double) height * scale) };
    }
    glViewport (0, 0, renderSize.x, renderSize.y);

    const int shown = getShownPageIndex();
    // The reverb page and unknown indices draw nothing.
    GLSubComponent* page = shown == FxPage::compressor ? static_cast<GLSubComponent*> (compPage.get())
                         : shown == FxPage::echo       ? static_cast<GLSubComponent*> (delayPage.get())
                         : shown == FxPage::equaliser  ? static_cast<GLSubComponent*> (eqPage.get())
                                                       : nullptr;
    if (page != nullptr)
    {
        const auto started = juce::Time::getHighResolutionTicks();
        // The background texture goes down first, then the live display is drawn over it at the
        // render scale.
        page->overlayTexture (renderSize, false);
        page->renderOverBackground ((float) renderScale);
        const auto took = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
        // Dividing renderMicros by framesDrawn for a page gives its mean frame time in
        // microseconds.
        renderMicros[shown].fetch_add ((juce::int64) (took * 1.0e6));
        framesDrawn[shown].fetch_add (1);
    }
    // exchange clears the flag, so one request yields one read-back, taken after the page has
    // drawn.
    if (readBackWanted.exchange (false))
        readBackFrame();
}

void VKFXPanelV1::readBackFrame()
{
    const int w = renderSize.x, h = renderSize.y;
    // The image is at least 1x1 so it stays valid even with an empty render size, and it starts
    // cleared.
    juce::Image frame (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType());
    if (w > 0 && h > 0)
    {
        std::vector<juce::uint8> rgba ((size_t) (w * h * 4));
        // An alignment of 1 packs the rows tightly, as the w*h*4 buffer assumes.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        juce::Image::BitmapData data (frame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // GL rows run bottom up, so the rows are flipped: with h = 100, image row 0 reads
                // GL row 99; alpha is forced opaque.
                const auto* p = &rgba[(size_t) (((h - 1 - y) * w + x) * 4)];
                data.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], (juce::uint8) 255));
            }
    }
    {
        // The lock keeps readNextFrame from clearing or copying the image while it is being
        // replaced.
        const std::lock_guard<std::mutex> lock (lastFrameLock);
        lastFrame = frame;
    }
    frameRead.signal();
}

juce::Image VKFXPanelV1::readNextFrame (int timeoutMs)
{
    // The event and the image are cleared before the flag is set and a repaint triggered.
    frameRead.reset();
    {
        const std::lock_guard<std::mutex> lock (lastFrameLock);
        lastFrame = {};
    }
    readBackWanted = true;
    openGLContext.triggerRepaint();
    const double until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // A negative timeout keeps looping until a frame arrives.
    while (timeoutMs < 0 || juce::Time::getMillisecondCounterHiRes() < until)
    {
        // The render thread may need the message thread for its component pass.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // The event is polled without blocking, and the dispatch loop gives up to 5 ms per turn.
        if (frameRead.wait (0))
        {
            const std::lock_guard<std::mutex> lock (lastFrameLock);
            return lastFrame;
        }
    }
    // On timeout the request is withdrawn, though the render thread may already have taken it.
    readBackWanted = false;
    return {};
}

void VKFXPanelV1::newOpenGLContextCreated()
{
    OpenGLComponent::newOpenGLContextCreated();
}

void VKFXPanelV1::openGLContextClosing()
{
    OpenGLComponent::openGLContextClosing();
}

void VKFXPanelV1::enableOpenGL()
{
    // The pages finish their GL setup before the base class enables the context.
    eqPage->finishGLInitialization();
    compPage->finishGLInitialization();
    delayPage->finishGLInitialization();
    OpenGLComponent::enableOpenGL();
}

void VKFXPanelV1::disableOpenGL()
{
    // The context is disabled first, then each GL page's initialisation state is reset and the
    // page is repainted.
    OpenGLComponent::disableOpenGL();
    eqPage->resetGLInitialization();
    compPage->resetGLInitialization();
    delayPage->resetGLInitialization();
    for (juce::Component* page : std::initializer_list<juce::Component*> { eqPage.get(), compPage.get(), delayPage.get() })
        page->repaint();
}

bool VKFXPanelV1::waitForContextClosed (int milliseconds)
{
    std::unique_lock<std::mutex> lock (closingMutex);
    // The predicate makes spurious wakeups harmless; the result is false when the time runs out
    // before contextClosed is set.
    return closingCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return contextClosed.load(); });
}

void VKFXPanelV1::setExImage (juce::Image ex)
{
    // Each page receives its own picture composed over `ex`; the reverb page takes it as its
    // alternative background.
    compPage->setExImage (composePage (ex, FxPage::compressor));
    eqPage->setExImage (composePage (ex, FxPage::equaliser));
    delayPage->setExImage (composePage (ex, FxPage::echo));
    reverbPage->setAlternativeBackground (composePage (ex, FxPage::reverb));
}

void VKFXPanelV1::useExImage (bool use)
{
    compPage->useExImage (use);
    eqPage->useExImage (use);
    delayPage->useExImage (use);
    reverbPage->showAlternativeBackground (use);
}

//==============================================================================
FXPanelWrapped::FXPanelWrapped (VKPluginExtAPI* api, KORParameterList* list, juce::Image frame) : frameImage (frame)
{
    // The inner size is the frame minus one pixel on each side; with no frame it is -2, matching
    // the header's defaults.
    innerWidth = (frame.isValid() ? frame.getWidth() : 0) - 2;
    innerHeight = (frame.isValid() ? frame.getHeight() : 0) - 2;
    setOpaque (true);
    // The inner picture, clipped one pixel in, becomes the panel's background.
    auto inner = frame.isValid() ? frame.getClippedImage ({ 1, 1, innerWidth, innerHeight }) : juce::Image();
    panel = std::make_unique<VKFXPanelV1> (api, list, inner);
    addAndMakeVisible (*panel);
    // The wrapper keeps its position and takes the frame's full size.
    setBounds (getX(), getY(), frame.isValid() ? frame.getWidth() : 0, frame.isValid() ? frame.getHeight() : 0);
}

FXPanelWrapped::~FXPanelWrapped()
{
    // Only an attached context is disabled, followed by a wait of at most 200 ms for it to close;
    // the wait's result is ignored.
    if (panel->getContext().isAttached())
    {
        panel->disableOpenGL();
        panel->waitForContextClosed (200);
    }
    panel.reset();
}

void FXPanelWrapped::enableOpenGL()
{
    panel->enableOpenGL();
}

void FXPanelWrapped::disableOpenGL()
{
    panel->disableOpenGL();
}

bool FXPanelWrapped::isGLOn() const
{
    return panel->isGLEnabled();
}

void FXPanelWrapped::resized()
{
    // The panel sits inside the one-pixel border.
    panel->setBounds (1, 1, innerWidth, innerHeight);
}

void FXPanelWrapped::paint (juce::Graphics& g)
{
    const auto& picture = useExFrame ? exFrameImage : frameImage;
    if (! picture.isValid())
        return;
    // A zero-sized picture is drawn untransformed; any other is stretched to the component, so a
    // 302-wide picture in a 604-wide wrapper scales by 2.
    if (picture.getWidth() == 0 || picture.getHeight() == 0)
        g.drawImageTransformed (picture, {});
    else
        g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) getWidth() / (float) picture.getWidth(),
                                                                       (float) getHeight() / (float) picture.getHeight()));
}
