#include "engine/VKSamplePool.h"

bool VKSamplePool::purgeAtStart_ = false;

VKSamplePool* VKSamplePool::getInstance()
{
    static VKSamplePool pool;
    return &pool;
}

void VKSamplePool::removeDB (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    databases.removeString (name);
}
