/*
 * Checks VKModControl, which drives the vibrato modulators of voices from the mod wheel and a
 * table of float parameters. ModRig builds an instrument with one test group and fills the
 * parameter table with defaults. It also installs a ModConfigurator, so prepared voices are passed
 * to onVoicePrepared and reset voices are removed from modulatedVoices. The tests play notes and
 * move the wheel; a wheel move raises wheelChanged and renders a chunk so that the instrument runs
 * the update. They then check which voices are listed and what depth, rate and hold values their
 * modulators took. A change to a setting reaches the voices only once its change flag is raised.
 */
#include "EngineTestSupport.h"

#include "engine/VKModControl.h"
#include "engine/VKUtility.h"
#include "engine/VKVoiceModulator.h"
#include "params/VKParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace enginetest;

namespace
{
// Hands every prepared voice to the modulation control and takes reset voices off its list, as
// the product's configurator does.
struct ModConfigurator : TestConfigurator
{
    // Holds the control by reference; ModRig owns both the control and this configurator, so the
    // control outlives it.
    ModConfigurator (VKInstrument& inst, VKModControl& mc) : TestConfigurator (inst), mod (mc) {}

    void configVoicePreparation (VKVoice::VoiceConfig& config, VKSample*, VKEnvelopeConfig&, VKCtrlExt&, VKVoice* voice,
                                 int) const override
    {
        // Every prepared voice is passed on, and the control alone decides whether the voice joins
        // the list.
        mod.onVoicePrepared (voice, config);
    }
    void onVoiceReset (VKVoice* voice) override
    {
        // The modulator is stopped before the voice leaves the list;
        // EndedVoiceLeavesAndTheNextWheelMoveRefills expects a removed voice not to be running.
        voice->getModulator().stop();
        mod.removeVoice (voice);
    }

    VKModControl& mod;
};

struct ModRig
{
    explicit ModRig (bool wireConfigurator = true)
    {
        VKUtility::initPitchTable();
        addGroup (rig.pool, SampleSpec {});
        rig.instrument.setNumPolyphony (8);
        // Defaults for every slot up to and including modWheel, so the wheel starts at 0. The
        // expectations trace some of them: a period of 260 ms gives nominalRate 1000/260, a pitch
        // range of 50 cents gives pitchDepth 0.5, an amplitude range gives depth 6 and a hold
        // gives 500.
        const float defaults[] = { 50, 6, 260, 260, 750, 500, 500, 100, 0 };
        for (int i = 0; i < VKModControl::modWheel + 1; ++i)
        {
            floats[(size_t) i].value = defaults[i];
            // The control reads its settings through these pointers, so floats must live as long
            // as mod; both are members of this rig.
            mod.params[(size_t) i] = &floats[(size_t) i];
        }
        mod.autoToggle = &toggle;
        rig.control.modControl = &mod;
        if (wireConfigurator)
            configurator = std::make_unique<ModConfigurator> (rig.instrument, mod);
    }

    void set (VKModControl::Slot slot, float v) { floats[(size_t) slot].value = v; }

    void moveWheel (float v)
    {
        set (VKModControl::modWheel, v);
        // Setting the value alone is not acted on; the update only reads the wheel when this flag
        // is raised.
        mod.wheelChanged = true;
        rig.render (16); // the instrument runs the update at the start of the chunk
    }

    VKVoice* play (int note, bool vibrato)
    {
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::NoteOn;
        msg.ext.sampleGroup = testGroup;
        msg.ext.note = note;
        msg.ext.velocity = 100;
        msg.ext.vibrato = vibrato;
        // configVoices handles the note-on at once, so the voice is prepared and the configurator
        // called without rendering. The newest active voice is returned.
        rig.instrument.getAudioModule().configVoices (msg);
        return rig.active().back();
    }

    bool listed (VKVoice* v) const
    {
        return std::find (mod.modulatedVoices.begin(), mod.modulatedVoices.end(), v) != mod.modulatedVoices.end();
    }

    Rig rig;
    // Declared after rig, so rig.instrument exists when this member is constructed.
    VKModControl mod { &rig.instrument, nullptr };
    std::array<VKParamFloat, VKModControl::numSlots> floats;
    VKParamBool toggle;
    std::unique_ptr<ModConfigurator> configurator;
};
} // namespace

