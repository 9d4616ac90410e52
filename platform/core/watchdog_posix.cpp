// The watchdog on POSIX systems: the signal handler only writes the signal's number into
// a pipe, which a thread of the watchdog reads; the deadline is a thread that waits on a
// condition until the start is done or the time is up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/watchdog.h"

namespace platform {
namespace {

int quitPipe[2] = {-1, -1};

void OnQuitSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  const ssize_t ignored = write(quitPipe[1], &number, 1);
  (void)ignored;
  errno = saved;
}

// Blocks until a signal's byte is in the pipe, or `timeoutMs` passes (-1: no limit).
bool AwaitSignal(int timeoutMs) {
  pollfd wait{quitPipe[0], POLLIN, 0};
  for (;;) {
    const int ready = poll(&wait, 1, timeoutMs);
    if (ready > 0) {
      char number = 0;
      const ssize_t ignored = read(quitPipe[0], &number, 1);
      (void)ignored;
      return true;
    }
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

// The request goes from a thread of its own: should asking block on the display too, the
// grace still runs out.
void WatchForQuitSignals(std::function<void()> askToQuit, int status) {
  AwaitSignal(-1);
  std::thread(std::move(askToQuit)).detach();
  AwaitSignal(static_cast<int>(kQuitGrace.count()));  // the loop's time to end in order
  _exit(status);
}

}  // namespace

void EndOnQuitSignals(std::function<void()> askToQuit, int status) {
  if (quitPipe[0] >= 0 || pipe2(quitPipe, O_CLOEXEC) != 0) return;
  fcntl(quitPipe[1], F_SETFL, O_NONBLOCK);  // a handler never blocks on a full pipe
  std::thread(WatchForQuitSignals, std::move(askToQuit), status).detach();
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT}) {
    // Set aside by whoever started the process (a shell's background job, nohup): kept.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

struct Deadline::Watch {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread thread;
};

Deadline::Deadline(std::chrono::milliseconds limit, std::string line) : watch_(new Watch) {
  watch_->thread = std::thread([watch = watch_, limit, line = std::move(line)] {
    std::unique_lock<std::mutex> lock(watch->mutex);
    if (watch->done.wait_for(lock, limit, [watch] { return watch->finished; })) return;
    const std::string text = line + "\n";
    const ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
    _exit(1);
  });
}

Deadline::~Deadline() {
  {
    std::lock_guard<std::mutex> lock(watch_->mutex);
    watch_->finished = true;
  }
  watch_->done.notify_one();
  watch_->thread.join();
  delete watch_;
}

}  // namespace platform
