/*
 * Draws the selected track of a shared song as a laid-out tablature strip, highlights the beat
 * playback is on, and turns a click near a beat into a jump message. setTrack lays the track out
 * once into a Strip owned here, and the height queries, paint and mouseDown all read that strip.
 * paint draws only while the player still holds the same song and track index. followPlayback
 * takes the player's beat, repaints the old and new highlight columns and scrolls the viewport.
 * whyTaller draws a strip into an ink recorder to name the mark that makes it tall.
 */
#include "gui/tab/VKTab.h"

#include "base/VKPluginController.h"
#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"
#include "tab/VKTabPlayer.h"

#include <algorithm>

VKTab::VKTab (VKTabPlayer* p, juce::Viewport* v, VKPluginController* c) : player (p), viewport (v), controller (c)
{
    // The triplet-feel signs are made once here and handed to every drawing in paint.
    tripletFeelEighthImage = VKTabStaffDrawing::embeddedFeelSign (1);
    tripletFeelSixteenthImage = VKTabStaffDrawing::embeddedFeelSign (2);
    // Jump messages go to the controller's audio queue and are dropped when there is no
    // controller; the lambda captures this, so a copy of post must not outlive the component.
    post = [this] (const VKCtrlMsg& msg) {
        if (controller != nullptr)
            controller->addAudioMessage (msg);
    };
}

VKTab::~VKTab() = default;

void VKTab::setTrack (std::shared_ptr<const VKTabSong> newSong, int index)
{
    song = std::move (newSong);
    trackIndex = index;
    // The highlight indices belonged to the previous track, so they are cleared.
    beatMeasure = beatIndex = -1;
    laidOut.reset();
    // An index outside the song's tracks leaves laidOut empty, so getTrack returns null and paint
    // and mouseDown do nothing. The layout takes the player's four-string setting as it is at this
    // call.
    if (song != nullptr && trackIndex >= 0 && trackIndex < (int) song->tracks.size())
        laidOut = std::make_unique<VKTabStripLayout::Strip> (
            VKTabStripLayout::laidOut (song->tracks[(size_t) trackIndex], player != nullptr && player->fourStrings));
}

const VKTabTrack* VKTab::getTrack() const
{
    return laidOut != nullptr ? &laidOut->track : nullptr;
}

int VKTab::getHeadroom() const
{
    return laidOut != nullptr ? laidOut->lifts.headroom : 0;
}

const VKTabLifts& VKTab::getLifts() const
{
    // A static empty value lets callers hold a reference even when there is no strip.
    static const VKTabLifts none;
    return laidOut != nullptr ? laidOut->lifts : none;
}

int VKTab::getStripHeight() const
{
    // With no strip, the height of a staff with no headroom and no tuplets.
    return laidOut != nullptr ? stripHeight (*laidOut) : 151;
}

namespace
{
bool hasTuplets (const VKTabTrack& t)
{
    return std::any_of (t.measures.begin(), t.measures.end(), [] (const VKTabMeasure& m) { return ! m.tupletGroups.empty(); });
}

juce::String named (const VKTabMark& m)
{
    return VKTabLayoutCheck::nameOf (m) + " (" + VKTabLayoutCheck::placeOf (m) + ")";
}
} // namespace

int VKTab::stripHeight (const VKTabStripLayout::Strip& strip)
{
    // The stems and beams end at row 150, the tuplet numbers' boxes under them at row 164.
    return strip.lifts.headroom + (hasTuplets (strip.track) ? 165 : 151);
}

juce::String VKTab::whyTaller (const VKTabStripLayout::Strip& strip, int viewHeight)
{
    const int height = stripHeight (strip);
    // A strip that fits gives the empty string; for example, height 165 in a view of 200.
    if (height <= viewHeight)
        return {};
    juce::String why;
    // For example, height 180 in a view of 151 starts "29 px taller than the view (180 px of
    // 151)".
    why << (height - viewHeight) << " px taller than the view (" << height << " px of " << viewHeight << ")";
    // The highest mark, as the strip draws it.
    VKTabInkPainter painter;
    // The strip is drawn into a painter that records each mark's ink boxes instead of pixels.
    VKTabStaffDrawing drawing (painter, strip.track);
    drawing.lifts = &strip.lifts;
    drawing.drawStrip();
    const VKTabInkPainter::Item* highest = nullptr;
    // The highest mark is the one whose inked boxes reach the smallest y; marks that drew no ink
    // are skipped.
    for (const auto& item : painter.items)
        if (! item.ink.empty() && (highest == nullptr || item.bounds().getY() < highest->bounds().getY()))
            highest = &item;
    // A lifted mark is named only when the layout added headroom.
    if (highest != nullptr && strip.lifts.headroom > 0)
    {
        const auto key = VKTabLifts::keyOf (highest->mark);
        const int rows = VKTabLifts::rowsIn (VKTabMark::homeRow (highest->mark.kind), strip.lifts.liftOf (highest->mark));
        why << ": " << named (highest->mark) << " lifted " << rows << (rows == 1 ? " row" : " rows");
        // over maps a lifted mark's key to the mark it was lifted above, where one is recorded.
        if (const auto over = strip.lifts.over.find (key); over != strip.lifts.over.end())
            why << " over " << named (over->second);
    }
    if (hasTuplets (strip.track))
        why << (strip.lifts.headroom > 0 ? ", with" : ": ") << " tuplet brackets under the beams";
    return why;
}

