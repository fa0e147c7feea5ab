#pragma once

class KORParameterList;

// Applies a change of parameters 43 to 187 to the effects rack and its units (the value as the
// list stored it).
void dispatchFxParameter (KORParameterList& list, int index, float value);

// Whether applying the value would make a unit's large buffers (the delay's lines, the reverb's
// engine): a live audio thread leaves such a change to the message thread, and the unit keeps
// playing as it was until then.
bool fxParameterMakesBuffers (const KORParameterList& list, int index, float value);
