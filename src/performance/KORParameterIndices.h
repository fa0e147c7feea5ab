#pragma once

// Indices of the parameters that several parts of the guitar engine read straight from the list.
inline constexpr int fretSoundParameter = 13;
inline constexpr int tabSyncParameter = 37;
inline constexpr int openStringFirstParameter = 292;
inline constexpr int holdPedalParameter = 293;
inline constexpr int playModeParameter = 294;
inline constexpr int autoLegatoParameter = 295;
inline constexpr int capoLogicParameter = 306;
inline constexpr int riffPlayParameter = 313;
inline constexpr int tabPlayParameter = 314;
inline constexpr int tabFollowParameter = 315;
inline constexpr int tabTrackParameter = 316;
inline constexpr int autoOffVelocityParameter = 321;
