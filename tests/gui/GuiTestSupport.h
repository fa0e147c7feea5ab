#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace GuiTest
{
// Runs the message loop until `done` holds. There is no time limit of its own: a condition that
// never comes true ends the program at the test runner's limit, however fast the machine is.
inline void pumpUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Delivers every message posted before the call (clicks the framework posts, asynchronous
// updates, calls handed to the message thread): the queue is first in, first out, so once a
// message posted now has arrived, all earlier ones have been handled.
inline void deliverPosted()
{
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    pumpUntil ([&] { return arrived->load(); });
}

// Returns once every timer running now has fired at least once, given that none of them waits
// longer than `longestIntervalMs` between calls: the framework calls due timers in the order they
// fall due, so a timer started now with a longer interval fires after each of them.
inline void waitForRunningTimers (int longestIntervalMs)
{
    struct Once : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            fired = true;
        }
        bool fired = false;
    } once;
    once.startTimer (longestIntervalMs + 1);
    pumpUntil ([&] { return once.fired; });
}

// Paints now whatever the desktop window holding `component` has been asked to repaint: a
// one-pixel probe on top of it asks for its own repaint, and the window paints every region asked
// for so far in the pass that paints the probe.
inline void paintPendingRepaints (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    struct Probe : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } probe;
    auto& window = peer->getComponent();
    probe.setBounds (window.getWidth() - 1, window.getHeight() - 1, 1, 1);
    probe.setAlwaysOnTop (true);
    window.addAndMakeVisible (probe);
    probe.repaint();
    pumpUntil ([&] { return probe.paints > 0; });
    window.removeChildComponent (&probe);
}

// Runs `work` on the render thread of a GL host (a component with getContext()) with its context
// current, and waits for it, pumping the message loop that the render thread's component pass needs.
template <typename GLHost>
void onRenderThread (GLHost& host, std::function<void()> work)
{
    std::atomic<bool> finished { false };
    host.getContext().executeOnGLThread ([&] (auto&) {
        work();
        finished = true;
    }, false);
    pumpUntil ([&] { return finished.load(); });
}

// Where the pictures go: GRW_SCREENSHOT_DIR (ctest names build/screenshots), else grw-gui-tests
// in the temporary folder ($TMPDIR, else /tmp), never the folder the program was started in.
inline juce::File screenshotFolder()
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("GRW_SCREENSHOT_DIR", {});
    if (named.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (named);
    const auto temporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    return juce::File (temporary.isNotEmpty() ? temporary : juce::String ("/tmp")).getChildFile ("grw-gui-tests");
}

// Saves a picture for a person to look at (in screenshotFolder()).
inline void save (const juce::Image& image, const juce::String& name)
{
    const auto dir = screenshotFolder();
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}

// Saves a picture of the component and returns it for checks.
inline juce::Image snapshot (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    save (image, name);
    return image;
}

// The share of pixels that differ noticeably from the given colour.
inline double shareDifferentFrom (const juce::Image& image, juce::Colour colour)
{
    int different = 0, total = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            ++total;
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                    + std::abs (c.getBlue() - colour.getBlue()) > 30)
                ++different;
        }
    return total > 0 ? (double) different / total : 0.0;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Paints `draw` into a fresh image of w x h filled with `background` and returns it.
