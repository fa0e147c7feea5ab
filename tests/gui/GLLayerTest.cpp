// The GL texture and sprite layer on Mesa under the virtual display: pixel conversion, uploads
// and releases on a real context, frames read back against the software painting, switching
// the layer off and on, and destroying a host while its render thread is inside a frame.

#include "GuiTestSupport.h"
#include "KitPage.h"
#include "gui/gl/OpenGLComponent.h"

using namespace juce::gl;

namespace
{
// Each pixel gets `colourAt (x, y)`. The image starts cleared, so a format without alpha still
// begins from known contents.
juce::Image filledImage (juce::Image::PixelFormat format, int w, int h, std::function<juce::Colour (int, int)> colourAt)
{
    juce::Image image (format, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, colourAt (x, y));
    return image;
}

// Largest per-channel difference and the share of pixels differing by more than `tolerance`.
struct Difference
{
    int largest = 0;
    double shareAbove = 0.0;
};

// Only red, green and blue are compared; alpha is ignored. For example, pixels (10, 20, 30) and
// (15, 18, 45) differ by 5, 2 and 15, giving 15, which counts as above a tolerance of 12. Only the
// size of `a` is walked.
Difference compare (const juce::Image& a, const juce::Image& b, int tolerance)
{
    Difference d;
    int above = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int diff = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()));
            d.largest = juce::jmax (d.largest, diff);
            above += diff > tolerance ? 1 : 0;
        }
    // The share is taken over every pixel of `a`, so 3 differing pixels in a 200 x 120 frame give
    // 0.000125.
    d.shareAbove = (double) above / (double) (a.getWidth() * a.getHeight());
    return d;
}

// A GL host (picture plus translucent layer, no live bars) on the desktop, its frames readable.
struct GLFixture
{
    explicit GLFixture (float scale = 1.0f) : window (700, 400)
    {
        // The host is 200 x 120 inside a 700 x 400 window. With a scale, it paints through a
        // transform, so its software and GL images are 200 x 120 times that scale.
        host = std::make_unique<GrwKit::DemoGLHost> (200, 120, false);
        window.addAndMakeVisible (*host);
        host->setTopLeftPosition (0, 0);
        if (scale != 1.0f)
            host->setTransform (juce::AffineTransform::scale (scale));
        // Lets the messages posted by adding the host and showing the window arrive before a test
        // reads anything.
        GuiTest::deliverPosted();
    }
    ~GLFixture()
    {
        // The host goes first while the window still exists, and the messages its teardown posts
        // are delivered before the window is destroyed.
        host.reset();
        GuiTest::deliverPosted();
    }

    juce::Image softwareSnapshot (float scale)
    {
        // Paints the host in software at the given scale, for comparison with GL frames of the
        // same size.
        return host->createComponentSnapshot (host->getLocalBounds(), true, scale);
    }

    GuiTest::DesktopHost window;
    std::unique_ptr<GrwKit::DemoGLHost> host;
};
} // namespace

TEST (GLTexture, ConversionOfEachPixelFormat)
{
    struct Case
    {
        const char* what;
        juce::Image image;
        // Each word holds one pixel as 0xAARRGGBB, listed from the bottom row up.
        std::vector<uint32_t> words; // buffer rows bottom-up
    };
    const Case cases[] = {
        { "1x1 RGB red is opaque", filledImage (juce::Image::RGB, 1, 1, [] (int, int) { return juce::Colour (0xffff0000); }),
          { 0xffff0000u } },
        { "two rows: the second first",
          filledImage (juce::Image::RGB, 2, 2, [] (int, int y) { return y == 0 ? juce::Colour (0xff102030) : juce::Colour (0xff405060); }),
          { 0xff405060u, 0xff405060u, 0xff102030u, 0xff102030u } },
        { "single channel 0x80 in all four bytes",
          filledImage (juce::Image::SingleChannel, 1, 1, [] (int, int) { return juce::Colour (0x80ffffff); }),
          { 0x80808080u } },
        { "ARGB copied bit for bit, premultiplied as kept",
          filledImage (juce::Image::ARGB, 2, 1, [] (int x, int) { return x == 0 ? juce::Colour (0x40ff0000) : juce::Colour (0x00000000); }),
          { 0x40400000u, 0x00000000u } },
    };
    for (const auto& c : cases)
    {
        VKGLTexture texture;
        texture.init (c.image);
        EXPECT_EQ (texture.getBuffer(), c.words) << c.what;
        EXPECT_EQ (texture.getImageWidth(), c.image.getWidth()) << c.what;
        EXPECT_EQ (texture.getImageHeight(), c.image.getHeight()) << c.what;
        // Converting creates no GL texture name; a name first appears on upload.
        EXPECT_EQ (texture.getTextureID(), 0u) << c.what;
    }

    VKGLTexture texture;
    // An empty image gives an empty buffer and zero sizes rather than failing.
    texture.init (juce::Image());
    EXPECT_TRUE (texture.getBuffer().empty());
    EXPECT_EQ (texture.getImageWidth(), 0);
}

