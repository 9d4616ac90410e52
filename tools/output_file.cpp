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

#include "anim/command_line.h"
#include "platform/core/process_start.h"
#include "tools/output_file_os.h"

namespace {

// A temporary file as a signal handler removes it: its name in the folder it was made in.
struct Temporary {
  int folder = -1;  // a held folder's descriptor, -1 for the current folder
  std::string name;
};

// Temporary files a signal must remove. Pointer slots, so the handler only loads atomics
// and removes files (on Windows console signals arrive on a thread of their own).
constexpr int kTempSlots = 16;
std::array<Temporary, kTempSlots> temporaries;
std::array<std::atomic<bool>, kTempSlots> tempSlots{};
std::atomic<bool> lineOpenOnStderr{false};

// Publishes the temporary file in a free slot: its fields first, then the flag.
int ClaimSlot(int folder, const std::string& name) {
  for (int i = 0; i < kTempSlots; ++i) {
    if (tempSlots[i].load()) continue;
    temporaries[i] = Temporary{folder, name};
    tempSlots[i].store(true);
    return i;
  }
  return -1;  // more files than slots: that one is not cleaned up after a signal
}

void ReleaseSlot(int slot) {
  if (slot >= 0) tempSlots[slot].store(false);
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
  for (int i = 0; i < kTempSlots; ++i) {
    if (tempSlots[i].load()) output_os::RemoveFile(temporaries[i].folder, temporaries[i].name.c_str());
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + QuotedValue(path) + ": " + reason;
}

std::string CannotWrite(const std::string& path) { return CannotWrite(path, std::strerror(errno)); }

void SetLineOpenOnStderr(bool open) { lineOpenOnStderr.store(open); }

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  folder_ = output_os::Folder{};
  path_ = path;
  name_ = path;
  return OpenName(error);
}

bool OutputFile::OpenIn(const output_os::Folder& folder, const std::string& file, std::string& error) {
  Discard();
  folder_ = folder;
  path_ = output_os::JoinPath(folder.path, file);
  name_ = output_os::NameInFolder(folder, file);
  return OpenName(error);
}

bool OutputFile::OpenName(std::string& error) {
  struct stat info {};
  const bool exists = output_os::StatIn(folder_, name_, info);  // follows symbolic links
  if (output_os::NameOf(name_).empty() || (exists && S_ISDIR(info.st_mode))) {
    error = CannotWrite(path_, "it is a folder");
    return false;
  }
  output_os::WritePlan plan;
  if (!output_os::PlanWrite(folder_, name_, exists ? &info : nullptr, plan)) {
    error = CannotWrite(path_);
    return false;
  }
  if (plan.inPlace) return OpenInPlace(error);
  // Replacing a file needs only the folder's permission; a shell's '>' asks the file's.
  if (exists && !output_os::MayWrite(folder_, name_)) {
    error = CannotWrite(path_);
    return false;
  }
  if (OpenTemporary(plan, error)) return true;
  // A file of ours we may write, in a folder we may not: written in place, as '>' does.
  return exists && (errno == EACCES || errno == EPERM) && OpenInPlace(error);
}

bool OutputFile::OpenInPlace(std::string& error) {
  stream_ = output_os::OpenInPlace(folder_, name_);
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    return false;
  }
  return true;
}

// False with errno set, and `error` saying why, when the temporary cannot be made.
bool OutputFile::OpenTemporary(const output_os::WritePlan& plan, std::string& error) {
  const output_os::HeldSignals held;  // until the file is in a slot
  // A target name or path near the system's limit: a temporary name no longer than it.
  std::string pattern = TemporaryPattern(plan.target, false);
  if (!output_os::PathLengthAllowed(pattern)) pattern = TemporaryPattern(plan.target, true);
  int fd = output_os::CreateTemporary(folder_, pattern);
  if (fd < 0 && errno == ENAMETOOLONG) {
    pattern = TemporaryPattern(plan.target, true);
    fd = output_os::CreateTemporary(folder_, pattern);
  }
  if (fd < 0) {
    error = CannotWrite(path_);
    return false;
  }
  stream_ = output_os::StreamOnTemporary(fd, plan);
  if (stream_ == nullptr) {
    const int why = errno;
    error = CannotWrite(path_);
    output_os::RemoveFile(folder_.descriptor, pattern.c_str());
    errno = why;
    return false;
  }
  target_ = plan.target;
  tempName_ = std::move(pattern);
  slot_ = ClaimSlot(folder_.descriptor, tempName_);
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
  if (tempName_.empty()) return true;  // written in place
  if (!output_os::MoveOntoTarget(folder_, tempName_, target_, reason)) {
    error = CannotWrite(path_, reason);
    Discard();
    return false;
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  tempName_.clear();
  const output_os::Folder targetFolder =
      folder_.descriptor >= 0 ? folder_ : output_os::Folder{-1, output_os::FolderOf(target_)};
  if (folderSync == FolderSync::Now && !output_os::SyncFolder(targetFolder, reason)) {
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
  if (!written) reason = std::strerror(output_os::WriteFailure(stream_, errno != 0 ? errno : EIO));  // ferror keeps none
  if (written && !tempName_.empty()) written = output_os::SyncFile(stream_, reason);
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
  if (!tempName_.empty()) {
    output_os::RemoveFile(folder_.descriptor, tempName_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    tempName_.clear();
  }
}

bool OutputStream::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    // Started without it: what the null device put in its place must not pass for it.
    if (platform::StandardStreamWasMissing(1)) {
      error = CannotWriteHere(std::strerror(EBADF));
      return false;
    }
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

void OutputStream::NoteWrite() {
  if (failure_ == 0 && stream_ != nullptr && std::ferror(stream_)) {
    failure_ = output_os::WriteFailure(stream_, errno != 0 ? errno : EIO);
  }
}

bool OutputStream::Check(std::string& error) {
  NoteWrite();
  if (failure_ == 0) return true;
  error = CannotWriteHere(std::strerror(failure_));
  return false;
}

std::string OutputStream::CannotWriteHere(const std::string& reason) const {
  return path_ == "-" ? "cannot write standard output: " + reason : CannotWrite(path_, reason);
}

bool OutputStream::Finish(std::string& error) {
  if (!Check(error)) return false;
  if (file_) return file_->Commit(error);
  if (stream_ == nullptr) return true;
  errno = 0;
  if (std::fflush(stream_) != 0) NoteWrite();
  return Check(error);
}