template <typename Draw>
juce::Image render (int w, int h, juce::Colour background, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

// A window on the (virtual) desktop holding components under test, so they get real mouse
// events from the window's peer.
struct DesktopHost : juce::Component
{
    DesktopHost (int w = 400, int h = 300)
    {
        setBounds (100, 100, w, h);
        addToDesktop (0);
        setVisible (true);
    }
    ~DesktopHost() override { removeAllChildren(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// A press and release at the centre of `target` (inside a DesktopHost) through the window's peer,
// with the keyboard modifiers `keys` held and `button` the mouse button.
inline void click (juce::Component& target, juce::ModifierKeys keys = {},
                   int button = juce::ModifierKeys::leftButtonModifier)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;
    const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    juce::ModifierKeys::currentModifiers = keys;
    send (keys);
    send (keys.withFlags (button));
    send (keys);
    juce::ModifierKeys::currentModifiers = {};
    deliverPosted();
}

// A turn of the mouse wheel over the centre of `target` (inside a DesktopHost) through the
// window's peer, with the keyboard modifiers `keys` held: deltaY is the plain wheel, deltaX a
// sideways movement (a trackpad's). It goes to the component under the mouse, as a real one does.
inline void wheel (juce::Component& target, float deltaX, float deltaY, juce::ModifierKeys keys = {})
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;
    const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    juce::ModifierKeys::currentModifiers = keys;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, pos, juce::Time::currentTimeMillis(),
                            { deltaX, deltaY, false, false, false });
    juce::ModifierKeys::currentModifiers = {};
}

// Frame-coded pictures: frame k of a strip filled with colour k, so a probe tells which frame
// a control drew and at what opacity.
inline const juce::Colour frameColours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff),
                                             juce::Colour (0xffffff00) };

// A frame-coded strip as embedded PNG bytes: frame k (frameHeight rows) filled with colour k,
// the image `totalHeight` high (rows past the last frame repeat its colour). The bytes live until
// the process ends: the image cache knows pictures by their address, which must not come back
// with other contents.
struct Strip
{
    Strip (int width, int frameHeight, int frames, int totalHeight = -1, int firstColour = 0)
        : Strip (width, frameHeight, frames, totalHeight, [firstColour, frames] (int k) {
              return frameColours[firstColour + juce::jmin (frames - 1, k)];
          })
    {
    }

