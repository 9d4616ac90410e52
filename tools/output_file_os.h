// What lumora-render's output files need of the operating system. One source file per
// system implements it: output_file_posix.cpp, output_file_win.cpp.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace output_os {

// `path`, a name in the process's code page as the command line gave it (UTF-8 where
// the system offers it), as a path of the file system's own kind.
std::filesystem::path NativePath(const std::string& path);

// The folder part of `path` ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// The folder the names that functions below take are relative to. Either the current
// folder, or on POSIX systems a folder held open for a run (HoldFolder), so that names
// reach the folder itself wherever it is moved meanwhile. `path` as given.
struct Folder {
  int descriptor = -1;  // -1: the current folder
  std::string path;
};

// `folder` joined with `name`: what messages call the file.
std::string JoinPath(const std::string& folder, const std::string& name);
// The name the functions below take for `file` of the folder `folder`: `file` itself for
// a folder held open, the joined path otherwise.
std::string NameInFolder(const Folder& folder, const std::string& file);

// Holds `path`, an existing folder, for a run, as the one run that writes into it: false,
// with `error` saying why, when another holds it already. Where the file system has no
// locks to give, the folder is held without one. (On Windows names stay whole paths: the
// lock keeps the folder from moving.)
bool HoldFolder(const std::string& path, Folder& folder, std::string& error);
// Lets go of a held folder (nothing for one named by its path).
void ReleaseFolder(Folder& folder);

// `name` in `folder`, following symbolic links; false when nothing is there.
bool StatIn(const Folder& folder, const std::string& name, struct stat& info);

// How a name is written: in place as a stream (a device, a pipe, a file whose owner a
// replacement could not keep), or through a temporary file that replaces `target`.
struct WritePlan {
  bool inPlace = false;
  std::string target;     // the file replaced or made: the name with symbolic links followed
  bool replaces = false;  // an existing file: `existing` holds what its replacement keeps
  struct stat existing {};
};
// `existing` is the stat of `name` (links followed), null when nothing is there yet.
// False, with errno set, when the name's symbolic links lead nowhere (a loop).
bool PlanWrite(const Folder& folder, const std::string& name, const struct stat* existing, WritePlan& plan);

// True when this process may write the existing file `name`, as a shell's '>' decides;
// otherwise false with errno set.
bool MayWrite(const Folder& folder, const std::string& name);

// Opens `name` for writing as it is, as a shell's '>' does; nullptr with errno set.
std::FILE* OpenInPlace(const Folder& folder, const std::string& name);

// Makes a new file of this user's only, named `pattern` with its trailing XXXXXX made
// unique (as mkstemp); its descriptor, or -1 with errno set.
int CreateTemporary(const Folder& folder, std::string& pattern);

// While it lives, the signals that remove temporary files wait: between a temporary's
// making and its registration they would not find it. (Windows' console signals come on a
// thread of their own and cannot wait.)
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  alignas(std::max_align_t) unsigned char saved_[128];  // the signal mask before, where there is one
};

// Wraps a new temporary file's descriptor in a binary stream and gives the file what the
// plan says it keeps (permissions, owner, group) or what a new file gets. On failure
// closes `fd` and returns nullptr.
std::FILE* StreamOnTemporary(int fd, const WritePlan& plan);

// Whether every call this program makes takes a path this long: on Windows, MAX_PATH.
// Elsewhere the file system decides, with ENAMETOOLONG.
bool PathLengthAllowed(const std::string& path);

// Removes the file `name` of the folder whose descriptor is `folderDescriptor` (-1: the
// current folder); safe inside a signal handler.
void RemoveFile(int folderDescriptor, const char* name);

// Puts `temp` in place of `target`. False, with `reason` saying why, when it cannot.
bool MoveOntoTarget(const Folder& folder, const std::string& temp, const std::string& target, std::string& reason);

// The reason a write into `stream` just failed, from the runtime's `reported` errno: on
// Windows a short write onto a full disk comes back as EINVAL, which the disk's own
// state tells apart.
int WriteFailure(std::FILE* stream, int reported);

// Puts the bytes of `stream` (flushed already) on the disk, so that a rename after it can
// never leave an empty or partial file behind a power cut. True where the file system
// has no such flush to give; false, with `reason`, when the flush fails.
bool SyncFile(std::FILE* stream, std::string& reason);
// Puts a rename just made in `folder` (the one held, or else the one at its path) on the
// disk. True where that needs nothing or the folder cannot be opened to do it (one this
// user may write but not read).
bool SyncFolder(const Folder& folder, std::string& reason);

// Standard output takes bytes as they are (no line-end translation).
void UseBinaryStdout();

// Where `stream` writes into a pipe, asks the system for a larger buffer in it, so that
// a reader takes a video frame in a few turns rather than dozens; nothing elsewhere, or
// where the system refuses.
void WidenPipe(std::FILE* stream);

// Which file something is, to tell two names for one file apart from two files.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
// The file or folder `path` leads to (links followed); false when there is none, or when
// it is a device that any number of writers may share (/dev/null, a terminal, NUL).
bool IdentifyPath(const std::string& path, FileId& id);
// The file standard output writes to; false when it is none that a path could name too.
bool IdentifyStdout(FileId& id);
// The file or pipe standard error writes to; false for a terminal or a device.
bool IdentifyStderr(FileId& id);

// Whether descriptor `fd` is a terminal, and whether two descriptors are the same one.
bool IsTerminal(int fd);
bool SameTerminal(int a, int b);

// Writes `text` to standard error; safe inside a signal handler.
void WriteToStderr(const char* text);

}  // namespace output_os

// Removes every temporary file still open, then ends the process by `signal` as usual.
void RemoveTemporariesAndDie(int signal);
