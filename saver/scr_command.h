// lumora.scr's command line, as Windows starts a screensaver: /s to run full screen, /p
// with the window to preview in, /c (or nothing) for the settings. Letters in either
// case, with '/' or '-', a window handle after ':' or as the next argument; --help and
// --version as the other programs take them. Parsed without side effects.
#pragma once

#include <cstdint>
#include <string>

enum class ScrMode {
  Settings,    // /c, or no argument: the settings dialog
  FullScreen,  // /s: the screensaver itself, over every monitor
  Preview,     // /p HWND: inside the settings' little preview window
  Help,        // --help: the usage text
  Version,     // --version
};

struct ScrCommand {
  ScrMode mode = ScrMode::Settings;
  // Preview: the window to draw inside (never 0). Settings: the window that owns the
  // dialog, 0 for none.
  std::uint64_t window = 0;
};

struct ParsedScrCommand {
  ScrCommand command;
  std::string error;  // one line without the program's name; empty when the command line is good
};

// Reads argv[1..argc-1].
ParsedScrCommand ParseScrCommand(int argc, const char* const* argv);

// The text --help prints.
std::string ScrUsage();
