#pragma once

#include <atomic>

// The riff engine. Until it lands, only the publication of the edited riff is counted.
class VKRiffer
{
public:
    void notifyRiffChanged() { riffPublications.fetch_add (1, std::memory_order_relaxed); }

    std::atomic<int> riffPublications { 0 };
};
