#pragma once

#include "../engine/EngineTestSupport.h"

#include "engine/VKUtility.h"
#include "params/KORParameterList.h"
#include "tab/VKTabPlayer.h"

#include <gtest/gtest.h>

namespace tabplay
{
using Handed = enginetest::TestControlModule::Handed;

// Songs written in code: one guitar track in standard six-string tuning, 4/4 measures.
struct SongBuilder
{
    explicit SongBuilder (std::vector<int> openNotes = { 64, 59, 55, 50, 45, 40 })
        : song (std::make_unique<VKTabSong>())
    {
        song->title = "tTest";
        song->tempo = 120;
        song->tracks.emplace_back();
        for (size_t i = 0; i < openNotes.size(); ++i)
            track().strings.push_back ({ (int) i + 1, openNotes[i] });
    }

    VKTabTrack& track() { return song->tracks.back(); }

    VKTabMeasure& measure()
    {
        song->measureHeaders.emplace_back();
        song->measureHeaders.back().timeSignature.denominator.value = 4;
        for (auto& t : song->tracks)
        {
            t.measures.emplace_back();
            t.measures.back().header = song->measureHeaders.back();
        }
        return track().measures.back();
    }

    // `value` 4 is a quarter note.
    static VKTabBeat& beat (VKTabMeasure& m, int value = 4)
    {
        m.beats.emplace_back();
        auto& b = m.beats.back();
        b.voices[0].filled = true;
        b.voices[0].empty = false;
        b.voices[0].duration.value = value;
        return b;
    }

    static VKTabNote& note (VKTabBeat& b, int string, int fret, int velocity = 95)
    {
        b.voices[0].notes.emplace_back();
        auto& n = b.voices[0].notes.back();
        n.string = string;
        n.value = fret;
        n.velocity = velocity;
        return n;
    }

    // `count` measures of one quarter-note beat each (a note on string 1 at fret = index).
    static SongBuilder plain (int count)
    {
        SongBuilder s;
        for (int i = 0; i < count; ++i)
            note (beat (s.measure()), 1, i % 24);
        return s;
    }

    std::unique_ptr<VKTabSong> song;
};

// A player on a test instrument whose control module records what it is handed. One quarter
// note lasts framesPerQuarter frames.
struct PlayerRig : enginetest::Rig
{
    static constexpr int framesPerQuarter = 64;

    explicit PlayerRig (int quarterFrames = framesPerQuarter)
        : fpq (quarterFrames), list (&services, &instrument, nullptr), player (&services, &instrument, &list, nullptr)
    {
        VKUtility::initPitchTable();
        list.beatsPerFrame = 1.0 / fpq;
        // The list starts from its defaults, as initParams leaves it.
        for (int i = 0; i < KORParameterList::numParams; ++i)
            if (auto* p = list.params[i])
                p->storeValue (p->defaultValue);
        services.changes.reserve (65536);
    }

    ~PlayerRig() { instrument.removeClock (&player); }

    void install (SongBuilder& s)
    {
        ASSERT_TRUE (player.install (std::move (s.song), "/tabs/Test.gp5"));
        player.checkAndUpdate();
    }

    void start (double ratio = 1.0)
    {
        player.checkAndUpdate();
        instrument.addClock (&player, ratio, 1.0, &list.beatsPerFrame, 0.0, true, false, true);
    }

    void renderQuarters (double quarters)
    {
        for (int left = (int) std::lround (quarters * fpq); left > 0; left -= 4096)
            render (std::min (left, 4096));
    }

    // Installs the song, plays it from its start for some quarter notes and returns the
    // note-ons sent.
    std::vector<Handed> playFor (SongBuilder& s, double quarters)
    {
        install (s);
        start();
        renderQuarters (quarters);
        return noteOns();
    }

    // Plays until the player stops itself (or `maxHits` beats) and returns the measures played,
    // counted from 1.
    std::vector<int> playedMeasures (int maxHits = 64)
    {
        std::vector<int> out;
        for (int frames = 0; player.isPlaying() && (int) out.size() < maxHits && frames < 200000; ++frames)
        {
            const double before = player.nextHit;
            render (1);
            if (player.nextHit != before && player.isPlaying())
                out.push_back (player.getPreviousBar() + 1);
        }
        return out;
    }

    // Recorded note messages (control messages of kind 0, 1, 3) and key events.
    std::vector<Handed> noteOns() const
    {
        std::vector<Handed> out;
        for (const auto& h : control.handed)
            if (h.kind == 'c' && h.type == VKCtrlMsgType::NoteOn)
                out.push_back (h);
        return out;
    }

    std::vector<Handed> keys (bool onOnly = true) const
    {
        std::vector<Handed> out;
        for (const auto& h : control.handed)
            if (h.kind == 'm' && (! onOnly || h.type == 0x90))
                out.push_back (h);
        return out;
    }

    // The values the player sent for a parameter through the audio entry, or the other one.
    std::vector<float> valuesOf (int parameter, bool fromAudio = true) const
    {
        std::vector<float> out;
        for (const auto& [index, value] : fromAudio ? services.changes : services.guiChanges)
            if (index == parameter)
                out.push_back (value);
        return out;
    }

    const int fpq;
    enginetest::FakeServices services;
    KORParameterList list;
    VKTabPlayer player;
};
} // namespace tabplay
