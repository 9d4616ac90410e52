// Which file an output path leads to, compared by identity rather than by spelling.
#include "tools/same_file.h"

#include <sys/stat.h>

#include <optional>

#include "tools/frames_folder.h"
#include "tools/output_file_os.h"

namespace {

// An existing file is known by its identity; a file still to be made by its folder's
// identity and its name. Standard output is the file it writes to, if any.
struct Where {
  bool standardOutput = false;
  output_os::FileId id;
  std::string name;  // empty for an existing file
};

std::optional<Where> Locate(const std::string& path) {
  Where where;
  if (path == "-") {
    where.standardOutput = true;
    output_os::IdentifyStdout(where.id);
    return where;
  }
  if (output_os::IdentifyPath(path, where.id)) return where;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return std::nullopt;  // a device that any number of writers share
  where.name = output_os::NameOf(path);
  if (!output_os::IdentifyPath(output_os::FolderOf(path), where.id)) return std::nullopt;  // cannot be made anyway
  return where;
}

bool Same(const Where& a, const Where& b, bool stdoutKnown) {
  if (a.standardOutput && b.standardOutput) return true;
  if ((a.standardOutput || b.standardOutput) && !stdoutKnown) return false;
  return a.id == b.id && a.name == b.name;
}

std::string Describe(const NamedOutput& output) {
  return output.path == "-" ? std::string("standard output") : "'" + output.path + "'";
}

// Messages on standard error would land inside an output on standard output.
bool StderrIsStdout() {
  output_os::FileId out, err;
  return output_os::IdentifyStdout(out) && output_os::IdentifyStderr(err) && out == err;
}

}  // namespace

std::string FindSharedFile(const std::vector<NamedOutput>& outputs, const std::string& framesDir) {
  output_os::FileId ignored;
  const bool stdoutKnown = output_os::IdentifyStdout(ignored);
  for (const NamedOutput& output : outputs) {
    if (output.path == "-" && StderrIsStdout()) {
      return output.option + ": standard output is also standard error, whose messages would go into it; "
                             "give standard error a place of its own";
    }
  }
  std::vector<std::optional<Where>> places;
  for (const NamedOutput& output : outputs) places.push_back(Locate(output.path));
  output_os::FileId frames;
  const bool framesKnown = !framesDir.empty() && output_os::IdentifyPath(framesDir, frames);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!places[i]) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (places[j] && Same(*places[i], *places[j], stdoutKnown)) {
        return outputs[i].option + ": " + Describe(outputs[i]) + " is the same file as " + outputs[j].option + "'s";
      }
    }
    // A file of the frames folder's pattern, new or old, would be overwritten or removed.
    const std::string name = places[i]->name.empty() ? output_os::NameOf(outputs[i].path) : places[i]->name;
    output_os::FileId folder;
    if (framesKnown && !places[i]->standardOutput && output_os::IdentifyPath(output_os::FolderOf(outputs[i].path), folder) &&
        folder == frames && FramesFolder::FrameOfName(name)) {
      return outputs[i].option + ": " + Describe(outputs[i]) + " is one of --frames-dir's frame files";
    }
  }
  return {};
}
