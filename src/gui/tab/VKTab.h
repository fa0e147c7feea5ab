#pragma once

#include "base/VKCtrlMsg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VKPluginController;
namespace VKTabStripLayout
{
struct Strip;
}
struct VKTabLifts;
class VKTabPlayer;
struct VKTabBeat;
struct VKTabSong;
struct VKTabTrack;

// The tablature strip of the tab page: the selected track drawn at the readers' positions, the
// beat being played highlighted, a click on a beat moving playback there.
//
// The strip holds the song it draws (shared with the player), so a song replaced by a load or a
// state restore stays valid until the viewer hands the strip the new one; the track and the
// highlighted beat are kept as indices into it and checked on every use.
class VKTab : public juce::Component
{
public:
    VKTab (VKTabPlayer* player, juce::Viewport* viewport, VKPluginController* controller);
    ~VKTab() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The track to draw (of the song given) and the beat to highlight (-1: none). The beat is
    // counted in the song's track: the strip's own copy keeps its measures and beats.
    void setTrack (std::shared_ptr<const VKTabSong> song, int trackIndex);
    void setCurrentBeat (int measure, int beat);
    // The player's position beat while a jump or start is pending, else the beat it sounded last.
    void takePlayerBeat();

    // The track as the strip lays it out: the song's, with room made where marks need it.
    const VKTabTrack* getTrack() const;
    // The rows the strip adds over its usual top for marks lifted above their rows (0 mostly),
    // and the height it needs.
    int getHeadroom() const;
    // What the layout lifted, for a drawing of getTrack() as the strip draws it.
    const VKTabLifts& getLifts() const;
    int getStripHeight() const;
    // The height a laid-out strip needs: the rows added over its usual top, the staff with its
    // stems and beams, and the tuplet brackets under them where it has any.
    static int stripHeight (const VKTabStripLayout::Strip& strip);
    // Why a strip is taller than `viewHeight`, in words: how much, its highest lifted mark and what
    // that stands over, and the tuplet brackets at its foot; empty when it fits.
    static juce::String whyTaller (const VKTabStripLayout::Strip& strip, int viewHeight);
    const VKTabBeat* getCurrentBeat() const;
    int getCurrentBeatX() const;
    const std::shared_ptr<const VKTabSong>& getSong() const { return song; }

    // The playback step of the GUI refresh: repaints the old and the new highlight column and
    // scrolls the viewport when the new beat comes near an edge.
    void followPlayback();
    // Where the view goes for a beat at x: its new x, or `viewX` when it stays.
    static int followScroll (int viewWidth, int viewX, int beatX, int trackWidth);

    // Where jump messages go: the controller's audio-side queue unless replaced (tests).
    std::function<void (const VKCtrlMsg&)> post;

    juce::Image tripletFeelEighthImage, tripletFeelSixteenthImage;

private:
    void repaintColumn (int x);

    VKTabPlayer* player;
    juce::Viewport* viewport;
    VKPluginController* controller;
    std::shared_ptr<const VKTabSong> song;
    int trackIndex = -1;
    std::unique_ptr<VKTabStripLayout::Strip> laidOut;
    int beatMeasure = -1, beatIndex = -1;
    // The x of the column last highlighted by playback, kept across a change of song.
    int highlightX = -1;
};
