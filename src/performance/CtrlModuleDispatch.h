#pragma once

class KORParameterList;

// What a change of a parameter that moves the left hand does: the string tunings (283-291)
// retune the control module's open strings, the capo (15) stops every note when the engine is
// ready and carries the hand position along, the capo logic (306) brings the position within its
// new limit. `previous` is the value stored before the change.
// Any thread: the playing state it writes is atomic.
void dispatchControlModuleParameter (KORParameterList& list, int index, float previous);
