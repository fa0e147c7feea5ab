/*
 * Pushes vibrato settings from the parameter slots into the modulator of each listed voice. A
 * voice joins the list when the configurator prepares a vibrato voice while the control is active,
 * or through refill when the wheel rises past its threshold. A voice leaves through removeVoice,
 * or when it no longer appears among the audio module's active voices. checkAndUpdate consumes all
 * four change flags at once, prunes the list, then applies only the settings whose flags were
 * raised.
 */
#include "engine/VKModControl.h"

#include "engine/VKInstrument.h"
#include "engine/VKVoiceModulator.h"
#include "params/VKParam.h"

#include <algorithm>

namespace
{
// A wheel value must exceed this to activate vibrato; 0.001 or less deactivates it.
constexpr float wheelThreshold = 0.001f;
}

VKModControl::VKModControl (VKInstrument* inst, VKParameterList* list) : instrument (inst), parameterList (list)
{
    // Reserving maxVoices up front lets the capacity checks stop growth, so push_back never
    // reallocates on the audio thread.
    modulatedVoices.reserve (maxVoices);
}

bool VKModControl::hasParams() const noexcept
{
    // Checks slots 0 through modWheel, nine in all; the tenth slot counted by numSlots is not
    // required.
    for (int i = 0; i < modWheel + 1; ++i)
        if (params[(size_t) i] == nullptr)
            return false;
    return true;
}

float VKModControl::value (Slot slot) const noexcept
{
    // The slot is read without a null check, so callers check hasParams first.
    return params[(size_t) slot]->getCurrentValue();
}

void VKModControl::updateSustainedDepths (VKVoiceModulator& m) noexcept
{
    // Sustained depths scale with sustain: an amplitude depth of 6 with sustain 0.5 gives 3.
    m.sustainedAmplitudeDepth = m.amplitudeDepth * m.sustain;
    m.sustainedPitchDepth = m.pitchDepth * m.sustain;
}

void VKModControl::applyRate (VKVoiceModulator& m) const noexcept
{
    // The parameter's range starts at 150 ms; the floor only keeps a stray 0 from making the rate infinite.
    m.nominalRate = 1000.0f / std::max (value (vibratoPeriod), 1.0f);
    m.manualRate.setTargetValue (m.nominalRate);
    // Sustain 1 keeps the nominal rate and sustain 0 gives two-thirds of it: a 200 ms period gives
    // 5 per second nominal and about 3.33 sustained.
    m.sustainedRate = m.nominalRate / (1.5f - 0.5f * m.sustain);
}

void VKModControl::turnOn (VKVoice* voice)
{
    if (voice == nullptr || ! hasParams())
        return;

    auto& m = voice->getModulator();
    // Cents become the modulator's units by dividing by 100, so 50 cents gives 0.5.
    m.pitchDepth = value (pitchRange) * 0.01f;
    m.manualPitchDepth.setTargetValue (m.pitchDepth);
    m.amplitudeDepth = value (amplitudeRange);
    m.manualAmplitudeDepth.setTargetValue (m.amplitudeDepth);
    m.nominalRate = 1000.0f / std::max (value (vibratoPeriod), 1.0f);
    m.manualRate.setTargetValue (m.nominalRate);
    m.delayTime = value (startDelay);
    m.attackTime = value (attack);
    m.holdTime = value (hold);
    m.decayTime = value (decay);
    // Percent becomes a fraction, so 80 becomes 0.8; the product is computed in double before
    // narrowing.
    m.sustain = (float) ((double) value (sustainPercent) * 0.01);
    m.sustainedRate = m.nominalRate / (1.5f - 0.5f * m.sustain);
    m.wheelTarget = value (modWheel);
    updateSustainedDepths (m);
    // Timed mode follows the auto toggle when one is set, and is off otherwise.
    m.timedMode = autoToggle != nullptr && autoToggle->value.load();
    // Modulation starts only after every field, including the sustained depths, is set.
    voice->startToMod();
}