TEST (GLTexture, UploadReleaseAndUploadAgainOnALiveContext)
{
    GLFixture fixture;
    fixture.host->enableOpenGL();
    // Without GLX on the display no frame ever comes.
    GuiTest::pumpUntil ([&] { return fixture.host->getFramesRendered() > 0; });

    // Distinct colours per pixel make row order visible in the read-back; pixel (2, 1), for
    // example, is red 80, green 90, blue 200.
    const auto picture = filledImage (juce::Image::ARGB, 3, 2, [] (int x, int y) { return juce::Colour ((juce::uint8) (40 * x), (juce::uint8) (90 * y), 200, (juce::uint8) 255); });
    VKGLTexture texture;
    texture.init (picture);
    const auto buffer = texture.getBuffer();

    // Each result starts at the opposite of its expected value, so a lambda that never ran or
    // never set it fails the checks.
    juce::uint32 firstName = 0, secondName = 0, afterRelease = 1, reuploaded = 0;
    int widthAfterRelease = -1;
    std::vector<uint32_t> readBack (6);
    GLboolean blendAfterEmptyBlit = GL_FALSE, blendAfterOpaqueBlit = GL_TRUE;
    GuiTest::onRenderThread (*fixture.host, [&] {
        texture.loadTextureToGL();
        firstName = texture.getTextureID();
        // A second upload on an existing name keeps it rather than creating another.
        texture.loadTextureToGL();
        secondName = texture.getTextureID();
        texture.release();
        afterRelease = texture.getTextureID();
        widthAfterRelease = texture.getWidth();
        texture.loadTextureToGL();
        reuploaded = texture.getTextureID();
        // Reads back whatever texture upload left bound to GL_TEXTURE_2D. BGRA bytes read as
        // 32-bit words on a little-endian machine come out as 0xAARRGGBB, the same layout as the
        // buffer.
        glGetTexImage (GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, readBack.data());

        // A blit into a target without width touches no state, not even the blend switch.
        glEnable (GL_BLEND);
        // With a target width of 0, the blit returns before touching any state, so the blend
        // switch enabled just above stays on.
        GLTexturePool::copyTexture (fixture.host->getContext(), { 0, 0, 3, 2 }, { 0, 0, 3, 2 }, 0, 2, false, 1.0f);
        blendAfterEmptyBlit = glIsEnabled (GL_BLEND);
        // A target 3 wide does draw, and this non-translucent blit turns blending off.
        GLTexturePool::copyTexture (fixture.host->getContext(), { 0, 0, 3, 2 }, { 0, 0, 3, 2 }, 3, 2, false, 1.0f);
        blendAfterOpaqueBlit = glIsEnabled (GL_BLEND);
        // Released here, with the context current, so the name is really deleted; a release on
        // another thread does nothing, as shown below.
        texture.release();
    });

    EXPECT_NE (firstName, 0u);
    EXPECT_EQ (secondName, firstName);
    // Two texture names were created, one before the release and one after, while there were three
    // uploads.
    EXPECT_EQ (texture.getParameterSetups(), 2) << "once per created texture name, not per upload";
    EXPECT_EQ (afterRelease, 0u);
    EXPECT_EQ (widthAfterRelease, 0);
    EXPECT_NE (reuploaded, 0u);
    EXPECT_EQ (readBack, buffer) << "the re-created texture holds the same pixels";
    EXPECT_EQ (texture.getBuffer(), buffer) << "release keeps the converted pixels";
    EXPECT_EQ (texture.getImageWidth(), 3);
    EXPECT_EQ (blendAfterEmptyBlit, GL_TRUE);
    EXPECT_EQ (blendAfterOpaqueBlit, GL_FALSE);

    // On a thread where its context is not current a release changes nothing.
    VKGLTexture elsewhere;
    elsewhere.init (picture);
    GuiTest::onRenderThread (*fixture.host, [&] { elsewhere.loadTextureToGL(); });
    const auto name = elsewhere.getTextureID();
    // The message thread has no current context, so this release keeps the name; the same call on
    // the render thread then clears it.
    elsewhere.release();
    EXPECT_EQ (elsewhere.getTextureID(), name);
    GuiTest::onRenderThread (*fixture.host, [&] { elsewhere.release(); });
    EXPECT_EQ (elsewhere.getTextureID(), 0u);
}