TEST (ModControl, WheelRaisedFillsTheListFromSoundingVibratoVoices)
{
    ModRig m;
    auto* a = m.play (60, true);
    auto* plain = m.play (62, false);
    auto* b = m.play (64, true);

    m.moveWheel (0.5f);

    EXPECT_TRUE (m.mod.active);
    // Only the two vibrato voices are listed, in the order they were played.
    EXPECT_EQ (m.mod.modulatedVoices, (std::vector<VKVoice*> { a, b }));
    for (auto* v : { a, b })
    {
        const auto& mod = v->getModulator();
        EXPECT_TRUE (mod.isRunning());
        // wheelTarget follows the wheel, while pitch and amplitude depths come straight from the
        // ranges (50 cents gives 0.5) and do not scale with the wheel.
        EXPECT_FLOAT_EQ (mod.wheelTarget, 0.5f);
        EXPECT_FLOAT_EQ (mod.pitchDepth, 0.5f);
        EXPECT_FLOAT_EQ (mod.amplitudeDepth, 6.0f);
        EXPECT_FLOAT_EQ (mod.nominalRate, 1000.0f / 260.0f);
        EXPECT_FLOAT_EQ (mod.holdTime, 500.0f);
        EXPECT_FALSE (mod.timedMode);
    }
    EXPECT_FALSE (plain->getModulator().isRunning());
}

TEST (ModControl, RaisedWheelBendsTheSoundingPitch)
{
    ModRig m;
    auto* v = m.play (60, true);
    m.moveWheel (1.0f);

    // highest starts at unity and lowest at 2, so the rendered factors replace them; a factor that
    // never rises above 1 fails the first bound.
    float highest = 1.0f, lowest = 2.0f;
    for (int chunk = 0; chunk < 80; ++chunk)
    {
        m.rig.render (512);
        highest = std::max (highest, v->getModulator().getPitchFactor());
        lowest = std::min (lowest, v->getModulator().getPitchFactor());
    }
    // A unipolar vibrato of up to the 50-cent pitch range.
    EXPECT_GT (highest, std::pow (2.0f, 0.3f / 12.0f));
    EXPECT_LE (highest, std::pow (2.0f, 0.5f / 12.0f) * 1.0001f);
    EXPECT_GE (lowest, 0.9999f);
}