void VKModControl::onVoicePrepared (VKVoice* voice, const VKVoice::VoiceConfig& config)
{
    // Only vibrato voices join, and only while the wheel has made the control active.
    if (voice == nullptr || ! config.vibrato || ! active)
        return;
    // A voice already in the list is not turned on a second time.
    if (std::find (modulatedVoices.begin(), modulatedVoices.end(), voice) != modulatedVoices.end())
        return;
    // Once maxVoices are held, further voices are skipped rather than added.
    if (modulatedVoices.size() >= modulatedVoices.capacity())
        return;
    modulatedVoices.push_back (voice);
    turnOn (voice);
}

void VKModControl::removeVoice (VKVoice* voice)
{
    // Erase-remove drops every entry equal to voice; a voice that is not in the list leaves the
    // list unchanged.
    modulatedVoices.erase (std::remove (modulatedVoices.begin(), modulatedVoices.end(), voice), modulatedVoices.end());
}

void VKModControl::refill()
{
    // The list is rebuilt from scratch, so every active vibrato voice is turned on again with the
    // current settings.
    modulatedVoices.clear();
    if (instrument == nullptr)
        return;
    for (auto* voice : instrument->getAudioModule().getActiveVoices())
    {
        if (modulatedVoices.size() >= modulatedVoices.capacity())
            break;
        if (voice->getConfig().vibrato)
        {
            modulatedVoices.push_back (voice);
            turnOn (voice);
        }
    }
}

void VKModControl::dropVoicesNoLongerSounding()
{
    // Compared by address only: a voice the pool has deleted (a polyphony change) is never touched.
    if (instrument == nullptr)
    {
        modulatedVoices.clear();
        return;
    }
    // An entry is kept only if it appears among the active voices; n entries checked against m
    // voices cost n times m comparisons.
    const auto& sounding = instrument->getAudioModule().getActiveVoices();
    modulatedVoices.erase (std::remove_if (modulatedVoices.begin(), modulatedVoices.end(),
                                           [&sounding] (VKVoice* v)
                                           { return std::find (sounding.begin(), sounding.end(), v) == sounding.end(); }),
                           modulatedVoices.end());
}

void VKModControl::checkAndUpdate()
{
    // All flags are cleared before hasParams is checked, so changes raised while a slot is empty
    // are consumed without being applied.
    const bool wheel = wheelChanged.exchange (false);
    const bool rate = rateChanged.exchange (false);
    const bool amplitude = amplitudeChanged.exchange (false);
    const bool pitch = pitchChanged.exchange (false);
    if (! (wheel || rate || amplitude || pitch) || ! hasParams())
        return;

    // Pruning first keeps the loops below away from voices the pool no longer plays.
    dropVoicesNoLongerSounding();

    if (wheel)
    {
        const float w = value (modWheel);
        if (w > wheelThreshold)
        {
            // Refill happens only on the rise from inactive or when the list has emptied, so
            // voices already modulating are not restarted on every wheel move.
            if (! active || modulatedVoices.empty())
                refill();
            active = true;
        }
        else
        {
            // Deactivation keeps the list, and its voices still receive the new wheel value below.
            active = false;
        }
        for (auto* voice : modulatedVoices)
        {
            auto& m = voice->getModulator();
            m.wheelTarget = w;
            updateSustainedDepths (m);
        }
    }

    if (rate)
        for (auto* voice : modulatedVoices)
            applyRate (voice->getModulator());

    if (amplitude)
        for (auto* voice : modulatedVoices)
        {
            auto& m = voice->getModulator();
            m.amplitudeDepth = value (amplitudeRange);
            m.manualAmplitudeDepth.setTargetValue (m.amplitudeDepth);
            updateSustainedDepths (m);
        }

    if (pitch)
        for (auto* voice : modulatedVoices)
        {
            auto& m = voice->getModulator();
            m.pitchDepth = value (pitchRange) * 0.01f;
            m.manualPitchDepth.setTargetValue (m.pitchDepth);
            updateSustainedDepths (m);
        }
}

// entries and noteMaps get one element per note, numNotes in all, with default MapEntry values.
VKBendControl::VKBendControl (VKInstrument* inst, VKParameterList* list)
    : instrument (inst), parameterList (list), entries ((size_t) numNotes), noteMaps ((size_t) numNotes)
{
}
