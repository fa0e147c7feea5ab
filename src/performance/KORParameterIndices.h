/*
 * Fixed indices into the parameter list, named so that code outside the table refers to a
 * parameter rather than its number. Each constant is that parameter's position, so a change here
 * must match the table's order.
 */
#pragma once

// Indices of the parameters that code outside the parameter table (params/KORParameterTable.cpp)
// names: the engine, the dispatch, the processor and the editor pages.
inline constexpr int fretSoundParameter = 13;
inline constexpr int capoParameter = 15;
inline constexpr int vibratoParameter = 17;
inline constexpr int riffFeedbackParameter = 18;
inline constexpr int riffInsertVelocityParameter = 23;
inline constexpr int riffSyncParameter = 25;
inline constexpr int metronomeSoundParameter = 30;
inline constexpr int tabSyncParameter = 37;
inline constexpr int fxBypassParameter = 43;
inline constexpr int compThresholdParameter = 48;
inline constexpr int compRatioParameter = 49;
inline constexpr int compAutoGainParameter = 51;
inline constexpr int compAutoReleaseParameter = 52;
inline constexpr int delayGridParameter = 115;
inline constexpr int reverbTypeParameter = 181;
inline constexpr int reverbPreDelayParameter = 183;
inline constexpr int ampEnabledParameter = 188;
inline constexpr int ampTypeParameter = 189;
inline constexpr int cabinetMic1Parameter = 264;
inline constexpr int cabinetTypeParameter = 266;
inline constexpr int cabinetDIDelayParameter = 270;
inline constexpr int soundModeParameter = 282;
// The note-placement code reads play mode 0 as guitar, 1 as keyboard and 2 as solo, and
// auto-legato 1 as hammer-on and pull-off, 2 as slide.
inline constexpr int openStringFirstParameter = 292;
inline constexpr int holdPedalParameter = 293;
inline constexpr int playModeParameter = 294;
inline constexpr int autoLegatoParameter = 295;
inline constexpr int cycleModeParameter = 303;
inline constexpr int cyclePlusParameter = 304;
inline constexpr int capoLogicParameter = 306;
// dispatchRiffParameter matches riff play and riff sync by their numbers 313 and 25, which must
// stay equal to these.
inline constexpr int riffPlayParameter = 313;
inline constexpr int tabPlayParameter = 314;
inline constexpr int tabFollowParameter = 315;
inline constexpr int tabTrackParameter = 316;
inline constexpr int autoOffVelocityParameter = 321;
