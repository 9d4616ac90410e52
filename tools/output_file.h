// Files written whole or not at all: the bytes go to a temporary file in the target's
// folder, renamed onto the target when complete and removed otherwise.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `path` (a hidden name beside it, with the permissions
  // a new file gets). False, with `error` saying why, when it cannot be made: so callers
  // learn that a target is unwritable before doing any work.
  bool Open(const std::string& path, std::string& error);

  std::FILE* Stream() const { return stream_; }

  // Flushes and closes the temporary file and renames it onto the target. False, with
  // `error` set and the temporary removed, if any write failed.
  bool Commit(std::string& error);

  // Removes the temporary file now (nothing happens if none is open).
  void Discard();

 private:
  std::string path_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
  int slot_ = -1;  // where the signal handler finds tempPath_
};

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every temporary file still open before
// they end the process as usual.
void RemoveTemporariesOnSignals();

// "cannot write 'path': reason" for the current errno.
std::string CannotWrite(const std::string& path);