TEST (ModControl, SettingsReachListedVoicesWhenTheirFlagIsRaised)
{
    struct Case
    {
        const char* name;
        VKModControl::Slot slot;
        float value;
        std::atomic<bool> VKModControl::*flag;
        float sustainPercent;
        float expectedRate, expectedSustainedRate, expectedAmplitude, expectedPitch;
    };
    // Each case changes one slot and then raises its flag. A period of 200 ms gives rate 1000/200
    // = 5, and with sustain at 50 % a sustained rate of 5 / 1.25 = 4. The other cases keep
    // 1000/260 and 1000/260 / 1.25. A pitch range of 200 cents gives depth 2, and every sustained
    // depth is half the manual one.
    const Case cases[] = {
        { "vibrato period", VKModControl::vibratoPeriod, 200.0f, &VKModControl::rateChanged, 50.0f, 5.0f, 4.0f, 6.0f, 0.5f },
        { "amplitude range", VKModControl::amplitudeRange, 3.0f, &VKModControl::amplitudeChanged, 50.0f,
          1000.0f / 260.0f, 1000.0f / 260.0f / 1.25f, 3.0f, 0.5f },
        { "pitch range", VKModControl::pitchRange, 200.0f, &VKModControl::pitchChanged, 50.0f, 1000.0f / 260.0f,
          1000.0f / 260.0f / 1.25f, 6.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModRig m;
        m.set (VKModControl::sustainPercent, c.sustainPercent);
        auto* v = m.play (60, true);
        m.moveWheel (0.5f);

        m.set (c.slot, c.value);
        // With no flag raised, checkAndUpdate must leave the modulator as it was, even though the
        // slot changed.
        m.mod.checkAndUpdate();
        EXPECT_FLOAT_EQ (v->getModulator().amplitudeDepth, 6.0f) << "no flag, no change";

        (m.mod.*c.flag) = true;
        m.rig.render (16);
        const auto& mod = v->getModulator();
        EXPECT_FLOAT_EQ (mod.nominalRate, c.expectedRate);
        EXPECT_FLOAT_EQ (mod.manualRate.getTargetValue(), c.expectedRate);
        EXPECT_FLOAT_EQ (mod.sustainedRate, c.expectedSustainedRate);
        EXPECT_FLOAT_EQ (mod.amplitudeDepth, c.expectedAmplitude);
        EXPECT_FLOAT_EQ (mod.manualAmplitudeDepth.getTargetValue(), c.expectedAmplitude);
        EXPECT_FLOAT_EQ (mod.sustainedAmplitudeDepth, c.expectedAmplitude * 0.5f);
        EXPECT_FLOAT_EQ (mod.pitchDepth, c.expectedPitch);
        EXPECT_FLOAT_EQ (mod.manualPitchDepth.getTargetValue(), c.expectedPitch);
        EXPECT_FLOAT_EQ (mod.sustainedPitchDepth, c.expectedPitch * 0.5f);
    }
}

TEST (ModControl, WheelAtRestKeepsTheListButAddsNoNewVoices)
{
    ModRig m;
    auto* a = m.play (60, true);
    m.moveWheel (0.5f);
    // A wheel of 0.0005 counts as at rest: the control becomes inactive, yet the listed voice
    // still receives the new target.
    m.moveWheel (0.0005f);

    EXPECT_FALSE (m.mod.active);
    EXPECT_TRUE (m.listed (a));
    EXPECT_FLOAT_EQ (a->getModulator().wheelTarget, 0.0005f);

    // While the control is inactive, a new vibrato voice neither joins the list nor starts its
    // modulator.
    auto* late = m.play (64, true);
    EXPECT_FALSE (m.listed (late));
    EXPECT_FALSE (late->getModulator().isRunning());
}

TEST (ModControl, PreparedVibratoVoiceJoinsOnceWhileActive)
{
    ModRig m;
    m.play (60, true);
    m.moveWheel (0.5f);

    // Changed after the wheel move and before the next note, so the joining voice takes 900 when
    // it starts.
    m.set (VKModControl::hold, 900.0f);
    auto* v = m.play (64, true);
    EXPECT_TRUE (m.listed (v));
    EXPECT_FLOAT_EQ (v->getModulator().holdTime, 900.0f);

    // Prepared again while listed: neither a second entry nor a second start.
    m.set (VKModControl::hold, 100.0f);
    VKVoice::VoiceConfig config;
    config.vibrato = true;
    // onVoicePrepared is called directly for a voice that is already listed; it must neither add a
    // second entry nor restart the voice with the new hold of 100.
    m.mod.onVoicePrepared (v, config);
    EXPECT_EQ (std::count (m.mod.modulatedVoices.begin(), m.mod.modulatedVoices.end(), v), 1);
    EXPECT_FLOAT_EQ (v->getModulator().holdTime, 900.0f);

    // Timeline settings reach sounding voices only when they start or the list refills.
    m.mod.wheelChanged = true;
    m.rig.render (16);
    EXPECT_FLOAT_EQ (v->getModulator().holdTime, 900.0f);
}

TEST (ModControl, EndedVoiceLeavesAndTheNextWheelMoveRefills)
{
    ModRig m;
    auto* a = m.play (60, true);
    m.moveWheel (0.5f);
    ASSERT_TRUE (m.listed (a));

    VKCtrlMsg off;
    off.type = VKCtrlMsgType::StopAll;
    // StopAll followed by 4096 frames of rendering lets the voice end and be reset, which takes it
    // off the list through onVoiceReset.
    m.rig.instrument.getAudioModule().configVoices (off);
    m.rig.render (4096);
    ASSERT_TRUE (m.rig.active().empty());
    EXPECT_TRUE (m.mod.modulatedVoices.empty());
    EXPECT_FALSE (a->getModulator().isRunning());

    // Still active with an empty list: a new vibrato voice joins, a plain one does not.
    auto* b = m.play (62, false);
    auto* c = m.play (64, true);
    EXPECT_FALSE (m.listed (b));
    EXPECT_TRUE (m.listed (c));

    // Once the list is empty again, any wheel move refills it from the sounding vibrato voices.
    m.mod.removeVoice (c);
    m.moveWheel (0.7f);
    EXPECT_EQ (m.mod.modulatedVoices, (std::vector<VKVoice*> { c }));
    EXPECT_FLOAT_EQ (c->getModulator().wheelTarget, 0.7f);
}

TEST (ModControl, RebuiltVoicePoolLeavesNoStaleVoiceListed)
{
    // Without the reset hook the list would still name voices the rebuild deleted.
    ModRig m (false);
    m.play (60, true);
    m.moveWheel (0.5f);
    ASSERT_EQ (m.mod.modulatedVoices.size(), 1u);

    // Changing the polyphony rebuilds the voices. The expectation below is that only the new voice
    // is listed afterwards, so the earlier pointer has been dropped even though no configurator
    // removed it.
    m.rig.instrument.setNumPolyphony (4);
    auto* fresh = m.play (62, true);
    m.moveWheel (0.6f);
    EXPECT_EQ (m.mod.modulatedVoices, (std::vector<VKVoice*> { fresh }));
    EXPECT_FLOAT_EQ (fresh->getModulator().wheelTarget, 0.6f);
}

TEST (ModControl, UnfilledParameterTableIsIgnored)
{
    Rig rig;
    // The parameter table is never filled and autoToggle is never set; the update must tolerate
    // this.
    VKModControl mod (&rig.instrument, nullptr);
    rig.control.modControl = &mod;
    mod.wheelChanged = true;
    mod.rateChanged = true;
    rig.render (16);
    EXPECT_FALSE (mod.active);
    // The flags are still cleared, and the control stays inactive, even though no setting could be
    // read.
    EXPECT_FALSE (mod.wheelChanged.load());
}
