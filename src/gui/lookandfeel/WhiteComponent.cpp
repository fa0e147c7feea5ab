/*
 * Draws the white pop-up card and lets a press-and-drag on it move a chosen component, while a
 * bounds constrainer keeps the moved component reachable on screen. DraggableComponent hands
 * mouseDown and mouseDrag to a ComponentDragger together with its target. WhiteComponent paints a
 * shadow, a rounded body and gradient bands whose paths resized() rebuilds, so paint relies on
 * resized having run for the current size. VKWindowWhite is the borderless, non-opaque document
 * window that hosts such cards with the white look-and-feel and hides itself, rather than being
 * deleted, when closed.
 */
#include "gui/lookandfeel/WhiteComponent.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"

namespace
{
// How much of a dragged card must stay visible: its whole top edge on screen, the title band
// (60 pixels) above the bottom, and a grip of it at either side.
constexpr int titleBandBottom = 60;
constexpr int sideGrip = 80;
} // namespace

// A null target falls back to this component, so a card given no owner moves itself.
DraggableComponent::DraggableComponent (juce::Component* toDrag)
    : componentToDrag (toDrag != nullptr ? toDrag : this)
{
    // The arguments run top, left, bottom, right, so the two side grips are both 80 and the title
    // band amount applies at the bottom.
    keepTitleVisible.setMinimumOnscreenAmounts (0x10000, sideGrip, titleBandBottom, sideGrip);
}

void DraggableComponent::mouseDown (const juce::MouseEvent& e)
{
    // The dragger records where the press fell inside the target; mouseDrag measures every later
    // move from that point.
    dragger.startDraggingComponent (componentToDrag, e);
}

void DraggableComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Each drag event moves the target by the mouse travel since the press, then the constrainer
    // clamps the result against the screen or the parent.
    dragger.dragComponent (componentToDrag, e, &keepTitleVisible);
}

//==============================================================================
WhiteComponent::WhiteComponent (juce::Component* toDrag, bool footer) : DraggableComponent (toDrag), hasFooter (footer)
{
}

WhiteComponent::~WhiteComponent() = default;

// The 10-pixel inset on each side leaves room for the 10-pixel shadow radius. For example, 820 x
// 420 gives the body (10, 10, 800, 400). jmax clamps to zero, so a 15 x 15 component gets an empty
// body rather than a negative one.
juce::Rectangle<float> WhiteComponent::bodyRectangle (int w, int h)
{
    return { 10.0f, 10.0f, (float) juce::jmax (0, w - 20), (float) juce::jmax (0, h - 20) };
}

juce::Path WhiteComponent::titleBandPath (float w)
{
    juce::Path p;
    // The band spans y 11 to 59 and x 11 to w - 11, one pixel inside the body. Its upper corners
    // are curved, and its bottom edge is the straight line that closeSubPath adds.
    p.startNewSubPath (11.0f, 59.0f);
    p.lineTo (11.0f, 14.0f);
    p.quadraticTo (13.0f, 13.0f, 14.0f, 11.0f);
    p.lineTo (w - 14.0f, 11.0f);
    p.quadraticTo (w - 13.0f, 13.0f, w - 11.0f, 14.0f);
    p.lineTo (w - 11.0f, 59.0f);
    p.closeSubPath();
    return p;
}

void WhiteComponent::paint (juce::Graphics& g)
{
    const auto body = bodyRectangle (getWidth(), getHeight());
    // The shadow is drawn first so the body fill covers its inner part and only the outer glow
    // shows.
    shadow.drawForRectangle (g, body.toNearestInt());
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (body, 6.0f);

    // The gradient is vertical and fixed, from y 1 to y 49, so the title band looks the same at
    // every width.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), 0.0f, 1.0f, juce::Colour (0xffd0d0d0), 0.0f, 49.0f, false));
    g.fillPath (titlePath);

    if (hasFooter)
    {
        const auto h = (float) getHeight();
        // The footer gradient is anchored to the bottom edge; for a height of 420 it runs from y
        // 370 to y 419.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), 0.0f, h - 50.0f, juce::Colour (0xffd0d0d0), 0.0f, h - 1.0f, false));
        g.fillPath (footerPath);
    }
}

void WhiteComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Both paths embed the current width and height, so they are rebuilt on every size change.
    titlePath = titleBandPath (w);

    if (hasFooter)
    {
        // Path calls append, so the old footer outline must be cleared before the new one is
        // traced.
        footerPath.clear();
        footerPath.startNewSubPath (11.0f, h - 60.0f);
        footerPath.lineTo (11.0f, h - 14.0f);
        footerPath.quadraticTo (14.0f, h - 13.0f, 14.0f, h - 11.0f);
        footerPath.lineTo (w - 14.0f, h - 11.0f);
        footerPath.quadraticTo (w - 13.0f, h - 13.0f, w - 11.0f, h - 14.0f);
        footerPath.lineTo (w - 11.0f, h - 60.0f);
        footerPath.closeSubPath();
    }
}

//==============================================================================
VKWindowWhite::VKWindowWhite (const juce::String& title, bool, bool)
    : juce::DocumentWindow (title, juce::Colour (0x00ffffff),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    // The window is resizable through its border rather than a corner grip. The border is raised
    // so the full-window content cannot cover it.
    setResizable (true, false);
    if (resizableBorder != nullptr)
        resizableBorder->setAlwaysOnTop (true);
    // A non-opaque window without a native shadow lets the card's own rounded corners and shadow
    // show over the desktop.
    setOpaque (false);
    setDropShadowEnabled (false);
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

VKWindowWhite::~VKWindowWhite()
{
    // The content is detached while this window is still whole, before the base destructor runs.
    clearContentComponent();
}

void VKWindowWhite::closeButtonPressed()
{
    // A window shown modally returns 0 to whoever waits on its modal state; either way it is only
    // hidden.
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState (0);
    setVisible (false);
}

void VKWindowWhite::resized()
{
    // The base class lays out the content and the title-bar buttons first; only then can the
    // buttons be pulled above the content.
    juce::DocumentWindow::resized();
    // The content covers the whole window; the image buttons stay above it.
    if (auto* content = getContentComponent())
        for (auto* button : { getCloseButton(), getMaximiseButton() })
            if (button != nullptr && getIndexOfChildComponent (button) < getIndexOfChildComponent (content))
                button->toFront (false);
}
