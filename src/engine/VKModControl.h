#pragma once

#include "engine/VKVoice.h"

#include <array>
#include <atomic>
#include <vector>

class VKInstrument;
class VKParameterList;
class VKParam;
class VKParamBool;

// Carries the mod-wheel vibrato settings from the parameters to the sounding voices. The
// parameter side only raises the four change flags; the audio thread reads them once per chunk
// and alone touches the voices and the list, so neither needs a lock.
class VKModControl
{
public:
    // Slots of `params`, filled by the instrument's parameter list.
    enum Slot
    {
        pitchRange = 0,  // cents
        amplitudeRange,  // decibels
        vibratoPeriod,   // milliseconds
        startDelay,      // milliseconds
        attack,
        hold,
        decay,
        sustainPercent,
        modWheel,        // 0..1
        numSlots = 10
    };

    // The list never outgrows the largest voice pool, so the audio thread never allocates for it.
    static constexpr int maxVoices = 256;

    VKModControl (VKInstrument* instrument, VKParameterList* parameterList);

    // Audio thread, once per chunk.
    void checkAndUpdate();

    // Gives the voice's modulator every current setting and starts it.
    void turnOn (VKVoice* voice);

    // Audio thread, for every voice the configurator prepares.
    void onVoicePrepared (VKVoice* voice, const VKVoice::VoiceConfig& config);

    // The configurator's reset hook: a voice that stops sounding leaves the list.
    void removeVoice (VKVoice* voice);

    std::vector<VKVoice*> modulatedVoices;
    bool active = false;
    std::array<VKParam*, numSlots> params {};
    VKParamBool* autoToggle = nullptr;
    VKInstrument* instrument = nullptr;
    VKParameterList* parameterList = nullptr;
    std::atomic<bool> wheelChanged { false };
    std::atomic<bool> rateChanged { false };
    std::atomic<bool> amplitudeChanged { false };
    std::atomic<bool> pitchChanged { false };

private:
    bool hasParams() const noexcept;
    float value (Slot slot) const noexcept;
    void refill();
    void dropVoicesNoLongerSounding();
    static void updateSustainedDepths (VKVoiceModulator& m) noexcept;
    void applyRate (VKVoiceModulator& m) const noexcept;
};

// Default bend maps, held next to the modulation control. Nothing reads or changes them after
// construction; the parameter list destroys the holder.
class VKBendControl
{
public:
    static constexpr int numNotes = 89;

    struct MapEntry
    {
        int kind = 2, first = 0, second = 0;
    };

    VKBendControl (VKInstrument* instrument, VKParameterList* parameterList);

    VKInstrument* instrument = nullptr;
    VKParameterList* parameterList = nullptr;
    void* links[4] {};
    bool enabled = true;
    int selectedNote = -1;
    int selectedPoint = -1;
    float breakTimes[4] { 1200.0f, 1300.0f, 1400.0f, 1500.0f };
    float levels[5] { -15.0f, -18.0f, -24.0f, -30.0f, -36.0f };
    int mode = 2;
    void* handle = nullptr;
    std::vector<MapEntry> entries;
    std::vector<std::vector<int>> noteMaps;
    std::vector<int> pending;
    bool pendingFlag = false;
    int pendingCount = 0;
    std::vector<int> spare;
    bool spareFlag = false;
};
