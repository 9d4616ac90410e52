// Whole-or-nothing output files: a temporary name beside the target, put in its place on
// completion and removed otherwise, also when a signal ends the process. What differs
// between systems is in output_file_posix.cpp and output_file_win.cpp.
#include "tools/output_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/output_file_os.h"

namespace {

// Temporary files a signal must remove. Pointer slots, so the handler only loads atomics
// and removes files (on Windows console signals arrive on a thread of their own).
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

}  // namespace

void RemoveTemporariesAndDie(int signal) {
  for (auto& slot : tempSlots) {
    if (const char* path = slot.load()) output_os::RemoveFile(path);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

std::string CannotWrite(const std::string& path) { return CannotWrite(path, std::strerror(errno)); }

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::OpenInPlace(std::string& error) {
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    return false;
  }
  return true;
}

bool OutputFile::OpenTemporary(const std::string& target, mode_t mode, std::string& error) {
  std::string pattern = output_os::FolderOf(target) + "/." + output_os::NameOf(target) + ".tmp-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = CannotWrite(path_);
    return false;
  }
  stream_ = output_os::StreamOnTemporary(fd, mode);
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    output_os::RemoveFile(pattern.c_str());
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
  std::string reason;
  if (!output_os::MoveOntoTarget(tempPath_, target_, reason)) {
    error = CannotWrite(path_, reason);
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
    output_os::RemoveFile(tempPath_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    tempPath_.clear();
  }
}
