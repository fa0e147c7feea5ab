/*
 * Builds the full parameter table once from four sources and answers whether a given index is
 * exposed to the host. Hand-written rows in singleRows go to their own indices, and the EQ and
 * delay runs expand into one row per band or tap with a numbered name. Two loops then add the
 * per-string rows, and buildRows asserts that each slot is filled exactly once. rows() caches the
 * finished vector in a function-local static, so every caller shares one copy. isPublished does
 * not read that table; it decides only from numHostCandidates and the hiddenBelowMarker list.
 */
#include "params/KORParameterTable.h"

#include <algorithm>

namespace
{
// One hand-written declaration. Its fields are passed to put in the same order
// KORParameterDeclaration takes them, so a row is copied field by field with only the two strings
// converted.
struct Row
{
    // Target slot in the result vector. It must lie in [0, numParams) and be unique across all
    // four sources, or put's assertion fires. singleRows is listed in ascending order, but nothing
    // depends on that order.
    int index;
    // Plain C string that put receives after UTF-8 decoding into a juce::String.
    const char* name;
    // Copied unchanged. The table uses kindFloat, kindInt and kindBool here, and kindFloatLog
    // appears only in the EQ frequency run.
    VKParam::Kind kind;
    // Stored as float even for kindInt and kindBool rows. Boolean rows use either -1,-1 or -1,1 as
    // their range, with defaults of -1, 0 or 1, and the table copies these as written.
    float minimum, maximum, defaultValue;
    // Among all rows only 313, 314 and 316 set this false. Every row produced by the runs and the
    // string loops passes true.
    bool resettable;
    // May be empty, as in all AMP and Pedal rows. Where a row carries an explanatory note, the
    // note follows "\n*", and a single longName may hold several such notes.
    const char* longName;
};

// Rows outside the runs below, in index order.
constexpr Row singleRows[] = {
    { 0, "M-Mic 1 Vol", VKParam::kindFloat, 0.0f, 2.0f, 0.6f, true, "Mic 1 Volume" },
    { 1, "M-Mic 2 Vol", VKParam::kindFloat, 0.0f, 2.0f, 0.3f, true, "Mic 2 Volume" },
    { 2, "M-Master Vol", VKParam::kindFloat, 0.0f, 2.0f, 0.9f, true, "Master Volume" },
    { 3, "M-Pan", VKParam::kindFloat, -100.0f, 100.0f, 0.0f, true, "Pan" },
    { 4, "M-Acc Mode", VKParam::kindInt, 0.0f, 1.0f, 1.0f, true, "Accentuate Mode Switch\n*With the Sustain articulation, notes of velocity 127 become artificial harmonics in AH mode and pops in POP mode." },
    { 5, "M-Pick A Ratio", VKParam::kindFloat, 1.0f, 3.0f, 1.0f, true, "Grainy" },
    { 6, "M-Pick A Hum", VKParam::kindFloat, 0.0f, 2.0f, 0.0f, true, "Random Grainy" },
    { 7, "M-PT Gain", VKParam::kindFloat, 0.0f, 2.0f, 0.0f, true, "Pick Touch Noise Gain" },
    { 8, "M-Doubling Wid", VKParam::kindFloat, 10.0f, 50.0f, 15.0f, true, "Doubling Width" },
    { 9, "M-Doubling Tog", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Doubling Toggle" },
    { 10, "M-Rel Gain", VKParam::kindFloat, 0.0f, 2.0f, 0.3f, true, "Release Sound Gain" },
    { 11, "M-Fx Gain", VKParam::kindFloat, 0.0f, 2.0f, 1.0f, true, "Fx Sound Gain" },
    { 12, "M-FR Gain", VKParam::kindFloat, 0.0f, 2.0f, 0.5f, true, "Fret Sound (Release) Gain" },
    { 13, "M-Fret Sound", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Fret Sound Toggle" },
    { 14, "M-Fade In", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "Extra Fade In/Attack Time" },
    { 15, "M-Capo", VKParam::kindInt, 0.0f, 11.0f, 0.0f, true, "Capo\n*Shifts all incoming notes without changing what you play." },
    { 16, "M-Pitch Bend", VKParam::kindFloat, -1.0f, 1.0f, 0.0f, true, "Pitch Bender\n*To bend open strings or several notes at once, switch on Poly Bender in the settings." },
    { 17, "M-Vibrato", VKParam::kindFloat, 0.0f, 1.0f, 0.0f, true, "Manual Vibrato Wheel\n*For automatic vibrato, switch on Auto Mod Wheel in the settings." },
    { 18, "R-Feedback", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Riff Acoustic Feedback Toggle" },
    { 19, "R-Metronome", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Riff Metronome Toggle" },
    { 20, "R-Swing", VKParam::kindInt, 0.0f, 100.0f, 0.0f, true, "Riff Swing" },
    { 21, "R-Vel Hum", VKParam::kindInt, 0.0f, 50.0f, 0.0f, true, "Riff Velocity Humanization" },
    { 22, "R-Vel Prop", VKParam::kindInt, 0.0f, 9.0f, 9.0f, true, "Riff Velocity Proportion\n*The share of the original velocity that is played." },
    { 23, "R-Insert Vel", VKParam::kindInt, 1.0f, 127.0f, 80.0f, true, "Default Insert Note Velocity" },
    { 24, "R-Duration", VKParam::kindInt, 0.0f, 9.0f, 9.0f, true, "Riff Note Duration Proportion" },
    { 25, "R-Sync Toggle", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Riff Sync Toggle" },
    { 26, "R-Time Sig", VKParam::kindInt, 0.0f, 10.0f, 2.0f, true, "Global Riff Time Signature" },
    { 27, "R-Quantize", VKParam::kindInt, 0.0f, 6.0f, 2.0f, true, "Global Riff Quantize" },
    { 28, "R-Theme", VKParam::kindInt, 0.0f, 1.0f, 1.0f, true, "Theme" },
    { 29, "R-Score Display", VKParam::kindInt, 0.0f, 1.0f, 0.0f, true, "Score Line Display" },
    { 30, "R-Metronome Snd", VKParam::kindInt, 0.0f, 0.0f, 0.0f, true, "Metronome Sound" },
    { 31, "R-Metronome Vel", VKParam::kindInt, 1.0f, 127.0f, 100.0f, true, "Metronome Velocity" },
    { 32, "R-Dice Numbers", VKParam::kindInt, 0.0f, 16.0f, 11.0f, true, "Number of notes to generate. In time signatures other than 4/4, the same ratio will be kept." },
    { 33, "R-Dice Key", VKParam::kindInt, 0.0f, 11.0f, 11.0f, true, "Root Note" },
    { 34, "R-Dice Style", VKParam::kindInt, 0.0f, 3.0f, 0.0f, true, "Notes and Groove Style" },
    { 35, "R-Dice Vel Var", VKParam::kindInt, 0.0f, 10.0f, 2.0f, true, "Velocity Variation Range" },
    { 36, "R-Dice Record", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Record: MIDI input on/off" },
    { 37, "T-Sync Toggle", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Tab Sync Toggle" },
    { 38, "T-Loop Toggle", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Tab Loop Toggle\n*When on, the tab starts over when it reaches the end; when off, it stops there." },
    { 39, "T-Vel Prop", VKParam::kindInt, 0.0f, 100.0f, 100.0f, true, "Tab Velocity Proportion\n*The share of the original velocity that is played." },
    { 40, "T-Vel Hum", VKParam::kindInt, 0.0f, 50.0f, 0.0f, true, "Tab Velocity Humanization" },
    { 41, "T-Swing", VKParam::kindInt, 0.0f, 100.0f, 0.0f, true, "Tab Swing" },
    { 42, "T-Duration", VKParam::kindInt, 0.0f, 100.0f, 100.0f, true, "Tab Duration Proportion\n*The share of each sustained note's length that the tab plays." },
    { 43, "FX-Bypassed", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "Click To Bypass" },
    { 44, "FX-Comp-Toggle", VKParam::kindBool, -1.0f, 1.0f, 0.0f, true, "ON/OFF" },
    { 45, "FX-Comp-AttackTime", VKParam::kindFloat, 0.1f, 100.0f, 5.0f, true, "Attack Time" },
    { 46, "FX-Comp-ReleaseTime", VKParam::kindFloat, 10.0f, 1000.0f, 500.0f, true, "Release Time" },
    { 47, "FX-Comp-SoftKnee", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "Soft/Hard Knee" },
    { 48, "FX-Comp-Thres", VKParam::kindFloat, -59.9f, 0.0f, -18.0f, true, "Threshold" },
    { 49, "FX-Comp-Ratio", VKParam::kindFloat, 1.0f, 8.0f, 2.0f, true, "Ratio" },
    { 50, "FX-Comp-RMSDetection", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "Peak/RMS Detection" },
    { 51, "FX-Comp-AutoGain", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "Auto Gain" },
    { 52, "FX-Comp-AutoRelease", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "Auto Release" },
    { 53, "FX-Comp-MakeupGain", VKParam::kindFloat, 0.0f, 24.0f, 0.0f, true, "Gain Makeup" },
    { 54, "FX-Comp-CFAttackTime", VKParam::kindFloat, 0.01f, 10.0f, 0.2f, true, "Attack Time for Level Detection" },
    { 55, "FX-Comp-CFReleaseTime", VKParam::kindFloat, 0.1f, 500.0f, 1.0f, true, "Release Time for Level Detection" },
    { 56, "FX-EQ-Toggle", VKParam::kindBool, -1.0f, 1.0f, 0.0f, true, "ON/OFF" },
    { 57, "FX-EQ-MakeupGain", VKParam::kindFloat, -18.0f, 18.0f, 0.0f, true, "Gain Makeup" },
    { 114, "FX-Delay-Toggle", VKParam::kindBool, -1.0f, 1.0f, 0.0f, true, "ON/OFF" },
    { 115, "FX-Delay-Grid", VKParam::kindInt, 0.0f, 17.0f, 4.0f, true, "Grid" },
    { 116, "FX-Delay-Send", VKParam::kindFloat, -60.0f, 6.0f, -12.0f, true, "Send Level" },
    { 117, "FX-Delay-Send-Reverb", VKParam::kindFloat, -60.0f, 6.0f, -6.0f, true, "Reverb Send Level" },
    { 178, "FX-Reverb-Toggle", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "ON/OFF" },
    { 179, "FX-Reverb-BassGainEnabled", VKParam::kindBool, -1.0f, 1.0f, 0.0f, true, "Bass Gain Enable/Disable" },
    { 180, "FX-Reverb-TrebleGainEnabled", VKParam::kindBool, -1.0f, 1.0f, 0.0f, true, "Treble Gain Enable/Disable" },
    { 181, "FX-Reverb-IRType", VKParam::kindInt, 0.0f, 3.0f, 2.0f, true, "IR Type" },
    { 182, "FX-Reverb-Size", VKParam::kindInt, 1.0f, 150.0f, 100.0f, true, "Size" },
    { 183, "FX-Reverb-PreDelay", VKParam::kindInt, 0.0f, 500.0f, 0.0f, true, "Pre-Delay" },
    { 184, "FX-Reverb-BassGain", VKParam::kindFloat, -18.0f, 18.0f, 0.0f, true, "Bass Gain" },
    { 185, "FX-Reverb-TrebleGain", VKParam::kindFloat, -18.0f, 18.0f, 0.0f, true, "Treble Gain" },
    { 186, "FX-Reverb-VolumeGain", VKParam::kindFloat, -60.0f, 20.0f, 0.0f, true, "Volume Gain" },
    { 187, "FX-Reverb-Send", VKParam::kindFloat, -60.0f, 6.0f, -12.0f, true, "Send" },
    { 188, "AMP-Enabled", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "" },
    { 189, "AMP-Type-Index", VKParam::kindInt, 0.0f, 5.0f, 0.0f, true, "" },
    { 190, "AMP-57D-Tone", VKParam::kindFloat, 1.0f, 12.0f, 6.0f, true, "" },
    { 191, "AMP-57D-Gain", VKParam::kindFloat, 1.0f, 12.0f, 3.5f, true, "" },
    { 192, "AMP-57D-Master", VKParam::kindFloat, 1.0f, 12.0f, 6.0f, true, "" },
    { 193, "AMP-57D-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 194, "AMP-65T-Volume", VKParam::kindFloat, 1.0f, 10.0f, 3.5f, true, "" },
    { 195, "AMP-65T-Treble", VKParam::kindFloat, 1.0f, 10.0f, 5.5f, true, "" },
    { 196, "AMP-65T-Mid", VKParam::kindFloat, 1.0f, 10.0f, 5.5f, true, "" },
    { 197, "AMP-65T-Bass", VKParam::kindFloat, 1.0f, 10.0f, 5.5f, true, "" },
    { 198, "AMP-65T-Bright", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 199, "AMP-65T-PreOD-Drive", VKParam::kindFloat, 1.0f, 10.0f, 1.0f, true, "" },
    { 200, "AMP-65T-PreOD-Level", VKParam::kindFloat, 1.0f, 10.0f, 5.5f, true, "" },
    { 201, "AMP-65T-Master", VKParam::kindFloat, 1.0f, 10.0f, 5.5f, true, "" },
    { 202, "AMP-65T-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 203, "AMP-JC120-Bright", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 204, "AMP-JC120-Volume", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 205, "AMP-JC120-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 206, "AMP-JC120-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 207, "AMP-JC120-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 208, "AMP-JC120-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 209, "AMP-JC120-Distortion", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 210, "AMP-JC120-Speed", VKParam::kindFloat, 0.0f, 10.0f, 2.0f, true, "" },
    { 211, "AMP-JC120-Depth", VKParam::kindFloat, 0.0f, 10.0f, 3.5f, true, "" },
    { 212, "AMP-JC120-Chorus", VKParam::kindInt, 0.0f, 1.0f, 0.0f, true, "" },
    { 213, "AMP-Rock800-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 214, "AMP-Rock800-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 215, "AMP-Rock800-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 216, "AMP-Rock800-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 217, "AMP-Rock800-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 218, "AMP-Rock800-Preamp", VKParam::kindFloat, 0.0f, 10.0f, 2.5f, true, "" },
    { 219, "AMP-Rock800-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 220, "AMP-Triple-ChannelIndex", VKParam::kindInt, 0.0f, 2.0f, 2.0f, true, "" },
    { 221, "AMP-Triple-Ch3-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 222, "AMP-Triple-Ch3-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 223, "AMP-Triple-Ch3-Gain", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 224, "AMP-Triple-Ch2-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 225, "AMP-Triple-Ch2-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 226, "AMP-Triple-Ch2-Gain", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 227, "AMP-Triple-Ch1-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 228, "AMP-Triple-Ch1-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 229, "AMP-Triple-Ch1-Gain", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 230, "AMP-Triple-Ch3-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 231, "AMP-Triple-Ch3-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 232, "AMP-Triple-Ch3-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 233, "AMP-Triple-Ch2-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 234, "AMP-Triple-Ch2-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 235, "AMP-Triple-Ch2-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 236, "AMP-Triple-Ch1-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 237, "AMP-Triple-Ch1-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 238, "AMP-Triple-Ch1-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 239, "AMP-Triple-Ch3-Mode", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "" },
    { 240, "AMP-Triple-Ch2-Mode", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "" },
    { 241, "AMP-Triple-Ch1-Mode", VKParam::kindInt, 0.0f, 1.0f, 0.0f, true, "" },
    { 242, "AMP-Double-ChannelIndex", VKParam::kindInt, 0.0f, 2.0f, 2.0f, true, "" },
    { 243, "AMP-Double-Ch3-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 244, "AMP-Double-Ch3-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 245, "AMP-Double-Ch3-Gain", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 246, "AMP-Double-Ch2-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 247, "AMP-Double-Ch2-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 248, "AMP-Double-Ch2-Gain", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 249, "AMP-Double-Ch1-Presence", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 250, "AMP-Double-Ch1-Master", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 251, "AMP-Double-Ch1-Gain", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 252, "AMP-Double-Ch3-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 253, "AMP-Double-Ch3-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 254, "AMP-Double-Ch3-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 255, "AMP-Double-Ch2-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 256, "AMP-Double-Ch2-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 257, "AMP-Double-Ch2-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 258, "AMP-Double-Ch1-Bass", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 259, "AMP-Double-Ch1-Mid", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 260, "AMP-Double-Ch1-Treble", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 261, "AMP-Double-Ch3-Mode", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "" },
    { 262, "AMP-Double-Ch2-Mode", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "" },
    { 263, "AMP-Double-Ch1-Mode", VKParam::kindInt, 0.0f, 1.0f, 0.0f, true, "" },
    { 264, "AMP-Cabinet Mic1 Index", VKParam::kindInt, 0.0f, 7.0f, 1.0f, true, "" },
    { 265, "AMP-Cabinet Mic2 Index", VKParam::kindInt, 0.0f, 7.0f, 1.0f, true, "" },
    { 266, "AMP-Cabinet Type Index", VKParam::kindInt, 0.0f, 6.0f, 0.0f, true, "" },
    { 267, "AMP-Cabinet Mic1 Pan", VKParam::kindFloat, -100.0f, 100.0f, 0.0f, true, "" },
    { 268, "AMP-Cabinet Mic2 Pan", VKParam::kindFloat, -100.0f, 100.0f, 0.0f, true, "" },
    { 269, "AMP-Cabinet Room Pan", VKParam::kindFloat, -100.0f, 100.0f, 0.0f, true, "" },
    { 270, "AMP-Cabinet DI Delay", VKParam::kindFloat, 0.0f, 5.0f, 0.0f, true, "" },
    { 271, "AMP-Cabinet Pan", VKParam::kindFloat, -100.0f, 100.0f, 0.0f, true, "" },
    { 272, "AMP-Cabinet Mic1 Gain", VKParam::kindFloat, 0.0f, 2.0f, 1.0f, true, "" },
    { 273, "AMP-Cabinet Mic2 Gain", VKParam::kindFloat, 0.0f, 2.0f, 1.0f, true, "" },
    { 274, "AMP-Cabinet Room Gain", VKParam::kindFloat, 0.0f, 2.0f, 0.75f, true, "" },
    { 275, "AMP-Cabinet DI Gain", VKParam::kindFloat, 0.0f, 2.0f, 0.5f, true, "" },
    { 276, "AMP-Cabinet Master", VKParam::kindFloat, 0.0f, 2.0f, 1.0f, true, "" },
    { 277, "AMP-Cabinet Mic1 Inverted", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 278, "AMP-Cabinet Mic2 Inverted", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 279, "AMP-Cabinet Room Inverted", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 280, "AMP-Cabinet DI Inverted", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 281, "S-Bend Mode", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Bend Mode Toggle\n*When toggled on, use advanced bend method." },
    { 282, "Sound Mode", VKParam::kindInt, 0.0f, 1.0f, 1.0f, true, "Sound Mode Switch" },
    { 292, "Open Str First", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Open String First Toggle (Note G#6, velocity 64-127: on; 1-63: off)\n*For high arpeggios over open strings: when on, notes are played on open strings first, whatever the capo logic." },
    { 293, "Hold Pedal Tog", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Hold Pedal Toggle\n*To play without pedal noise, switch the noise off in the settings." },
    { 294, "Play Mode", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "Play Mode Switch\n*In Keyboard Mode several notes can sound on one string at once; in Solo Mode only one note sounds at a time. Both modes switch Auto Legato off." },
    { 295, "Auto Legato", VKParam::kindInt, 0.0f, 2.0f, 1.0f, true, "Auto Legato Mode Switch (Note D#6, velocity 64-127: LS; 1-63: HP)\n*When two notes on one string overlap and neither Keyboard nor Solo Mode is on, a legato is made automatically: LS a legato slide, HP a hammer-on or pull-off." },
    { 296, "Strok Noise Tog", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Stroke Noise Toggle\n*When on, a pick noise is added to chords." },
    { 297, "Bend Range", VKParam::kindInt, 1.0f, 12.0f, 2.0f, true, "Bend Range" },
    { 298, "Poly Bender Tog", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Poly Bender Toggle\n*When on, open strings and several notes at once can be bent." },
    { 299, "S-Mod Pitch Range", VKParam::kindFloat, 0.0f, 300.0f, 50.0f, true, "Mod Wheel Range" },
    { 300, "S-Mod Volume Range", VKParam::kindFloat, 0.0f, 9.0f, 6.0f, true, "Mod Wheel Range" },
    { 301, "S-Mod Time", VKParam::kindFloat, 150.0f, 500.0f, 260.0f, true, "Mod Wheel Time" },
    { 302, "S-Auto Mod Tog", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Auto Mod Wheel Toggle" },
    { 303, "Cycle Mode Switch", VKParam::kindInt, 0.0f, 2.0f, 0.0f, true, "Cycle Mode Switch" },
    { 304, "Cycle Plus Tog", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Cycle Plus Toggle\n*When on, more cycles are available for each note." },
    { 305, "Pedal Noise Tog", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Hold Pedal Noise Toggle" },
    { 306, "M-Capo Logic Switch", VKParam::kindInt, 0.0f, 1.0f, 1.0f, true, "Capo Logic Switch" },
    { 307, "M-Start Time", VKParam::kindInt, 0.0f, 50.0f, 35.0f, true, "Global Sample Start Time\n*After the pick strikes a string, the string takes about 50 ms to really vibrate. Vornak Metal Grimward keeps the moment of the stroke; without it the guitar would sound like a piano.\n*For real-time playing, set Start Time to 50 ms and the DAW's track delay to 0 ms.\n*For playback or export, set Start Time to 0 ms and the DAW's track delay to -50 ms." },
    { 308, "M-Attack Time", VKParam::kindInt, 1.0f, 9000.0f, 1.0f, true, "Global Sample Attack Time" },
    { 309, "M-Decay Time", VKParam::kindInt, 1.0f, 9000.0f, 500.0f, true, "Global Sample Decay Time" },
    { 310, "M-Sustain DB", VKParam::kindFloat, -99.0f, 0.0f, 0.0f, true, "Global Sample Sustain dB" },
    { 311, "M-Release Time", VKParam::kindInt, 50.0f, 9000.0f, 50.0f, true, "Global Sample Release Time" },
    { 312, "Num Host Params", VKParam::kindInt, -1.0f, -1.0f, -1.0f, true, "" },
    { 313, "R-Play Toggle", VKParam::kindBool, -1.0f, -1.0f, 0.0f, false, "Riff Play Toggle (Note A#6, velocity 64-127: on; 1-63: off)" },
    { 314, "T-Play Toggle", VKParam::kindBool, -1.0f, -1.0f, 0.0f, false, "Tab Play Toggle (Note A6, velocity 64-127: on; 1-63: off)\n*Use A6 to start and stop the tab when exporting." },
    { 315, "T-Playback Toggle", VKParam::kindBool, -1.0f, -1.0f, 0.0f, true, "Host Playback Toggle\n*When on, the tab follows the host's playback." },
    { 316, "T-Track Index", VKParam::kindInt, 0.0f, 15.0f, 0.0f, false, "Select Track" },
    { 317, "Master Tune", VKParam::kindInt, 430.0f, 450.0f, 440.0f, true, "Master Tune" },
    { 318, "Max Voices", VKParam::kindInt, 32.0f, 128.0f, 128.0f, true, "Max Voices\n*The most voices that may sound at once. Beyond it, the oldest voices are stopped." },
    { 319, "Vel Sensitivity", VKParam::kindFloat, 25.0f, 100.0f, 100.0f, true, "Velocity Sensitivity" },
    { 320, "Off Velocity", VKParam::kindInt, 0.0f, 127.0f, 65.0f, true, "Off Velocity\n*Note Off Velocity." },
    { 321, "Auto Off Velocity", VKParam::kindBool, -1.0f, -1.0f, 1.0f, true, "Auto Off Velocity Toggle\n*When on, every note-off uses one fixed velocity (Off Velocity)." },
    { 331, "AMP-Cabinet Mic1 Solo", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 332, "AMP-Cabinet Mic2 Solo", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 333, "AMP-Cabinet Room Solo", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 334, "AMP-Cabinet DI Solo", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 335, "AMP-Cabinet Solo", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 336, "AMP-Cabinet Mic1 Mute", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 337, "AMP-Cabinet Mic2 Mute", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "" },
    { 338, "AMP-Cabinet Room Mute", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "" },
    { 339, "AMP-Cabinet DI Mute", VKParam::kindBool, -1.0f, 1.0f, 1.0f, true, "" },
    { 340, "AMP-Cabinet Mute", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 341, "AMP-57D-PreODType", VKParam::kindInt, 0.0f, 0.0f, 0.0f, true, "" },
    { 342, "AMP-65T-PreODType", VKParam::kindInt, 1.0f, 1.0f, 1.0f, true, "" },
    { 343, "AMP-JC120-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 344, "AMP-JC120-PreODType", VKParam::kindInt, 0.0f, 0.0f, 0.0f, true, "" },
    { 345, "AMP-Rock800-PreODType", VKParam::kindInt, 0.0f, 0.0f, 0.0f, true, "" },
    { 346, "AMP-Triple-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 347, "AMP-Triple-PreODType", VKParam::kindInt, 2.0f, 3.0f, 2.0f, true, "" },
    { 348, "AMP-Double-PreODEnabled", VKParam::kindBool, -1.0f, 1.0f, -1.0f, true, "" },
    { 349, "AMP-Double-PreODType", VKParam::kindInt, 2.0f, 3.0f, 2.0f, true, "" },
    { 350, "Pedal-Champ-Drive", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 351, "Pedal-Champ-Level", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 352, "Pedal-Champ-Tone", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 353, "Pedal-Delux-Drive", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 354, "Pedal-Delux-Level", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 355, "Pedal-808-Tone", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 356, "Pedal-808-Drive", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 357, "Pedal-808-Level", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 358, "Pedal-HM2-Dist", VKParam::kindFloat, 0.0f, 10.0f, 10.0f, true, "" },
    { 359, "Pedal-HM2-Level", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 360, "Pedal-HM2-Bass", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 361, "Pedal-HM2-Treble", VKParam::kindFloat, 0.0f, 10.0f, 0.0f, true, "" },
    { 362, "Pedal-MT2-Dist", VKParam::kindFloat, 0.0f, 10.0f, 8.5f, true, "" },
    { 363, "Pedal-MT2-Level", VKParam::kindFloat, 0.0f, 10.0f, 5.0f, true, "" },
    { 364, "Pedal-MT2-Bass", VKParam::kindFloat, -15.0f, 15.0f, 0.0f, true, "" },
    { 365, "Pedal-MT2-Mid", VKParam::kindFloat, -15.0f, 15.0f, 0.0f, true, "" },
    { 366, "Pedal-MT2-MidFreq", VKParam::kindFloat, 200.0f, 5000.0f, 200.0f, true, "" },
    { 367, "Pedal-MT2-Treble", VKParam::kindFloat, -15.0f, 15.0f, 0.0f, true, "" },
    { 368, "S-Mod Start Time", VKParam::kindFloat, 0.0f, 1000.0f, 260.0f, true, "Mod Wheel Start Time" },
    { 369, "S-Mod Attack Time", VKParam::kindFloat, 10.0f, 1000.0f, 750.0f, true, "Mod Wheel Attack Time" },
    { 370, "S-Mod Hold Time", VKParam::kindFloat, 10.0f, 1000.0f, 500.0f, true, "Mod Wheel Hold Time" },
    { 371, "S-Mod Decay Time", VKParam::kindFloat, 10.0f, 5000.0f, 500.0f, true, "Mod Wheel Decay Time" },
    { 372, "S-Mod Sustain", VKParam::kindFloat, 0.0f, 100.0f, 0.0f, true, "Mod Wheel Sustain" },
};

// Indices below the marker that stay internal; every other index below it is published.
constexpr int hiddenBelowMarker[] = { 7,   13,  14,  22,  24,  26,  27,  28,  29,  30,  36,  47,  50,  51,
                                      52,  54,  55,  58,  59,  60,  61,  62,  63,  64,  65,  90,  91,  92,
                                      93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
                                      107, 108, 109, 110, 111, 112, 113, 115, 118, 119, 120, 121, 122, 123,
                                      124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 154, 155,
                                      156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169,
                                      170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183,
                                      184, 185, 186, 187, 189, 264, 265, 266, 281, 306 };

// Describes eight consecutive EQ rows that share range, kind and long name and differ only in band
// number and default.
struct EqRun
{
    // Index of band 1. Band b lands at first + b - 1, so each run claims eight slots, and the
    // seven runs starting at 58, 66, ..., 106 tile 58 to 113 with no gap or overlap.
    int first;
    // The band number is appended with no separator, so "FX-EQ-Q" with band 5 becomes "FX-EQ-Q5"
    // at index 74 + 4 = 78.
    const char* stem;
    // Shared by all eight bands of the run.
    VKParam::Kind kind;
    // band1Default applies to band 1 only and otherDefault to bands 2 to 8. For example, the Freq
    // run gives 1000 at index 66 and 20 at 67 to 73, and the Activated and Enabled runs give 1 to
    // band 1 and 0 to the rest.
    float minimum, maximum, band1Default, otherDefault;
    // Shared unchanged by all eight bands; no band number is added to it.
    const char* longName;
};

// Seven runs of eight bands each give 56 rows. Adding a run or changing a first value must keep
// the slots clear of singleRows, which resumes at 114.
constexpr EqRun eqRuns[] = {
    { 58, "FX-EQ-FilterType", VKParam::kindInt, 0.0f, 4.0f, 2.0f, 2.0f, "Filter Type" },
    { 66, "FX-EQ-Freq", VKParam::kindFloatLog, 20.0f, 20000.0f, 1000.0f, 20.0f, "Cutoff Frequency" },
    { 74, "FX-EQ-Q", VKParam::kindFloat, 0.1f, 40.0f, 1.0f, 1.0f, "Q" },
    { 82, "FX-EQ-Gain", VKParam::kindFloat, -18.0f, 18.0f, 0.0f, 0.0f, "Gain" },
    { 90, "FX-EQ-Order", VKParam::kindInt, 1.0f, 6.0f, 2.0f, 2.0f, "Order" },
    { 98, "FX-EQ-Activated", VKParam::kindBool, -1.0f, 1.0f, 1.0f, 0.0f, "EQ Activation Flag" },
    { 106, "FX-EQ-Enabled", VKParam::kindBool, -1.0f, 1.0f, 1.0f, 0.0f, "EQ Enabled Flag" },
};

// Describes six consecutive delay rows, one per tap, with a separate default for each tap.
struct TapRun
{
    // Index of tap 1. Tap t lands at first + t - 1, so the ten runs starting at 118, 124, ..., 172
    // cover 118 to 177 exactly, between single rows 117 and 178.
    int first;
    // Taps 1 and 2 carry the first stem, taps 3 to 6 the second; files and MIDI assignments
    // already use both spellings, so neither may be normalised.
    const char* stemTaps12;
    // Identical to stemTaps12 in the first six runs. In the last four it drops the hyphen before
    // "Enabled" or "Freq", so run 154 gives "FX-Delay-Highcut-Enabled2" at 155 but
    // "FX-Delay-HighcutEnabled3" at 156.
    const char* stemTaps36;
    // Shared by all six taps of the run.
    VKParam::Kind kind;
    // One range for all six taps, even where the defaults differ per tap.
    float minimum, maximum;
    // Default per tap in tap order, with defaults[0] for tap 1. The values are written as integer
    // literals and converted to float. For example, the Pan run gives -20 to tap 1, 20 to tap 2
    // and 0 to taps 3 to 6.
    float defaults[6];
    // Shared by all six taps; no tap number is added.
    const char* longName;
};

// Ten runs of six taps each give 60 rows.
constexpr TapRun delayRuns[] = {
    { 118, "FX-Delay-Activated", "FX-Delay-Activated", VKParam::kindBool, -1.0f, 1.0f, { 1, 1, -1, -1, -1, -1 },
      "Delay Activation Flag" },
    { 124, "FX-Delay-Enabled", "FX-Delay-Enabled", VKParam::kindBool, -1.0f, 1.0f, { 1, 1, 0, 0, 0, 0 },
      "Delay Switch" },
    { 130, "FX-Delay-Time", "FX-Delay-Time", VKParam::kindInt, 1.0f, 8.0f, { 4, 4, 1, 1, 1, 1 }, "Number of Slap" },
    { 136, "FX-Delay-Feedback", "FX-Delay-Feedback", VKParam::kindFloat, 0.0f, 95.0f, { 50, 50, 50, 50, 50, 50 },
      "Feedback" },
    { 142, "FX-Delay-Pan", "FX-Delay-Pan", VKParam::kindFloat, -100.0f, 100.0f, { -20, 20, 0, 0, 0, 0 }, "PAN" },
    { 148, "FX-Delay-VolumeGain", "FX-Delay-VolumeGain", VKParam::kindFloat, -60.0f, 6.0f, { 0, 0, 0, 0, 0, 0 },
      "Volume Gain" },
    { 154, "FX-Delay-Highcut-Enabled", "FX-Delay-HighcutEnabled", VKParam::kindBool, -1.0f, 1.0f,
      { 1, 1, -1, -1, -1, -1 }, "Highcut Enable/Disable" },
    { 160, "FX-Delay-Lowcut-Enabled", "FX-Delay-LowcutEnabled", VKParam::kindBool, -1.0f, 1.0f,
      { 1, 1, -1, -1, -1, -1 }, "Lowcut Enable/Disable" },
    { 166, "FX-Delay-Highcut-Freq", "FX-Delay-HighcutFreq", VKParam::kindFloat, 1200.0f, 20000.0f,
      { 8000, 9000, 3000, 3000, 3000, 3000 }, "Highcut Frequency" },
    { 172, "FX-Delay-Lowcut-Freq", "FX-Delay-LowcutFreq", VKParam::kindFloat, 20.0f, 800.0f,
      { 100, 100, 150, 150, 150, 150 }, "Lowcut Frequency" },
};

// Creates numParams default-constructed declarations, then overwrites each slot by index from
// singleRows, the EQ runs, the delay runs and the string loops. Because each index is written
// once, the order of these sources does not change the result. The vector is returned by value and
// used only to initialise the static in rows().
std::vector<KORParameterDeclaration> buildRows()
{
    // Sized up front so put can assign by index. Slot i of the result always describes the
    // parameter whose index is i.
    std::vector<KORParameterDeclaration> result ((size_t) KORParameterTable::numParams);
    // Records which slots have been written. It is read only by the two assertions, so it affects
    // nothing when they are compiled out.
    std::vector<bool> filled (result.size(), false);

    // Takes juce::String for both names, so the decoded table strings and the names built by
    // concatenation go through one path.
    auto put = [&] (int index, const juce::String& name, VKParam::Kind kind, float minimum, float maximum,
                    float defaultValue, bool resettable, const juce::String& longName) {
        // In debug builds, catches an index out of range or a slot written twice. For example, a
        // new single row at 60 would collide with "FX-EQ-FilterType3", which the first EQ run
        // writes to 58 + 3 - 1 = 60.
        jassert (index >= 0 && index < KORParameterTable::numParams && ! filled[(size_t) index]);
        // The brace list follows the same field order as the Row struct, ending with resettable
        // and longName.
        result[(size_t) index] = { index, name, kind, minimum, maximum, defaultValue, resettable, longName };
        // Set only after the write, so a second put to the same index trips the assertion above.
        filled[(size_t) index] = true;
    };

    // CharPointer_UTF8 decodes the C strings as UTF-8, so any non-ASCII text in names or notes
    // reaches the juce::String intact.
    for (const auto& r : singleRows)
        put (r.index, juce::CharPointer_UTF8 (r.name), r.kind, r.minimum, r.maximum, r.defaultValue, r.resettable,
             juce::CharPointer_UTF8 (r.longName));

    // Band runs 1 to 8. In the Gain run (first 82), band 1 becomes index 82 "FX-EQ-Gain1" with
    // default 0, and band 8 becomes 89 "FX-EQ-Gain8".
    for (const auto& run : eqRuns)
        for (int band = 1; band <= 8; ++band)
            put (run.first + band - 1, run.stem + juce::String (band), run.kind, run.minimum, run.maximum,
                 band == 1 ? run.band1Default : run.otherDefault, true, run.longName);

    // Taps 1 and 2 take stemTaps12 and taps 3 to 6 take stemTaps36. In the Highcut-Freq run (first
    // 166), tap 2 gives 167 "FX-Delay-Highcut-Freq2" with default 9000, and tap 3 gives 168
    // "FX-Delay-HighcutFreq3" with default 3000.
    for (const auto& run : delayRuns)
        for (int tap = 1; tap <= 6; ++tap)
            put (run.first + tap - 1, (tap <= 2 ? run.stemTaps12 : run.stemTaps36) + juce::String (tap), run.kind,
                 run.minimum, run.maximum, run.defaults[tap - 1], true, run.longName);

    // Per-string rows start with string 9, the lowest.
    for (int k = 0; k < 9; ++k)
    {
        // n counts down as k rises, so k = 0 gives "9" and k = 8 gives "1".
        const juce::String n (9 - k);
        // Tuner rows fill 283 to 291, the gap between single rows 282 and 292. For example, k = 0
        // gives index 283 "Str 9 Tuner" with range -2 to 0 and default 0.
        put (283 + k, "Str " + n + " Tuner", VKParam::kindInt, -2.0f, 0.0f, 0.0f, true, "String " + n + " Tuner");
        // Open-string toggles fill 322 to 330, the gap between single rows 321 and 331. For
        // example, k = 8 gives index 330 "Open String 1" with default 1.
        put (322 + k, "Open String " + n, VKParam::kindBool, -1.0f, -1.0f, 1.0f, true,
             "Open String First - String " + n
                 + "\n*Determines if the string will be examined when Open String First is toggled on.");
    }

    // Final debug check that no slot was skipped. A gap would otherwise leave a
    // default-constructed declaration in the table with no warning.
    jassert (std::all_of (filled.begin(), filled.end(), [] (bool b) { return b; }));
    // The per-string loops close the last two gaps, so the sources together cover 0 to 372 when
    // numParams matches that count.
    return result;
}
} // namespace

// Returns the shared table, indexed by parameter index. Callers get a const reference and never a
// copy.
const std::vector<KORParameterDeclaration>& KORParameterTable::rows()
{
    // buildRows runs only on the first call. C++11 makes this static initialisation thread-safe,
    // and the returned reference stays valid for the rest of the program.
    static const std::vector<KORParameterDeclaration> table = buildRows();
    return table;
}

// Decides visibility without consulting rows(). Only numHostCandidates and hiddenBelowMarker
// matter, so a row's kind or name has no effect on the answer.
bool KORParameterTable::isPublished (int index)
{
    // Negative indices, and any index at or above numHostCandidates, are never published, whether
    // or not they appear in the hidden list.
    if (index < 0 || index >= numHostCandidates)
        return false;
    // Linear scan of the 108-entry list, so its order and any duplicates do not affect the answer.
    // For example, 7 returns false and 8 returns true when numHostCandidates exceeds 8.
    return std::find (std::begin (hiddenBelowMarker), std::end (hiddenBelowMarker), index)
           == std::end (hiddenBelowMarker);
}