void VKTab::setCurrentBeat (int measure, int beat)
{
    beatMeasure = measure;
    beatIndex = beat;
}

const VKTabBeat* VKTab::getCurrentBeat() const
{
    const auto* t = getTrack();
    // Both indices are checked against the laid-out track on each call, so a highlight left over
    // from another song gives null rather than reading out of range.
    if (t == nullptr || beatMeasure < 0 || beatMeasure >= (int) t->measures.size())
        return nullptr;
    const auto& beats = t->measures[(size_t) beatMeasure].beats;
    if (beatIndex < 0 || beatIndex >= (int) beats.size())
        return nullptr;
    return &beats[(size_t) beatIndex];
}

int VKTab::getCurrentBeatX() const
{
    const auto* b = getCurrentBeat();
    // A value of -1 means no column; repaintColumn and followPlayback both skip it.
    return b != nullptr ? b->layoutX : -1;
}

void VKTab::takePlayerBeat()
{
    if (player == nullptr)
        return;
    int m = player->getCurrentBar(), b = player->getCurrentBeat();
    // Unless the player reports a reposition, the beat it sounded last is shown instead of the
    // position it will play next; before anything has sounded (previous bar below 0), the current
    // position is used.
    if (! player->isRepositioned() && player->getPreviousBar() >= 0)
    {
        m = player->getPreviousBar();
        b = player->getPreviousBeat();
    }
    setCurrentBeat (m, b);
}

void VKTab::paint (juce::Graphics& g)
{
    // Only the track the player has selected, of the song it holds now: between a load and the
    // viewer's update the strip shows nothing rather than a stale song.
    const auto* t = getTrack();
    if (t == nullptr || player == nullptr || player->getSong() != song || player->getCurrentTrackIndex() != trackIndex)
        return;
    // Row 0 of the drawing is moved down by the headroom, so marks lifted above the staff's usual
    // top land inside the component.
    g.setOrigin (0, getHeadroom());
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, *t);
    drawing.lifts = &laidOut->lifts;
    drawing.currentBeat = getCurrentBeat();
    drawing.fourStrings = player->fourStrings;
    // The clip's horizontal extent goes to the drawing as the columns being repainted.
    const auto clip = g.getClipBounds();
    drawing.clipLeft = clip.getX();
    drawing.clipRight = clip.getRight();
    drawing.reach = &laidOut->reach;
    drawing.feelEighths = tripletFeelEighthImage;
    drawing.feelSixteenths = tripletFeelSixteenthImage;
    drawing.drawStrip();
}

void VKTab::mouseDown (const juce::MouseEvent& e)
{
    // Nothing before a track is set: there is nothing drawn to click on.
    const auto* t = getTrack();
    if (player == nullptr || ! player->hasSong() || t == nullptr)
        return;
    const int x = e.getPosition().x;
    // Only x is compared, so a click at any height selects. The first beat within 7 px, in measure
    // order, wins; a click farther than that from every beat does nothing.
    for (int m = 0; m < (int) t->measures.size(); ++m)
    {
        const auto& beats = t->measures[(size_t) m].beats;
        for (int b = 0; b < (int) beats.size(); ++b)
            if (std::abs (x - beats[(size_t) b].layoutX) <= 7)
            {
                VKCtrlMsg msg;
                msg.type = VKCtrlMsgType::TabJump;
                msg.ext.tabBar = m;
                msg.ext.tabBeat = b;
                // The owner may clear post, and then the click is ignored.
                if (post)
                    post (msg);
                return;
            }
    }
}

void VKTab::repaintColumn (int x)
{
    if (x < 0)
        return;
    const auto columns = VKTabStaffDrawing::highlightColumns (x);
    // The highlight's column range is clamped to the component's width, and a range that is empty
    // after clamping repaints nothing.
    const int left = juce::jmax (columns.getStart(), 0), right = juce::jmin (columns.getEnd(), getWidth());
    if (right > left)
        repaint (left, 0, right - left, getHeight());
}

int VKTab::followScroll (int v, int p, int x, int W)
{
    // The beat is within 39 px of the right edge or past it. Near the track's end, it goes 40 px
    // from the left; otherwise it is centred, never below 0. For example, v 800, p 0, x 780, W
    // 5000 gives 380; with W 1000 it gives 740.
    if (v - x + p <= 39)
        return juce::jmax (0, W - x < v / 2 + 40 ? x - 40 : x - v / 2);
    // The beat is within 39 px of the left edge or before it: the view goes to 0 near the track's
    // start, else the beat is centred.
    if (x - p <= 39)
        return x < v / 2 + 40 ? 0 : x - v / 2;
    return p;
}

void VKTab::followPlayback()
{
    // The old column by its remembered x: the beat it belonged to may be gone with its song.
    repaintColumn (highlightX);
    takePlayerBeat();
    const int x = getCurrentBeatX();
    // Remembered so that the next step can erase this column even after the beat or song is gone.
    highlightX = x;
    repaintColumn (x);
    const auto* t = getTrack();
    if (viewport != nullptr && x >= 0 && t != nullptr)
    {
        const auto pos = viewport->getViewPosition();
        // The track's width decides whether a beat near the end is centred or placed 40 px from
        // the left.
        const int target = followScroll (viewport->getViewWidth(), pos.x, x, t->layoutWidth);
        if (target != pos.x)
            viewport->setViewPosition (target, pos.y);
    }
}
