// Whole-or-nothing output files on Windows: temporary name beside the target, replaced
// onto it with MoveFileEx when complete (rename cannot replace a file there), clean-up
// on Ctrl+C, Ctrl+Break and SIGTERM. Devices such as NUL or CON are written in place.
// Not supported: keeping a replaced file's attributes; a symbolic link is replaced itself.
#include "tools/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Temporary files a signal must remove. The C runtime runs console signal handlers on a
// thread of their own, so the slots are atomics.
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
    if (const char* path = slot.load()) DeleteFileA(path);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Both separators count: Windows takes either.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names of devices rather than files: the reserved DOS names (NUL, CON, COM1 ...), which
// stat does not see, with or without an extension, and everything under \\.\ (pipes).
bool NamesADevice(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  std::string name = NameOf(path).substr(0, NameOf(path).find('.'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"NUL", "CON", "AUX", "PRN", "CONIN$", "CONOUT$"})
    if (name == device) return true;
  const bool numbered = name.size() == 4 && name[3] >= '1' && name[3] <= '9';
  return numbered && (name.starts_with("COM") || name.starts_with("LPT"));
}

// The system's own words for its last error, without the trailing line break.
std::string LastErrorText() {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 ? std::string(text, length) : std::string("unknown error");
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return reason;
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
  const bool exists = stat(path.c_str(), &info) == 0;
  if (NameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
    error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  // A device (NUL, CON, a pipe) cannot be replaced: it is written in place, as a stream.
  if (NamesADevice(path) || (exists && !S_ISREG(info.st_mode))) return OpenInPlace(error);
  return OpenTemporary(path, 0, error);
}

bool OutputFile::OpenInPlace(std::string& error) {
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    return false;
  }
  return true;
}

bool OutputFile::OpenTemporary(const std::string& target, mode_t /*mode*/, std::string& error) {
  std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".tmp-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = CannotWrite(path_);
    return false;
  }
  _setmode(fd, _O_BINARY);  // PNG bytes and CSV lines go out exactly as written
  stream_ = _fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = CannotWrite(path_);
    _close(fd);
    DeleteFileA(pattern.c_str());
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
  if (!MoveFileExA(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = CannotWrite(path_, LastErrorText());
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
    DeleteFileA(tempPath_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    tempPath_.clear();
  }
}

void RemoveTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) ::signal(signal, RemoveTemporariesAndDie);
}
