#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace GuiTest
{
// Lets the message loop run for a while so asynchronous messages and repaints are delivered.
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Saves a picture for a person to look at (in GRW_SCREENSHOT_DIR).
inline void save (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (juce::SystemStats::getEnvironmentVariable ("GRW_SCREENSHOT_DIR", juce::File::getCurrentWorkingDirectory().getFullPathName()));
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
    pump (20);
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
} // namespace GuiTest
