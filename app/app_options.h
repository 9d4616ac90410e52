// lumora's command line: the settings, --help and --version, parsed and checked without
// side effects. The screensaver's options are refused with a pointer to lumora-saver.
#pragma once

#include <optional>
#include <string>

#include "anim/settings.h"

struct AppOptions {
  AnimationSettings settings;
  std::optional<int> threads;  // --threads; empty: every processor it may run on
  bool help = false;
  bool version = false;
};

struct ParsedAppOptions {
  AppOptions options;
  std::string error;  // one line without the program name; empty when the command line is good
};

// Reads argv[1..argc-1] by GNU's rules (anim/command_line.h): the settings ("--comets
// 12", "--comets=12", "--com 12"), --threads, -h, --help, --version.
ParsedAppOptions ParseAppOptions(int argc, const char* const* argv);

// Which system a usage text tells of: their environments and their other programs differ.
enum class UsageSystem { Posix, Windows };

// The text --help prints on `system`.
std::string AppUsage(UsageSystem system);
