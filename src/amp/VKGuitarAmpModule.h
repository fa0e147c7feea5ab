#pragma once

#include <atomic>

class VKInstrument;
class VKParameterList;

// The amp chain. This first version records what the processor asks of it; the heads, cabinets
// and mixer replace its insides.
class VKGuitarAmpModule
{
public:
    VKGuitarAmpModule (VKInstrument* instrument, VKParameterList* parameters);
    ~VKGuitarAmpModule();

    void reset() { resetCount.fetch_add (1, std::memory_order_relaxed); }
    void setSampleRate (float rate) { sampleRate = rate; }

    std::atomic<int> resetCount { 0 };
    float sampleRate = 0.0f;

private:
    VKInstrument* instrument;
    VKParameterList* parameters;
};
