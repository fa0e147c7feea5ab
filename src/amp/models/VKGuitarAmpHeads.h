#pragma once

#include "amp/AmpProcessor.h"

// Models 2 to 4 of the chain. This version has no circuits for them yet: each passes its input
// unchanged, so selecting one plays the cabinets without a head.

// Model 2, "Jazz 120".
class VKGuitarAmpJC120 : public AmpProcessor
{
};

// Model 3, "Lead 800".
class VKGuitarAmpJCM800 : public AmpProcessor
{
};

// Model 4, "Metal Treble"; its channel selector starts on the third channel.
class VKGuitarAmpTriple : public AmpProcessor
{
public:
    int getChannel() const noexcept { return channel; }

private:
    int channel = 2;
};
