#pragma once

#include <juce_core/juce_core.h>

// The process-wide pool of loaded sample databases, shared by every instance.
class VKSamplePool
{
public:
    static VKSamplePool* getInstance();

    // Drops one use of the named database; unknown names change nothing.
    void removeDB (const juce::String& name);

    static bool purgeAtStart_;

private:
    VKSamplePool() = default;
    juce::CriticalSection lock;
    juce::StringArray databases;
};
