// Files written whole or not at all: the bytes go to a temporary file in the target's
// folder, renamed onto the target when complete and removed otherwise. Devices and pipes
// (/dev/stdout, a FIFO) are written in place instead.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tools/output_file_os.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `path` (a hidden name beside it, with the permissions,
  // owner and group of the file it replaces or else those a new file gets; beside the
  // target of a symbolic link), or opens a device or pipe. False, with `error` saying
  // why, when that fails, also when the file exists and this process may not write it
  // (as a shell's '>' refuses): so callers learn that a target is unwritable before
  // doing any work. A file this process may write in a folder that takes no temporary
  // file is written in place.
  bool Open(const std::string& path, std::string& error);
  // The same for the file `file` of `folder`, held open (output_os::HoldFolder).
  bool OpenIn(const output_os::Folder& folder, const std::string& file, std::string& error);

  std::FILE* Stream() const { return stream_; }
  const std::string& Path() const { return path_; }  // as given to Open

  // Flushes the temporary file to the disk, closes it, renames it onto the target and,
  // unless the caller does that once for many files (FolderSync::Later), flushes the
  // rename to the disk. False, with `error` set and the temporary removed, if any write
  // failed.
  enum class FolderSync { Now, Later };
  bool Commit(std::string& error, FolderSync folderSync = FolderSync::Now);

  // Removes the temporary file now (nothing happens if none is open).
  void Discard();

 private:
  bool OpenName(std::string& error);
  bool OpenInPlace(std::string& error);
  bool OpenTemporary(const output_os::WritePlan& plan, std::string& error);
  bool FlushAndClose(std::string& reason);

  output_os::Folder folder_;  // what the names below are relative to (its descriptor borrowed)
  std::string path_;          // as given, for messages
  std::string name_;          // the name in folder_
  std::string target_;        // what the temporary file replaces: name_ with links followed
  std::string tempName_;      // empty when writing in place
  std::FILE* stream_ = nullptr;
  int slot_ = -1;  // where the signal handler finds the temporary file
};

// A file, written whole or not at all, or standard output for "-".
class OutputStream {
 public:
  bool Open(const std::string& path, std::string& error);
  std::FILE* Stream() const { return stream_; }
  bool Active() const { return stream_ != nullptr; }
  // "cannot write 'path': reason", or "cannot write standard output: reason".
  std::string CannotWriteHere(const std::string& reason) const;

  // Called after every write into the stream: keeps the first failed write's reason
  // before any later call can change errno.
  void NoteWrite();
  // False, with `error` giving the system's reason, once a write so far has failed.
  bool Check(std::string& error);
  // Flushes everything and, for a file, puts it in place.
  bool Finish(std::string& error);

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;  // null: not asked for
  std::unique_ptr<OutputFile> file_;
  int failure_ = 0;  // errno of the first failed write, 0 while none has failed
};

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every temporary file still open before
// they end the process as usual. A signal ignored at start stays ignored.
void RemoveTemporariesOnSignals();

// While set, a signal that ends the process first ends the unfinished line on standard
// error, so the shell's prompt starts on a line of its own.
void SetLineOpenOnStderr(bool open);

// "cannot write 'path': reason", the reason given or that of the current errno.
std::string CannotWrite(const std::string& path, const std::string& reason);
std::string CannotWrite(const std::string& path);
