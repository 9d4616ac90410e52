// Whole-or-nothing output files on POSIX systems: which paths are replaced and which are
// written in place, permissions and symbolic links kept, rename, signal clean-up.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/output_file.h"
#include "tools/output_file_os.h"

namespace {

// The mode a file created now gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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

}  // namespace

namespace output_os {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::FILE* StreamOnTemporary(int fd, mode_t mode) {
  fchmod(fd, mode);  // mkstemp makes 0600; the result should look like any new file
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

void RemoveFile(const char* path) { unlink(path); }

bool MoveOntoTarget(const std::string& temp, const std::string& target, std::string& reason) {
  if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace output_os

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;  // follows symbolic links
  if (output_os::NameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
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

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}
