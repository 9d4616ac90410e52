// Ending the process when the loop thread cannot: SIGTERM and SIGINT answered within a
// second whatever the display server is doing (stopped, never answering), and a start
// that waits too long on it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// How long the loop thread has to end in order after SIGTERM or SIGINT before the
// process ends without it: an orderly end takes a tenth of a second, and the whole
// answer stays within a second.
inline constexpr std::chrono::milliseconds kQuitGrace{700};

// Takes over SIGTERM and SIGINT (the display library must not install its own): the
// first asks the loop to end through `askToQuit`, called on a thread of the watchdog's
// own; when the process is still there kQuitGrace later, or at another such signal, it
// ends at once with `status`. A signal ignored when the process started stays ignored.
// Nothing on Windows, whose display library answers them itself.
void EndOnQuitSignals(std::function<void()> askToQuit, int status);

// While it lives: when `limit` passes first, `line` goes to standard error and the
// process ends with status 1. For a start that blocks on a server that never answers.
class Deadline {
 public:
  Deadline(std::chrono::milliseconds limit, std::string line);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  struct Watch;
  Watch* watch_;
};

}  // namespace platform
