#pragma once

// Keys and GUI flags the riff engine, its MIDI export and import and the dice share.
inline constexpr int slideOutKey = 15;
inline constexpr int legatoSlideKey = 16;
inline constexpr int hammerOnKey = 17;
// GUI flag: the edited riff changed.
inline constexpr int riffChangedFlag = 7;
