// Frames as a YUV4MPEG2 stream: what video encoders read from a pipe. Colours are
// converted into limited range (Y 16-235, Cb and Cr 16-240) with the matrix a player
// assumes for video of the frame's height, and chroma is the mean of each 2 x 2 block
// (4:2:0, sited between the pixels: C420jpeg).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/scene.h"

struct YCbCr {
  std::uint8_t y, cb, cr;
  bool operator==(const YCbCr&) const = default;
};

// The matrix from RGB to YCbCr: BT.601 (standard definition) or BT.709 (high definition).
enum class ColourMatrix { Bt601, Bt709 };

// The matrix players decode untagged video of `height` lines with: BT.709 from 720 lines
// up, BT.601 below. The stream's header has no field for it, so it must be what they
// assume.
ColourMatrix MatrixForHeight(int height);

// One pixel's colour, rounded to the nearest level.
YCbCr RgbToYCbCr(ColourMatrix matrix, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The stream's header line for frames of width x height, one every `framePeriod`
// (62.5 frames a second for the frame timer's 16 ms).
std::string Y4mHeader(int width, int height, std::chrono::nanoseconds framePeriod = kFramePeriod);

// Converts tightly packed RGB rows (even width and height) into the Y plane followed by
// the quarter-size Cb and Cr planes.
void RgbToYuv420(ColourMatrix matrix, const std::vector<std::uint8_t>& rgb, int width, int height,
                 std::vector<std::uint8_t>& planes);

// Writes one frame: its "FRAME" line and its planes.
void WriteY4mFrame(std::FILE* stream, const std::vector<std::uint8_t>& planes);
