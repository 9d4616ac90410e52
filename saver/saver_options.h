// lumora-saver's command line, in the screensaver framework's conventions: parsed and
// checked without side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "anim/settings.h"

enum class SaverTarget {
  OwnWindow,   // --window: a resizable window of its own (the default)
  FullScreen,  // --fullscreen: its own window covering the screen
  Root,        // --root: XSCREENSAVER_WINDOW, or the root window when that is unset
  WindowId,    // --window-id ID: that window; wins over --root given with it
};

struct SaverOptions {
  SaverTarget target = SaverTarget::OwnWindow;
  std::uint64_t windowId = 0;  // with WindowId
  AnimationSettings settings;  // the comets, their speed and trails, the frame rate on screen
  std::optional<int> threads;  // --threads; empty: every processor it may run on
  bool help = false;
  bool version = false;
};

struct ParsedSaverOptions {
  SaverOptions options;
  std::string error;  // one line without the program name; empty when the command line is good
};

// Reads argv[1..argc-1] by GNU's rules (anim/command_line.h), where every option also
// has a single-dash form (-root, --root); --window-id, --threads and the settings take
// their value as the next argument or after '='. One window option at most, each once;
// --root may come with --window-id, which wins. --speed-percent P gives the speed in
// hundredths, as whole numbers the settings dialog reads alike in every locale:
// --speed-percent 150 is --speed 1.5 (one of the two, once).
ParsedSaverOptions ParseSaverOptions(int argc, const char* const* argv);

// A window id as X prints them: hex with 0x, or decimal; nonzero, at most 32 bits.
std::optional<std::uint64_t> ParseWindowId(const std::string& text);

// The text --help prints.
std::string SaverUsage();
