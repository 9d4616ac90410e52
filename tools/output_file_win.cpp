// Output files on Windows: the temporary file replaces the target with MoveFileEx (rename
// cannot replace a file there); clean-up on Ctrl+C, Ctrl+Break and SIGTERM. Devices such
// as NUL or CON are written in place; a read-only file is refused.
// A folder is held by a lock file in it that no one else may open, which also keeps the
// folder from being moved or removed meanwhile.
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
#include <string>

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

// The lock file of the folder held for the run (one at most: --frames-dir).
HANDLE heldLock = INVALID_HANDLE_VALUE;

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

// The same code page as the narrow file functions (fopen, CreateFileA) use: a name
// reaches the same file whichever way it is opened.
std::filesystem::path NativePath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
  return std::filesystem::path(std::move(wide));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') || folder.ends_with('\\') ? folder + name : folder + "/" + name;
}

std::string NameInFolder(const Folder& folder, const std::string& file) { return JoinPath(folder.path, file); }

// Held while the run lasts, by a hidden file no other process may open, removed by the
// system when the process ends however it ends.
bool HoldFolder(const std::string& path, Folder& folder, std::string& error) {
  const std::string lock = JoinPath(path, ".lumora-render.lock");
  const HANDLE handle = CreateFileA(lock.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Open elsewhere, or being removed as the holder closes it.
    error = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED
                ? "'" + path + "' is being written by another lumora-render"
                : "cannot write folder '" + path + "': " + LastErrorText();
    return false;
  }
  heldLock = handle;
  folder = Folder{-1, path};
  return true;
}

void ReleaseFolder(Folder& /*folder*/) {
  if (heldLock != INVALID_HANDLE_VALUE) CloseHandle(heldLock);
  heldLock = INVALID_HANDLE_VALUE;
}

bool StatIn(const Folder& /*folder*/, const std::string& name, struct stat& info) {
  return stat(name.c_str(), &info) == 0;
}

bool PlanWrite(const Folder& /*folder*/, const std::string& name, const struct stat* existing, WritePlan& plan) {
  // A device (NUL, CON, a pipe) cannot be replaced: it is written in place, as a stream.
  plan.inPlace = NamesADevice(name) || (existing != nullptr && !S_ISREG(existing->st_mode));
  plan.target = name;
  plan.replaces = existing != nullptr;
  return true;
}

bool MayWrite(const Folder& /*folder*/, const std::string& name) { return _access(name.c_str(), 2) == 0; }  // 2: write

std::FILE* OpenInPlace(const Folder& /*folder*/, const std::string& name) { return std::fopen(name.c_str(), "wb"); }

HeldSignals::HeldSignals() : saved_{} {}
HeldSignals::~HeldSignals() = default;

int CreateTemporary(const Folder& /*folder*/, std::string& pattern) { return mkstemp(pattern.data()); }

std::FILE* StreamOnTemporary(int fd, const WritePlan& /*plan*/) {
  _setmode(fd, _O_BINARY);  // PNG bytes and CSV lines go out exactly as written
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

// MAX_PATH counts the terminating NUL. Bytes, not characters: never fewer than UTF-16's
// units, so a path let through here fits.
bool PathLengthAllowed(const std::string& path) { return path.size() < MAX_PATH; }

void RemoveFile(int /*folderDescriptor*/, const char* name) { DeleteFileA(name); }

bool MoveOntoTarget(const Folder& /*folder*/, const std::string& temp, const std::string& target,
                    std::string& reason) {
  if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  reason = LastErrorText();
  return false;
}

// The runtime writes as much as WriteFile takes and calls a write cut short EINVAL, the
// error of a bad argument: when the file's volume has no room left for this user, the
// write's own failure is a full disk.
int WriteFailure(std::FILE* stream, int reported) {
  if (reported != EINVAL) return reported;
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= path.size()) return reported;
  path.resize(path.find_last_of(L"\\/", length) + 1);  // the file's folder
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr) && available.QuadPart == 0) return ENOSPC;
  return reported;
}

bool SyncFile(std::FILE* stream, std::string& reason) {
  if (_commit(_fileno(stream)) == 0) return true;  // FlushFileBuffers
  reason = std::strerror(errno);
  return false;
}

// MOVEFILE_WRITE_THROUGH has put the rename on the disk before MoveFileEx returned.
bool SyncFolder(const Folder& /*folder*/, std::string& /*reason*/) { return true; }

void UseBinaryStdout() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);  // text mode would write CR LF for every line end
}

void WidenPipe(std::FILE* /*stream*/) {}  // a Windows pipe's buffer is its creator's choice

// Volume serial number and file index: what tells files apart where inode numbers are 0.
static bool IdentifyHandle(HANDLE handle, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  id = {info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

bool IdentifyPath(const std::string& path, FileId& id) {
  // Backup semantics: folders open too.
  const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentifyHandle(handle, id);
  CloseHandle(handle);
  return known;
}

bool IdentifyStdout(FileId& id) { return IdentifyHandle(GetStdHandle(STD_OUTPUT_HANDLE), id); }

bool IdentifyStderr(FileId& id) { return IdentifyHandle(GetStdHandle(STD_ERROR_HANDLE), id); }

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

bool SameTerminal(int a, int b) { return IsTerminal(a) && IsTerminal(b); }  // one console a process

void WriteToStderr(const char* text) { _write(2, text, static_cast<unsigned>(std::strlen(text))); }

}  // namespace output_os

// Ctrl+C set aside by whoever started the process (a new process group, or their own
// SetConsoleCtrlHandler(NULL, TRUE)) stays set aside without help: that flag is
// inherited and the system then calls no handler for Ctrl+C at all.
void RemoveTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) ::signal(signal, RemoveTemporariesAndDie);
}
