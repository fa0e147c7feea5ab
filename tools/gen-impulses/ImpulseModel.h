#pragma once

#include <string>
#include <vector>

// The model behind the cabinet, microphone and room impulse responses the amp chain embeds.
// Everything is computed in double precision from fixed tables and a seeded generator, so every
// build writes the same bytes.
namespace impulses
{
constexpr double sampleRate = 44100.0;
constexpr int numCabinets = 7;
constexpr int numMicrophones = 8;

struct Response
{
    std::vector<std::vector<double>> channels; // one entry per channel, same length each
    std::string name;
};

// Cabinet 0..6 recorded with microphone 0..7 (the amp page's order), mono.
Response renderCabinet (int cabinet, int microphone);

// The stereo room the room channel adds, 0.5 s.
Response renderRoom();

// 24-bit PCM WAV of `response` at 44.1 kHz, padded with metadata chunks to exactly
// `fileSize` bytes (the sizes the resource table lists). Empty when it cannot fit.
std::vector<unsigned char> encodeWav (const Response& response, size_t fileSize);

// Frames and file size of each response, and its resource number.
int cabinetFrames (int cabinet, int microphone);
size_t cabinetFileSize (int cabinet, int microphone);
int cabinetResourceNumber (int cabinet, int microphone);

// The reverb's four halls (0 Room, 1 Small Hall, 2 Hall, 3 Large Hall), stereo.
constexpr int numReverbs = 4;
Response renderReverb (int type);
int reverbFrames (int type);
size_t reverbFileSize (int type);
int reverbResourceNumber (int type);

constexpr int roomFrames = 22050;
constexpr size_t roomFileSize = 137428;
constexpr int roomResourceNumber = 65;
} // namespace impulses
