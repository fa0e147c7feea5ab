#pragma once

class KORParameterList;

// What a change of one of the riff engine's settings (19-24, 30-36) does to the riffer, with the
// value as stored. Any thread: the riffer's settings are atomic.
void dispatchRiffParameter (KORParameterList& list, int index);
