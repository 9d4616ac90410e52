// Telling whether two of a run's outputs would land in the same file, before any is opened.
#pragma once

#include <string>
#include <vector>

struct NamedOutput {
  std::string option;  // "--png", "--trace", ...
  std::string path;    // "-" is standard output
};

// One line naming the later of the first two outputs that are one file (the same path,
// the same file through a link or another name, standard output twice, or a file of the
// frames folder's own names in `framesDir`), or an output on standard output when
// standard error writes into the same file or pipe; empty when there are none.
std::string FindSharedFile(const std::vector<NamedOutput>& outputs, const std::string& framesDir);
