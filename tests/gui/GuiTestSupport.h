#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace GuiTest
{
// Lets the message loop run for a while so asynchronous messages and repaints are delivered.
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Saves a picture of the component for a person to look at and returns it for checks.
inline juce::Image snapshot (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const auto dir = juce::File (juce::SystemStats::getEnvironmentVariable ("GRW_SCREENSHOT_DIR", juce::File::getCurrentWorkingDirectory().getFullPathName()));
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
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
} // namespace GuiTest
