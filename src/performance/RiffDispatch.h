#pragma once

class KORParameterList;

// What a change of a riff parameter does to the riffer: the settings 19-24 and 30-36, the grid
// and interval set-up of riff sync (25, at every set) and the play toggle (313, once the list is
// fully initialised). Any thread: the audio thread picks the changes up at its next chunk.
void dispatchRiffParameter (KORParameterList& list, int index);
