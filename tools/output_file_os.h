// What whole-or-nothing output files need of the operating system. One source file per
// system implements it: output_file_posix.cpp, output_file_win.cpp.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace output_os {

// The folder part of `path` ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Wraps a new temporary file's descriptor in a binary stream, giving the file `mode`
// where the system keeps modes. On failure closes `fd` and returns nullptr.
std::FILE* StreamOnTemporary(int fd, mode_t mode);

// Removes a file; safe inside a signal handler.
void RemoveFile(const char* path);

// Puts `temp` in place of `target`. False, with `reason` saying why, when it cannot.
bool MoveOntoTarget(const std::string& temp, const std::string& target, std::string& reason);

}  // namespace output_os

// Removes every temporary file still open, then ends the process by `signal` as usual.
void RemoveTemporariesAndDie(int signal);
