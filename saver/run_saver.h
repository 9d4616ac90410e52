// The screensaver's run, the same on every system: the platform started, the display
// opened on the window asked for, the animation started, then the one frame loop with
// the saver's host until the user, the window's owner or a failure ends it.
#pragma once

#include <optional>
#include <string>

#include "anim/settings.h"
#include "platform/display/saver_window.h"

// Says why the saver cannot go on and ends the process; never returns.
using SaverFailure = void (*)(const char* what, const std::string& why);

struct SaverRun {
  platform::SaverWindowRequest window;
  AnimationSettings settings;  // the comets, their speed and trails, the frame rate on screen
  std::optional<int> threads;  // drawing threads; empty: every processor it may run on
  const char* program = "";  // the name standard error's lines start with
  SaverFailure fail = nullptr;
};

[[noreturn]] void RunSaver(const SaverRun& run);