    // Frame k in the colour `colourOf (k)`.
    template <typename ColourOf>
    Strip (int width, int frameHeight, int frames, int totalHeight, ColourOf colourOf)
    {
        const int h = totalHeight > 0 ? totalHeight : frameHeight * frames;
        juce::Image image (juce::Image::ARGB, width, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, colourOf (y / frameHeight));
        static std::deque<juce::MemoryBlock> store;
        png = &store.emplace_back();
        juce::MemoryOutputStream out (*png, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Frame k shows red k: a probe's red channel tells the frame of strips up to 256 frames.
    static Strip numbered (int width, int frameHeight, int frames)
    {
        return Strip (width, frameHeight, frames, -1, [] (int k) { return juce::Colour ((juce::uint8) k, 90, 200); });
    }

    const char* data() const { return static_cast<const char*> (png->getData()); }
    int size() const { return (int) png->getSize(); }
    juce::Image decoded() const { return juce::ImageCache::getFromMemory (png->getData(), size()); }
    juce::MemoryBlock* png;
};

// The colour frame `frame` shows at `opacity` over black; black for no frame (-1).
inline juce::Colour expected (int frame, float opacity)
{
    if (frame < 0)
        return juce::Colours::black;
    const auto c = frameColours[frame];
    return juce::Colour ((juce::uint8) juce::roundToInt (c.getRed() * opacity), (juce::uint8) juce::roundToInt (c.getGreen() * opacity),
                         (juce::uint8) juce::roundToInt (c.getBlue() * opacity), (juce::uint8) 255);
}

// Mouse gestures through the window's peer, positions in `target`'s own coordinates. Event times
// advance by a second per press, so separate gestures never read as double clicks.
struct Mouse
{
    explicit Mouse (juce::Component& targetComponent) : target (targetComponent) {}

    void press (juce::Point<float> at, juce::ModifierKeys keys = {}, int button = juce::ModifierKeys::leftButtonModifier)
    {
        time += 1000;
        held = keys.withFlags (button);
        bringDisplayPointerTo (at);
        send (at, keys);
        send (at, held);
    }
    void moveTo (juce::Point<float> at)
    {
        time += 20;
        send (at, held);
    }
    void release (juce::Point<float> at)
    {
        time += 20;
        send (at, held.withoutMouseButtons());
        held = {};
        juce::ModifierKeys::currentModifiers = {};
        deliverPosted();
    }
    void click (juce::Point<float> at, juce::ModifierKeys keys = {}, int button = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, keys, button);
        release (at);
    }
    // Hover without a button.
    void hover (juce::Point<float> at)
    {
        time += 20;
        send (at, {});
    }

    juce::Component& target;
    juce::ModifierKeys held;
    static inline juce::int64 time = juce::Time::currentTimeMillis();

private:
    // The display's own pointer follows these gestures (send), and the display reports each move
    // later as an event of its own, with the display's buttons: none, as nobody presses them. Once
    // anything has asked the display for its buttons (a menu's timer, a drag's auto-repeat, in
    // this test or an earlier one), the framework takes the buttons of the next such event as
    // they are, and a press held here meanwhile ends with a release nobody made. So before a press
    // the display's pointer is brought to the point and every event it reports on the way is
    // handled: it goes first into a small window of its own and then to the point, and the
    // framework's pointer arriving there shows that the display's events up to then are handled
    // (they arrive in order). The waypoint paints again in every round of the wait: a question
    // the framework asked the display meanwhile (where the pointer is) may have read its events
    // ahead, and they are handled when the display next sends something.
    void bringDisplayPointerTo (juce::Point<float> at)
    {
        const auto point = target.localPointToGlobal (at).roundToInt();
        // Still where its events were last seen handled: nothing of the display's is on its way.
        if (target.getPeer() == nullptr || (settledAt == point && juce::Desktop::getMousePosition() == point))
            return;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        juce::ModifierKeys::currentModifiers = {};

        juce::Component waypoint;
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        auto bounds = juce::Rectangle<int> (4, 4).withPosition (screen.getBottomRight() - juce::Point<int> (4, 4));
        if (bounds.contains (point))
            bounds.setPosition (screen.getTopLeft());
        waypoint.setBounds (bounds);
        waypoint.setAlwaysOnTop (true);
        waypoint.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        waypoint.setVisible (true);
        juce::Desktop::setMousePosition (bounds.getCentre());
        pumpUntil ([&] { waypoint.repaint(); return source.getComponentUnderMouse() == &waypoint; });

        // Where nothing of ours lies, the display only reports the pointer leaving the waypoint.
        const bool overAComponent = juce::Desktop::getInstance().findComponentAt (point) != nullptr;
        juce::Desktop::setMousePosition (point);
        pumpUntil ([&] {
            waypoint.repaint();
            auto* under = source.getComponentUnderMouse();
            return under != &waypoint && (under != nullptr) == overAComponent;
        });
        waypoint.removeFromDesktop();
        settledAt = point;
    }
    static inline juce::Point<int> settledAt { -1, -1 };

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        if (peer == nullptr)
            return;
        juce::ModifierKeys::currentModifiers = mods;
        // The framework asks the display where the pointer is (hover tests): put it there too.
        const auto point = target.localPointToGlobal (at).roundToInt();
        if (point != settledAt)
            settledAt = { -1, -1 };
        juce::Desktop::setMousePosition (point);
        const auto pos = peer->getComponent().getLocalPoint (&target, at);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }
};

// A table of named checks: each runs and reports whether it held.
struct Check
{
    const char* what;
    std::function<bool()> holds;
};

inline void runChecks (std::initializer_list<Check> checks)
{
    for (const auto& c : checks)
        EXPECT_TRUE (c.holds()) << c.what;
}

// The desktop window with this name, or null.
inline juce::Component* findDesktopWindow (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == name)
            return c;
    return nullptr;
}

// Closes the desktop window with this name as its close button would, and waits until it has gone
// (such windows delete themselves). False when none was open.
inline bool closeDesktopWindow (const juce::String& name)
{
    auto* window = dynamic_cast<juce::DocumentWindow*> (findDesktopWindow (name));
    if (window == nullptr)
        return false;
    window->closeButtonPressed();
    pumpUntil ([&] { return findDesktopWindow (name) == nullptr; });
    return true;
}

// Everything written to standard error while the object lives, at the descriptor: direct writes
// count as well as the product's log lines.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::cerr.flush();
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        const int fd = ::open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }
    ~StandardErrorCapture() { restore(); }

    // Ends the capture and returns what was written.
    juce::String text()
    {
        restore();
        return file.getFile().loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    juce::TemporaryFile file;
    int saved = -1;
};
} // namespace GuiTest
