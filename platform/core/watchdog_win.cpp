// The watchdog on Windows: SDL answers Ctrl+C and SIGTERM there itself, and no window
// system call waits on a server that never answers.
#include "platform/core/watchdog.h"

namespace platform {

void EndOnQuitSignals(std::function<void()> /*askToQuit*/, int /*status*/) {}

struct Deadline::Watch {};

Deadline::Deadline(std::chrono::milliseconds /*limit*/, std::string /*line*/) : watch_(nullptr) {}

Deadline::~Deadline() = default;

}  // namespace platform
