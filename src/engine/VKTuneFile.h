#pragma once

#include "engine/VKSamplePool.h"

// Order of the sample editor's tune list: group ID descending, then root note, velocity layer and
// cycle index ascending.
bool VKSortTuneSampleGroup (const VKSample* a, const VKSample* b);
