// Whole-or-nothing output files on Windows: the temporary file replaces the target with
// MoveFileEx (rename cannot replace a file there); clean-up on Ctrl+C, Ctrl+Break and
// SIGTERM. Devices such as NUL or CON are written in place.
// Not supported: keeping a replaced file's attributes; a symbolic link is replaced itself.
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/output_file.h"
#include "tools/output_file_os.h"

namespace {

// Both separators count: Windows takes either.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// Names of devices rather than files: the reserved DOS names (NUL, CON, COM1 ...), which
// stat does not see, with or without an extension, and everything under \\.\ (pipes).
bool NamesADevice(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  std::string name = output_os::NameOf(path).substr(0, output_os::NameOf(path).find('.'));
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

namespace output_os {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::FILE* StreamOnTemporary(int fd, mode_t /*mode*/) {
  _setmode(fd, _O_BINARY);  // PNG bytes and CSV lines go out exactly as written
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

void RemoveFile(const char* path) { DeleteFileA(path); }

bool MoveOntoTarget(const std::string& temp, const std::string& target, std::string& reason) {
  if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  reason = LastErrorText();
  return false;
}

}  // namespace output_os

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (output_os::NameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
    error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  // A device (NUL, CON, a pipe) cannot be replaced: it is written in place, as a stream.
  if (NamesADevice(path) || (exists && !S_ISREG(info.st_mode))) return OpenInPlace(error);
  return OpenTemporary(path, 0, error);
}

void RemoveTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) ::signal(signal, RemoveTemporariesAndDie);
}
