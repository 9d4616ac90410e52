// Whole-or-nothing output files: temporary name, rename on completion, clean-up on signals.
#include "tools/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Temporary files a signal must remove. Pointer slots, so the handler only loads atomics
// and calls unlink, both safe inside a signal handler.
constexpr int kTempSlots = 16;
std::array<std::atomic<const char*>, kTempSlots> tempSlots{};

int ClaimSlot(const char* path) {
  for (int i = 0; i < kTempSlots; ++i) {
    const char* expected = nullptr;
    if (tempSlots[i].compare_exchange_strong(expected, path)) return i;
  }
  return -1;  // more files than slots: that one is not cleaned up after a signal
}

void ReleaseSlot(int slot) {
  if (slot >= 0) tempSlots[slot].store(nullptr);
}

void RemoveTemporariesAndDie(int signal) {
  for (auto& slot : tempSlots) {
    if (const char* path = slot.load()) unlink(path);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// The mode a file created now gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool NamesAnOpenStream(const std::string& path) { return path.starts_with("/dev/") || path.starts_with("/proc/"); }

// The path with every symbolic link resolved; the path itself when that fails.
std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

std::string CannotWrite(const std::string& path) { return CannotWrite(path, std::strerror(errno)); }

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;  // follows symbolic links
  if (NameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
    error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  // A device or a pipe (/dev/null, a FIFO) cannot be replaced by renaming, and must not
  // be: it is written in place, as a stream. So is a name for an open stream such as
  // /dev/stdout, even when it leads to a regular file: replacing that file would leave
  // the stream writing into a file no longer there.
  if (exists && (!S_ISREG(info.st_mode) || NamesAnOpenStream(path))) return OpenInPlace(error);
  // An existing file keeps its permissions, and a symbolic link stays a link: the file
  // it points to is the one replaced.
  const std::string target = exists ? RealPath(path) : path;
  return OpenTemporary(target, exists ? (info.st_mode & 07777) : NewFileMode(), error);
}

bool OutputFile::OpenInPlace(std::string& error) {
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    return false;
  }
  return true;
}

bool OutputFile::OpenTemporary(const std::string& target, mode_t mode, std::string& error) {
  std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".tmp-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = CannotWrite(path_);
    return false;
  }
  fchmod(fd, mode);  // mkstemp makes 0600; the result should look like any new file
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    close(fd);
    unlink(pattern.c_str());
    return false;
  }
  target_ = target;
  tempPath_ = std::move(pattern);
  slot_ = ClaimSlot(tempPath_.c_str());
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (stream_ == nullptr) return true;
  errno = 0;
  const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int writeErrno = errno != 0 ? errno : EIO;  // ferror keeps no reason of its own
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    if (!written) errno = writeErrno;
    error = CannotWrite(path_);
    Discard();
    return false;
  }
  if (tempPath_.empty()) return true;  // written in place
  if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    error = CannotWrite(path_);
    Discard();
    return false;
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  tempPath_.clear();
  return true;
}

void OutputFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    tempPath_.clear();
  }
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}
