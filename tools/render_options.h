// lumora-render's command line: what may be asked for, parsed and checked without side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RenderOptions {
  std::optional<std::uint32_t> seed;  // empty: the millisecond clock, as the program does
  std::int32_t frames = 120;
  std::vector<std::int32_t> toggles;  // frames at whose end Space is noticed, increasing
  std::string pngPath;                // every path empty when not asked for
  std::string framesDir;
  std::string tracePath;  // "-" is standard output
  std::string countsPath;  // "-" is standard output
  bool help = false;
  bool version = false;
};

// Largest frame number: frames are counted in a signed 32-bit integer.
inline constexpr std::int32_t kMaxFrames = 2147483647;

struct ParsedOptions {
  RenderOptions options;
  std::string error;  // one line without the program name; empty when the command line is good
};

// Reads argv[1..argc-1]. Accepts "--opt value" and "--opt=value"; --help and --version
// stop the parse where they stand.
ParsedOptions ParseRenderOptions(int argc, const char* const* argv);

// The text --help prints.
std::string RenderUsage();
