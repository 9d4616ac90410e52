// Output files on POSIX systems: which paths are replaced and which are written in
// place, what a replacement keeps of the file it replaces, rename, file identities.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// A new file is ours, in our group; only root may give it another owner, and only a
// member of a group may give it that group.
bool CanGiveOwnership(const struct stat& info) {
  if (geteuid() == 0) return true;
  return info.st_uid == geteuid() && InGroup(info.st_gid);
}

}  // namespace

namespace output_os {

std::filesystem::path NativePath(const std::string& path) { return path; }  // bytes as they are

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

WritePlan PlanWrite(const std::string& path, const struct stat* existing) {
  WritePlan plan;
  // A device or a pipe (/dev/null, a FIFO) cannot be replaced by renaming, and must not
  // be: it is written in place, as a stream. So is a name for an open stream such as
  // /dev/stdout, even when it leads to a regular file: replacing that file would leave
  // the stream writing into a file no longer there. And so, as a shell's '>' would, is
  // a file whose owner or group a replacement could not keep.
  if (existing != nullptr &&
      (!S_ISREG(existing->st_mode) || NamesAnOpenStream(path) || !CanGiveOwnership(*existing))) {
    plan.inPlace = true;
    return plan;
  }
  // A symbolic link stays a link: the file it points to is the one replaced.
  plan.target = existing != nullptr ? RealPath(path) : path;
  plan.replaces = existing != nullptr;
  if (existing != nullptr) plan.existing = *existing;
  return plan;
}

bool MayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

std::FILE* StreamOnTemporary(int fd, const WritePlan& plan) {
  // mkstemp makes 0600 files of ours: the result should look like the file it replaces,
  // or like any new file.
  if (plan.replaces) {
    const struct stat& old = plan.existing;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        close(fd);
        return nullptr;
      }
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    fchmod(fd, NewFileMode());
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

bool PathLengthAllowed(const std::string& /*path*/) { return true; }

void RemoveFile(const char* path) { unlink(path); }

bool MoveOntoTarget(const std::string& temp, const std::string& target, std::string& reason) {
  if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

// EINVAL and ENOTSUP: a file system that keeps no data to flush (or cannot flush it),
// which is no failed write.
bool SyncFile(std::FILE* stream, std::string& reason) {
  if (fsync(fileno(stream)) == 0 || errno == EINVAL || errno == ENOTSUP) return true;
  reason = std::strerror(errno);
  return false;
}

bool SyncFolder(const std::string& folder, std::string& reason) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  if (!synced) reason = std::strerror(errno);
  close(fd);
  return synced;
}

void UseBinaryStdout() {}  // POSIX streams never translate line ends

void WidenPipe(std::FILE* stream) {
#if defined(F_SETPIPE_SZ)
  // The most an unprivileged process may ask for by default (fs.pipe-max-size), then less.
  constexpr int kPipeBytes[] = {1 << 20, 1 << 18};
  struct stat info {};
  const int fd = fileno(stream);
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  for (const int bytes : kPipeBytes) {
    if (fcntl(fd, F_GETPIPE_SZ) >= bytes || fcntl(fd, F_SETPIPE_SZ, bytes) >= 0) return;
  }
#else
  (void)stream;
#endif
}

// A character device (/dev/null, a terminal) takes any number of writers: it is no file
// two outputs could spoil for each other.
bool IdentifyPath(const std::string& path, FileId& id) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISCHR(info.st_mode)) return false;
  id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool IdentifyStdout(FileId& id) {
  struct stat info {};
  if (fstat(STDOUT_FILENO, &info) != 0 || S_ISCHR(info.st_mode)) return false;
  id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return IsTerminal(a) && IsTerminal(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

void WriteToStderr(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

}  // namespace output_os

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A signal ignored when the process started was set aside by whoever started it
    // (nohup's SIGHUP, the SIGINT of a shell's background job): it stays ignored, so it
    // neither ends the run nor removes its output.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}
