// Frames as a YUV4MPEG2 stream: what video encoders read from a pipe. Colours are
// converted, where they changed, into limited range (Y 16-235, Cb and Cr 16-240) with the matrix a player
// assumes for video of the frame's height, and chroma is the mean of each 2 x 2 block
// (4:2:0, sited between the pixels: C420jpeg).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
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

// A rectangle of a frame's pixels: its top-left pixel and its size.
struct PixelArea {
  int x, y, width, height;
};

// A video's frames as their planes: the Y plane followed by the quarter-size Cb and Cr
// planes, for frames of even width and height. Kept from frame to frame, so that a frame
// converts only what changed since the one before, straight from its XRGB8888 pixels.
struct ConversionTables;

class Yuv420Frames {
 public:
  // `vectors`: runs of pixels converted with the processor's vectors where it has them
  // (AVX2), else by table; both give the same bytes, which tests compare.
  Yuv420Frames(ColourMatrix matrix, int width, int height, bool vectors = true);
  ~Yuv420Frames();
  Yuv420Frames(Yuv420Frames&&) noexcept;

  // The frame at `pixels` (0x00RRGGBB, rows `pitch` pixels apart), which differs from the
  // one converted last only inside `changed`; the first frame is converted whole.
  void Convert(const std::uint32_t* pixels, int pitch, const std::vector<PixelArea>& changed);
  void ConvertWhole(const std::uint32_t* pixels, int pitch);

  const std::vector<std::uint8_t>& Planes() const { return planes_; }

 private:
  void ConvertArea(const std::uint32_t* pixels, int pitch, const PixelArea& area);

  std::unique_ptr<const ConversionTables> tables_;
  int width_, height_;
  std::vector<std::uint8_t> planes_;
  bool converted_ = false;  // a frame converted: the planes hold it
};

// Writes one frame: its "FRAME" line and its planes.
void WriteY4mFrame(std::FILE* stream, const std::vector<std::uint8_t>& planes);
