// Output files on POSIX systems: which paths are replaced and which are written in
// place, what a replacement keeps of the file it replaces, rename, file identities.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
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

// Symbolic links a name may pass through before the name counts as a loop, as Linux counts.
constexpr int kMostLinks = 40;

int At(const output_os::Folder& folder) { return folder.descriptor >= 0 ? folder.descriptor : AT_FDCWD; }

// The name a chain of symbolic links ends at, whether or not anything is there (a shell's
// '>' writes through a dangling link and makes its target); false, with errno ELOOP,
// for a loop.
bool FollowLinks(int at, std::string& name) {
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat info {};
    if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t length = readlinkat(at, name.c_str(), target.data(), target.size());
    if (length < 0) return true;  // gone meanwhile: taken as it stands
    target.resize(static_cast<std::size_t>(length));
    const bool sameFolder = name.find('/') == std::string::npos;
    name = target.starts_with('/') || sameFolder ? target : output_os::FolderOf(name) + "/" + target;
  }
  errno = ELOOP;
  return false;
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

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The folder itself is the lock, so nothing is left in it: flock on its descriptor.
bool HoldFolder(const std::string& path, Folder& folder, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open folder '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Only another holder refuses; a file system without locks (EBADF, ENOLCK, EINVAL on
  // some network file systems) leaves the folder held without one.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    error = "'" + path + "' is being written by another lumora-render";
    return false;
  }
  folder = Folder{fd, path};
  return true;
}

void ReleaseFolder(Folder& folder) {
  if (folder.descriptor >= 0) close(folder.descriptor);
  folder.descriptor = -1;
}

bool StatIn(const Folder& folder, const std::string& name, struct stat& info) {
  return fstatat(At(folder), name.c_str(), &info, 0) == 0;
}

bool PlanWrite(const Folder& folder, const std::string& name, const struct stat* existing, WritePlan& plan) {
  const std::string& path = name;
  // A device or a pipe (/dev/null, a FIFO) cannot be replaced by renaming, and must not
  // be: it is written in place, as a stream. So is a name for an open stream such as
  // /dev/stdout, even when it leads to a regular file: replacing that file would leave
  // the stream writing into a file no longer there. And so, as a shell's '>' would, is
  // a file whose owner or group a replacement could not keep.
  if (existing != nullptr &&
      (!S_ISREG(existing->st_mode) || NamesAnOpenStream(path) || !CanGiveOwnership(*existing))) {
    plan.inPlace = true;
    return true;
  }
  // A symbolic link stays a link: the file it leads to is the one replaced, or made.
  plan.target = path;
  if (!FollowLinks(At(folder), plan.target)) return false;
  plan.replaces = existing != nullptr;
  if (existing != nullptr) plan.existing = *existing;
  return true;
}

bool MayWrite(const Folder& folder, const std::string& name) {
  return faccessat(At(folder), name.c_str(), W_OK, 0) == 0;
}

std::FILE* OpenInPlace(const Folder& folder, const std::string& name) {
  constexpr mode_t kNewFile = 0666;  // less the umask, as fopen gives
  const int fd = openat(At(folder), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFile);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

static_assert(sizeof(sigset_t) <= 128, "HeldSignals keeps a sigset_t");

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr); }

int CreateTemporary(const Folder& folder, std::string& pattern) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kAttempts = 100;
  constexpr std::size_t kUnique = 6;  // the trailing Xs
  const std::size_t head = pattern.size() - kUnique;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned char noise[kUnique];
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) return -1;
    for (std::size_t i = 0; i < kUnique; ++i) pattern[head + i] = kLetters[noise[i] % kLetters.size()];
    const int fd = openat(At(folder), pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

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

void RemoveFile(int folderDescriptor, const char* name) {
  unlinkat(folderDescriptor >= 0 ? folderDescriptor : AT_FDCWD, name, 0);
}

std::string NameInFolder(const Folder& folder, const std::string& file) {
  return folder.descriptor >= 0 ? file : JoinPath(folder.path, file);
}

bool MoveOntoTarget(const Folder& folder, const std::string& temp, const std::string& target, std::string& reason) {
  if (renameat(At(folder), temp.c_str(), At(folder), target.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

int WriteFailure(std::FILE* /*stream*/, int reported) { return reported; }

// EINVAL and ENOTSUP: a file system that keeps no data to flush (or cannot flush it),
// which is no failed write.
bool SyncFile(std::FILE* stream, std::string& reason) {
  if (fsync(fileno(stream)) == 0 || errno == EINVAL || errno == ENOTSUP) return true;
  reason = std::strerror(errno);
  return false;
}

bool SyncFolder(const Folder& folder, std::string& reason) {
  const bool held = folder.descriptor >= 0;
  const int fd = held ? folder.descriptor : open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  if (!synced) reason = std::strerror(errno);
  if (!held) close(fd);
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

static bool IdentifyDescriptor(int fd, FileId& id) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISCHR(info.st_mode)) return false;
  id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool IdentifyStdout(FileId& id) { return IdentifyDescriptor(STDOUT_FILENO, id); }

bool IdentifyStderr(FileId& id) { return IdentifyDescriptor(STDERR_FILENO, id); }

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
