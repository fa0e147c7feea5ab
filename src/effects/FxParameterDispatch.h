#pragma once

class KORParameterList;

// Applies a change of parameters 43 to 187 to the effects rack and its units (the value as the
// list stored it).
void dispatchFxParameter (KORParameterList& list, int index, float value);