TEST (GLLayer, FramesMatchTheSoftwarePaintingAtScaleOneAndTwo)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        GLFixture fixture (scale);
        auto& host = *fixture.host;
        const auto software = fixture.softwareSnapshot (scale);
        // The software image must show the layer, meaning more than 5% of its sampled pixels
        // differ from the dark background, or the comparison below would prove nothing.
        EXPECT_GT (GuiTest::shareDifferentFrom (software, juce::Colour (0xff241e1e)), 0.05) << "the layer shows in software";

        host.enableOpenGL();
        EXPECT_TRUE (host.getLayer().isGLInitialised());
        const auto frame = host.readNextFrame (-1);
        ASSERT_TRUE (frame.isValid()) << "no GL frame";
        GuiTest::save (frame, "gl_frame_x" + juce::String ((int) scale));
        EXPECT_DOUBLE_EQ (host.getRenderScale(), (double) scale);
        // At scale 2 the GL render size is 400 x 240, matching the software snapshot taken at that
        // scale.
        EXPECT_EQ (host.getRenderSize(), juce::Point<int> ((int) (200 * scale), (int) (120 * scale)));
        ASSERT_EQ (frame.getWidth(), software.getWidth());
        ASSERT_EQ (frame.getHeight(), software.getHeight());
        const auto d = compare (frame, software, 12);
        // Per-channel differences above 12 may cover at most 0.1% of pixels at scale 1 and 2% at
        // scale 2.
        EXPECT_LT (d.shareAbove, scale == 1.0f ? 0.001 : 0.02) << "largest difference " << d.largest;

        // While the layer is up the components paint nothing of their pictures.
        const auto withGL = fixture.softwareSnapshot (1.0f);
        // Taken with GL on: the components paint nothing of their pictures, so almost all of the
        // snapshot is transparent.
        EXPECT_LT (GuiTest::shareDifferentFrom (withGL, juce::Colours::transparentBlack), 0.01);

        host.disableOpenGL();
        EXPECT_FALSE (host.getLayer().isGLInitialised());
        // Turning GL off both clears the layer's GL state and closes the context.
        EXPECT_TRUE (host.hasContextClosed());
    }
}

TEST (GLLayer, SwitchingOffAndOnUploadsFromTheKeptPixels)
{
    GLFixture fixture;
    auto& host = *fixture.host;
    const auto software = fixture.softwareSnapshot (1.0f);
    // The sum of image conversions before GL starts; the same sum after switching off and on shows
    // the re-upload used the kept pixels.
    const int conversions = host.getBackgroundTexture().getConversions() + host.getLayer().getBackgroundTexture().getConversions();

    host.enableOpenGL();
    ASSERT_TRUE (host.readNextFrame (-1).isValid());
    host.enableOpenGL(); // a second call while attached attaches nothing again
    ASSERT_TRUE (host.readNextFrame (-1).isValid());
    // After two enables only one texture name was set up, so the second call attached nothing.
    EXPECT_EQ (host.getLayer().getBackgroundTexture().getParameterSetups(), 1);

    host.disableOpenGL();
    // Switching off releases the texture names of both the host's and the layer's background
    // textures.
    EXPECT_EQ (host.getBackgroundTexture().getTextureID(), 0u);
    EXPECT_EQ (host.getLayer().getBackgroundTexture().getTextureID(), 0u);

    host.enableOpenGL();
    const auto again = host.readNextFrame (-1);
    ASSERT_TRUE (again.isValid());
    EXPECT_NE (host.getLayer().getBackgroundTexture().getTextureID(), 0u);
    EXPECT_EQ (host.getBackgroundTexture().getConversions() + host.getLayer().getBackgroundTexture().getConversions(), conversions);
    EXPECT_LT (compare (again, software, 12).shareAbove, 0.001);

    // The ex picture asked for and none given: the layer draws nothing, in GL as in software.
    host.getLayer().useExImage (true);
    // The frame is read before switching off, because only with GL off do the components paint
    // their pictures in software.
    const auto withoutLayer = host.readNextFrame (-1);
    host.disableOpenGL();
    const auto softwareWithoutLayer = fixture.softwareSnapshot (1.0f);
    ASSERT_TRUE (withoutLayer.isValid());
    EXPECT_LT (compare (withoutLayer, softwareWithoutLayer, 12).shareAbove, 0.001);
    // Differing from the first software image shows the layer really disappeared, not just that
    // both paths drew the same thing.
    EXPECT_GT (compare (withoutLayer, software, 12).shareAbove, 0.05) << "the layer was drawn before";
}

TEST (GLLayer, HostDestroyedWhileItsRenderThreadIsInAFrame)
{
    // Three rounds wait 0, 5 and 10 ms before destroying the host, so the reset lands at different
    // points of the 15 ms delay inside a frame.
    for (int round = 0; round < 3; ++round)
    {
        GLFixture fixture;
        fixture.host->frameDelayMs = 15;
        fixture.host->enableOpenGL();
        // More than one frame shows the render loop is running repeatedly, not just that it
        // finished a first frame.
        GuiTest::pumpUntil ([&] { return fixture.host->getFramesRendered() > 1; });
        // The render thread sleeps inside a frame that draws the layer: the host must detach
        // before the layer it owns goes.
        juce::Thread::sleep (5 * round);
        // The test passes if this destruction neither crashes nor hangs while the render thread is
        // inside a frame.
        fixture.host.reset();
    }
}
