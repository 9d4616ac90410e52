// Whole-or-nothing output files: a temporary name beside the target, put in its place on
// completion and removed otherwise, also when a signal ends the process; standard output
// for "-". What differs between systems is in output_file_posix.cpp and output_file_win.cpp.
#include "tools/output_file.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/output_file_os.h"

namespace {

// Temporary files a signal must remove. Pointer slots, so the handler only loads atomics
// and removes files (on Windows console signals arrive on a thread of their own).
constexpr int kTempSlots = 16;
std::array<std::atomic<const char*>, kTempSlots> tempSlots{};
std::atomic<bool> lineOpenOnStderr{false};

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

// mkstemp's pattern for the temporary file that becomes `target`: beside it, hidden, and
// named after it so that one left by a power cut says what it was for. `shortened`: no
// longer than the target's own name (for names near the file system's limit), the name
// cut on a character boundary so that the result is still valid UTF-8.
std::string TemporaryPattern(const std::string& target, bool shortened) {
  constexpr std::string_view kSuffix = ".tmp-XXXXXX";  // mkstemp replaces the Xs
  std::string name = output_os::NameOf(target);
  if (shortened) {
    std::size_t keep = name.size() > kSuffix.size() + 1 ? name.size() - kSuffix.size() - 1 : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // inside a character
    name.resize(keep);
  }
  return output_os::FolderOf(target) + "/." + name + std::string(kSuffix);
}

}  // namespace

void RemoveTemporariesAndDie(int signal) {
  if (lineOpenOnStderr.load()) output_os::WriteToStderr("\n");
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

void SetLineOpenOnStderr(bool open) { lineOpenOnStderr.store(open); }

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;  // follows symbolic links
  if (output_os::NameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
    error = CannotWrite(path, "it is a folder");
    return false;
  }
  const output_os::WritePlan plan = output_os::PlanWrite(path, exists ? &info : nullptr);
  if (plan.inPlace) return OpenInPlace(error);
  // Replacing a file needs only the folder's permission; a shell's '>' asks the file's.
  if (exists && !output_os::MayWrite(path)) {
    error = CannotWrite(path_);
    return false;
  }
  return OpenTemporary(plan, error);
}

bool OutputFile::OpenInPlace(std::string& error) {
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    return false;
  }
  return true;
}

bool OutputFile::OpenTemporary(const output_os::WritePlan& plan, std::string& error) {
  // A target name or path near the system's limit: a temporary name no longer than it.
  std::string pattern = TemporaryPattern(plan.target, false);
  if (!output_os::PathLengthAllowed(pattern)) pattern = TemporaryPattern(plan.target, true);
  int fd = mkstemp(pattern.data());
  if (fd < 0 && errno == ENAMETOOLONG) {
    pattern = TemporaryPattern(plan.target, true);
    fd = mkstemp(pattern.data());
  }
  if (fd < 0) {
    error = CannotWrite(path_);
    return false;
  }
  stream_ = output_os::StreamOnTemporary(fd, plan);
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    output_os::RemoveFile(pattern.c_str());
    return false;
  }
  target_ = plan.target;
  tempPath_ = std::move(pattern);
  slot_ = ClaimSlot(tempPath_.c_str());
  return true;
}

bool OutputFile::Commit(std::string& error, FolderSync folderSync) {
  if (stream_ == nullptr) return true;
  std::string reason;
  if (!FlushAndClose(reason)) {
    error = CannotWrite(path_, reason);
    Discard();
    return false;
  }
  if (tempPath_.empty()) return true;  // written in place
  if (!output_os::MoveOntoTarget(tempPath_, target_, reason)) {
    error = CannotWrite(path_, reason);
    Discard();
    return false;
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  tempPath_.clear();
  if (folderSync == FolderSync::Now && !output_os::SyncFolder(output_os::FolderOf(target_), reason)) {
    error = CannotWrite(path_, reason);
    return false;
  }
  return true;
}

// A temporary file is on the disk before it may replace anything: renamed unflushed, a
// power cut could leave the target empty.
bool OutputFile::FlushAndClose(std::string& reason) {
  errno = 0;
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (!written) reason = std::strerror(errno != 0 ? errno : EIO);  // ferror keeps no reason of its own
  if (written && !tempPath_.empty()) written = output_os::SyncFile(stream_, reason);
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (written && !closed) reason = std::strerror(errno);
  return written && closed;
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

bool OutputStream::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    output_os::UseBinaryStdout();  // the same bytes as a file gets
    stream_ = stdout;
  } else {
    file_ = std::make_unique<OutputFile>();
    if (!file_->Open(path, error)) return false;
    stream_ = file_->Stream();
  }
  output_os::WidenPipe(stream_);
  return true;
}

bool OutputStream::Check(std::string& error) const {
  if (stream_ == nullptr || !std::ferror(stream_)) return true;
  error = CannotWriteHere(std::strerror(errno != 0 ? errno : EIO));
  return false;
}

std::string OutputStream::CannotWriteHere(const std::string& reason) const {
  return path_ == "-" ? "cannot write standard output: " + reason : CannotWrite(path_, reason);
}

bool OutputStream::Finish(std::string& error) {
  if (file_) return file_->Commit(error);
  if (stream_ == nullptr) return true;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) return Check(error);
  return true;
}
