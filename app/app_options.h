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

// Reads argv[1..argc-1]: "--comets 12" or "--comets=12", "--threads 2", -h, --help,
// --version.
ParsedAppOptions ParseAppOptions(int argc, const char* const* argv);

// The text --help prints, and the usage shown after a bad command line.
std::string AppUsage();
