/*
 * Edits one note's bend curve in a small window that can be dragged around. Each event fetches the
 * note again through the source callback. mouseDown picks a point or starts moving the window,
 * mouseDrag moves the picked point, and mouseUp sends one synchronous change message if anything
 * changed. xOf maps position 0..1 onto x 34..374, and yOf maps value 0..4 onto y 151..47 in 26 px
 * steps. draggedPoint, movingWindow and changedInDrag carry one gesture from press to release.
 */
#include "gui/riff/VKBendMap.h"

#include "gui/widgets/VKPlainImageButtons.h"

#include <BinaryDataCommon.h>

// ownerSlot is the unique_ptr that holds this editor. Only the close button resets it.
VKBendMap::VKBendMap (NoteSource noteSource, std::unique_ptr<VKBendMap>* slot) : source (std::move (noteSource)), ownerSlot (slot)
{
    mapImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_479, BinaryDataCommon::temp_binary_data_479Size);
    closeButton = std::make_unique<FXClickButton> (this, BinaryDataCommon::temp_binary_data_117, BinaryDataCommon::temp_binary_data_117Size, true);
    addAndMakeVisible (*closeButton);
    setSize (390, 192);
}

VKBendMap::~VKBendMap() = default;

void VKBendMap::setNoteSource (NoteSource s)
{
    source = std::move (s);
    // A point index from the old note means nothing for the new one, so any point drag in progress
    // is dropped.
    draggedPoint = -1;
    repaint();
}

void VKBendMap::resized()
{
    closeButton->setBounds (349, 154, 26, 26);
}

void VKBendMap::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;
    draggedPoint = -1;
    changedInDrag = false;
    auto* note = getNote();
    // Presses above y 41 never pick a point.
    if (note != nullptr && y >= 41 && ! note->bendPoints.empty())
    {
        // p is the press in note-length units: x 204 gives (204 - 34) / 340 = 0.5.
        const double p = (x - 34) / 340.0;
        // Lanes are tried from value 4 down to 0, and only those whose y is within 5 px of the
        // press. Within a lane, the first point of that value within 0.02 of p wins. Because of
        // this, a press at y 152..156 near a value-0 point grabs the point and does not move the
        // window.
        for (int v = 4; v >= 0; --v)
        {
            if (std::abs (y - yOf (v)) > 5)
                continue;
            const auto& points = note->bendPoints;
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i].value == v && std::abs (p - points[i].position) <= 0.02)
                {
                    draggedPoint = (int) i;
                    return;
                }
        }
    }
    // Reached only when no point was picked. The strip from y 152 down moves the window.
    if (y >= 152)
    {
        movingWindow = true;
        dragger.startDraggingComponent (this, e);
    }
}

