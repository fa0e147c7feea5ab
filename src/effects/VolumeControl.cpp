/*
 * Refreshes the pre-gain block before the base class takes the value, and the post-gain block
 * after.
 */
#include "effects/VolumeControl.h"

void VolumeControl::setValue (float v)
{
    value = v;
    if (preGainWrap != nullptr)
        preGainWrap->updateGainFromControls();

    SingleValueControl::setValue (v);

    if (postGainWrap != nullptr)
        postGainWrap->updateGainFromControls();
}
