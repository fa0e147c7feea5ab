#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The busy indicator: a ring of twelve white petals over which a grey petal steps clockwise
// every 75 ms, each fading out over half a second.
class VKSpinner : public juce::Component, private juce::Timer
{
public:
    VKSpinner();
    ~VKSpinner() override;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    // Starts the fading petal of the next ring position.
    void createPetal();
    // One step of the timer (public for tests that drive it by hand).
    void step() { timerCallback(); }

    // The rotation by `angle` radians about (px, py).
    static juce::AffineTransform rotationAbout (float angle, float px, float py);

    int getStepIndex() const { return stepIndex; }
    const std::vector<float>& getRingPositions() const { return ringPositions; }
    juce::Point<float> getPivot() const;

    float petalWidth = 0.0f, petalHeight = 0.0f, petalX = 0.0f, petalY = 0.0f;
    juce::Path petalPath;

    class ProgressPetal : public juce::Component
    {
    public:
        ProgressPetal (juce::AffineTransform transform, const juce::Path& path);
        ~ProgressPetal() override;

        void paint (juce::Graphics&) override;

        juce::AffineTransform transform;
        juce::Path path;
    };

private:
    void timerCallback() override;

    int stepIndex = 0;
    std::vector<float> ringPositions;
};
