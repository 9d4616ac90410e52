// lumora-render's command line: what may be asked for, parsed and checked. Reading a
// --toggle @FILE is the only thing it touches outside argv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "anim/settings.h"
#include "gfx/backends/cpu.h"
#include "gfx/raster/kernel.h"

struct RenderOptions {
  std::optional<std::uint32_t> seed;  // empty: the millisecond clock, as the program does
  std::int32_t frames = 120;
  std::vector<std::int32_t> toggles;  // frames at whose end Space is noticed, increasing
  std::string pngPath;                // every path empty when not asked for; "-" is standard output
  std::string videoPath;
  std::string framesDir;
  std::string tracePath;
  std::string countsPath;
  std::int32_t width = kSceneWidth;  // --size: the pictures' pixels; the scene is fitted into them
  std::int32_t height = kSceneHeight;
  gfx::raster::Kernel kernel = gfx::raster::BestKernel();  // the rasteriser's kernel for pictures
  std::optional<int> threads;  // --threads: drawing threads; empty: every processor it may run on
  AnimationSettings settings;  // comets, speed, trail; fps draws the rate frames are made for (62.5)
  bool help = false;
  bool version = false;
};

// Largest frame number. The frame loop counts in 64 bits, so the last frame needs no
// number past this one.
inline constexpr std::int32_t kMaxFrames = 2147483647;

// Largest side of a --size picture, in pixels.
inline constexpr std::int32_t kMaxPictureSide = 16384;

struct ParsedOptions {
  RenderOptions options;
  std::string error;                  // one line without the program name; empty when the command line is good
  std::vector<std::string> warnings;  // one line each, for a command line that runs but may not mean what it says
};

// Reads argv[1..argc-1] by GNU's rules (anim/command_line.h): "--opt value",
// "--opt=value", unique beginnings of names; -h, --help and --version stop the parse
// where they stand.
ParsedOptions ParseRenderOptions(int argc, const char* const* argv);

// The text --help prints.
std::string RenderUsage();
