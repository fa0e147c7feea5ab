#pragma once

class KORParameterList;

// What the tab parameters do to the tab player: sync (37), play (314) and
// track (316). Called by the list's dispatch after it has stored the value; runs on the thread of
// the change.
void dispatchTabParameter (KORParameterList& list, int index);

// Host following: while following is on and the tab is stopped, moves the tab to the song beat
// the host position lies on and starts it when the host plays. Audio thread, once per block.
void followHostTransport (KORParameterList& list, int numerator, int denominator, double positionInQuarterNotes);
