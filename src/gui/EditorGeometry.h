#pragma once

// Where the guitar of the editor's header lies, in window pixels. The editor's hit areas and the
// art generator's guitar picture both read these tables, so what is drawn is what is clicked.
namespace EditorGeometry
{
inline constexpr int windowWidth = 1250;
inline constexpr int windowHeight = 610;
// The header with the guitar; the pages lie below it (the amp page covers the whole window).
inline constexpr int headerHeight = 320;

inline constexpr int numFretColumns = 25;
inline constexpr int numStringRows = 9;

// The fretboard display's bounds: x, y, width, height.
inline constexpr int fretBoardBound[4] = { 225, 133, 957, 147 };

// Left and right x of the 25 fret columns; column 0 is the open string just left of the nut.
inline constexpr int fretXL[numFretColumns] = { 205, 243, 297, 347, 393, 437, 479, 518, 556, 590, 623, 655, 684,
                                                712, 738, 763, 786, 808, 829, 849, 868, 885, 902, 917, 932 };
inline constexpr int fretXR[numFretColumns] = { 235, 293, 343, 389, 433, 475, 514, 552, 586, 619, 651, 680, 708,
                                                734, 759, 782, 804, 825, 845, 864, 881, 898, 913, 928, 942 };

// The ten boundary lines around the nine string rows (row 0 at the top of the neck), one y per
// fret column: the neck narrows and tilts towards the nut.
inline constexpr int fretY[(numStringRows + 1) * numFretColumns] = {
    175, 174, 173, 172, 170, 169, 168, 167, 166, 165, 164, 164, 163, 161, 160, 160, 159, 159, 158, 158, 157, 157, 157, 156, 156,
    184, 184, 183, 182, 180, 179, 179, 178, 177, 177, 176, 175, 175, 173, 173, 173, 172, 172, 171, 171, 170, 170, 170, 169, 169,
    194, 194, 193, 192, 191, 190, 190, 189, 189, 188, 188, 187, 187, 185, 185, 185, 185, 185, 184, 184, 183, 183, 183, 183, 183,
    203, 203, 202, 202, 201, 201, 200, 200, 200, 199, 199, 199, 199, 197, 197, 197, 197, 197, 197, 197, 196, 196, 196, 196, 196,
    212, 212, 212, 212, 211, 211, 211, 211, 211, 211, 211, 211, 211, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209,
    221, 221, 221, 222, 221, 221, 221, 221, 222, 222, 222, 222, 222, 221, 221, 222, 222, 222, 222, 222, 222, 222, 222, 223, 223,
    230, 230, 231, 232, 231, 231, 232, 232, 233, 233, 234, 234, 234, 233, 234, 234, 234, 234, 235, 235, 235, 235, 235, 236, 236,
    239, 240, 241, 241, 241, 242, 243, 243, 244, 244, 245, 245, 246, 245, 246, 246, 247, 247, 248, 248, 248, 248, 249, 249, 249,
    248, 249, 250, 251, 251, 252, 253, 254, 255, 256, 256, 257, 258, 258, 258, 258, 259, 260, 260, 261, 261, 261, 262, 262, 263,
    257, 258, 259, 260, 261, 262, 263, 264, 266, 267, 267, 268, 269, 270, 270, 270, 271, 272, 272, 273, 274, 274, 275, 275, 276,
};

inline constexpr int boundaryY (int line, int column) { return fretY[line * numFretColumns + column]; }

// The nine vibrating string pictures of the fretboard display, string s (0 the lowest) lying in
// row 8 - s: every strip starts at stringStripX and is stringStripWidth wide; its top y and the
// height of one of its three frames are per string. Each holds its string from just right of the
// nut to just short of the bridge, so the guitar picture draws the strings only beyond its ends.
inline constexpr int stringStripX = 242;
inline constexpr int stringStripWidth = 939;
inline constexpr int stringStripY[numStringRows] = { 246, 237, 229, 219, 208, 196, 181, 166, 152 };
inline constexpr int stringStripHeight[numStringRows] = { 37, 30, 24, 19, 17, 18, 24, 29, 34 };

// Top-left corner of the forced-string marker at the bridge for positions 0..8 (8 - string).
inline constexpr int stringMarkerX[numStringRows] = { 1195, 1195, 1195, 1195, 1200, 1200, 1205, 1205, 1205 };
inline constexpr int stringMarkerY[numStringRows] = { 151, 166, 181, 196, 211, 226, 241, 255, 271 };

// The nine tuning pegs (33 x 33), element i for the string of parameter 283 + i.
inline constexpr int tunerX[numStringRows] = { 150, 119, 88, 57, 34, 64, 94, 124, 154 };
inline constexpr int tunerY[numStringRows] = { 265, 255, 249, 245, 156, 154, 149, 142, 134 };
inline constexpr int tunerSize = 33;

// The headstock picture's top-left corner.
inline constexpr int headstockX = 11;
inline constexpr int headstockY = 153;

// The two pick-attack knobs (39 x 40) on the guitar body.
inline constexpr int pickRatioKnob[2] = { 1097, 92 };
inline constexpr int pickHumanizeKnob[2] = { 1153, 56 };
// The width of the value right of each knob ("3.0:1", "±2.0").
inline constexpr int pickValueWidth = 40;
} // namespace EditorGeometry
