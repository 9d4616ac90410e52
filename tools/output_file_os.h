// What lumora-render's output files need of the operating system. One source file per
// system implements it: output_file_posix.cpp, output_file_win.cpp.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

// How a path is written: in place as a stream (a device, a pipe, a file whose owner a
// replacement could not keep), or through a temporary file that replaces `target`.
struct WritePlan {
  bool inPlace = false;
  std::string target;     // the file replaced: the path with links resolved
  bool replaces = false;  // an existing file: `existing` holds what its replacement keeps
  struct stat existing {};
};
// `existing` is the stat of `path` (links followed), null when nothing is there yet.
WritePlan PlanWrite(const std::string& path, const struct stat* existing);

// True when this process may write the existing file `path`, as a shell's '>' decides;
// otherwise false with errno set.
bool MayWrite(const std::string& path);

// Wraps a new temporary file's descriptor in a binary stream and gives the file what the
// plan says it keeps (permissions, owner, group) or what a new file gets. On failure
// closes `fd` and returns nullptr.
std::FILE* StreamOnTemporary(int fd, const WritePlan& plan);

// Whether every call this program makes takes a path this long: on Windows, MAX_PATH.
// Elsewhere the file system decides, with ENAMETOOLONG.
bool PathLengthAllowed(const std::string& path);

// Removes a file; safe inside a signal handler.
void RemoveFile(const char* path);

// Puts `temp` in place of `target`. False, with `reason` saying why, when it cannot.
bool MoveOntoTarget(const std::string& temp, const std::string& target, std::string& reason);

// Puts the bytes of `stream` (flushed already) on the disk, so that a rename after it can
// never leave an empty or partial file behind a power cut. True where the file system
// has no such flush to give; false, with `reason`, when the flush fails.
bool SyncFile(std::FILE* stream, std::string& reason);
// Puts a rename just made in `folder` on the disk. True where that needs nothing or the
// folder cannot be opened to do it (one this user may write but not read).
bool SyncFolder(const std::string& folder, std::string& reason);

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

// Whether descriptor `fd` is a terminal, and whether two descriptors are the same one.
bool IsTerminal(int fd);
bool SameTerminal(int a, int b);

// Writes `text` to standard error; safe inside a signal handler.
void WriteToStderr(const char* text);

}  // namespace output_os

// Removes every temporary file still open, then ends the process by `signal` as usual.
void RemoveTemporariesAndDie(int signal);