void VKBendMap::mouseDrag (const juce::MouseEvent& e)
{
    if (movingWindow)
    {
        dragger.dragComponent (this, e, nullptr);
        return;
    }
    auto* note = getNote();
    // The note is fetched again, so the index is checked against its current size rather than the
    // size seen at mouseDown.
    if (draggedPoint < 0 || note == nullptr || draggedPoint >= (int) note->bendPoints.size())
        return;

    auto& points = note->bendPoints;
    const int i = draggedPoint, n = (int) points.size();
    const double oldPosition = points[(size_t) i].position;
    const int oldValue = points[(size_t) i].value;

    double position = oldPosition;
    // Outside x 34..374 the time stays as it was. Inside, c must stay more than 0.02 from both
    // neighbours, so points keep their order. A step that comes too close keeps the old position;
    // it does not clamp.
    if (e.x - 34 >= 0 && e.x - 34 <= 340)
    {
        const double c = (e.x - 34) / 340.0;
        if ((i == 0 || points[(size_t) i - 1].position < c - 0.02) && (i == n - 1 || c + 0.02 < points[(size_t) i + 1].position))
            position = c;
    }

    int value = oldValue;
    if (e.y >= 41 && e.y <= 156)
    {
        const int candidate = (int) ((e.y - 53) / 26.0); // truncation toward zero: 41..78 give 0 -> lane 4
        // The clamp to 0..3 gives lanes 4..1 only. y 41..78 gives 4, 79..104 gives 3, 105..130
        // gives 2, and 131..156 gives 1, so a drag never sets value 0.
        const int lane = 4 - juce::jlimit (0, 3, candidate < 0 ? 0 : candidate);
        // Height may change only for: bend type 1, its second point; type 2, its second and third;
        // type 3, its first. Every other point moves in time only.
        const bool mayChange = (note->bendType == 1 && i == 1) || (note->bendType == 2 && (i == 1 || i == 2))
                               || (note->bendType == 3 && i == 0);
        if (mayChange)
            value = lane;
    }

    // A step that changes nothing neither repaints nor marks the drag as a change.
    if (position == oldPosition && value == oldValue)
        return;
    if (value != oldValue)
    {
        // In bend type 2, points 1 and 2 share one height and are set together.
        if (note->bendType == 2)
            points[1].value = points[2].value = value;
        else
            points[(size_t) i].value = value;
    }
    if (position != oldPosition)
        points[(size_t) i].position = position;
    changedInDrag = true;
    repaint();
}

void VKBendMap::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = -1;
    movingWindow = false;
    // The whole drag is one change for the page, so one step of the riff's history.
    if (changedInDrag)
    {
        changedInDrag = false;
        sendSynchronousChangeMessage();
    }
}

void VKBendMap::paint (juce::Graphics& g)
{
    if (mapImage.isValid())
        g.drawImage (mapImage, getLocalBounds().toFloat());
    auto* note = getNote();
    if (note == nullptr || note->bendPoints.empty())
        return;

    const auto& points = note->bendPoints;
    const auto px = [&points] (size_t k) { return (float) xOf (points[k].position); };
    const auto py = [&points] (size_t k) { return (float) yOf (points[k].value); };
    const float pi = juce::MathConstants<float>::pi;

    g.setColour (juce::Colour (0xff00b0ec));
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    // A flat lead-in runs from the left edge x 34 to the first point, at that point's height.
    g.drawLine (34.0f, py (0), px (0), py (0), 2.0f);
    for (size_t k = 0; k < points.size(); ++k)
    {
        if (k + 1 == points.size())
            g.drawLine (px (k), py (k), 374.0f, py (k), 2.0f);
        else if (points[k].value < points[k + 1].value)
        {
            juce::Path arc;
            // JUCE measures arc angles clockwise from 12 o'clock. With this centre, angle pi lands
            // on point k and pi / 2 on point k + 1, so the quarter ellipse joins the two points.
            arc.addCentredArc (px (k), py (k + 1), px (k + 1) - px (k), py (k) - py (k + 1), 0.0f, pi, pi / 2.0f, true);
            g.strokePath (arc, stroke);
        }
        else if (points[k].value > points[k + 1].value)
        {
            juce::Path arc;
            // Here angle 1.5 pi lands on point k and pi on point k + 1, which are lower on screen.
            arc.addCentredArc (px (k + 1), py (k), px (k + 1) - px (k), py (k + 1) - py (k), 0.0f, 1.5f * pi, pi, true);
            g.strokePath (arc, stroke);
        }
        else
            g.drawLine (px (k), py (k), px (k + 1), py (k + 1), 2.0f);
        // A 5 px dot marks each point, the last one included.
        g.fillEllipse (px (k) - 2.0f, py (k) - 2.0f, 5.0f, 5.0f);
    }
}

void VKBendMap::buttonClicked (juce::Button* button)
{
    if (button != closeButton.get())
        return;
    // Deletes this editor: nothing of it may be touched after the reset.
    if (ownerSlot != nullptr)
        ownerSlot->reset();
}
