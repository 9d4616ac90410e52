// Writing every frame of a run into a folder as numbered PNG files.
#include "tools/frames_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/output_file.h"
#include "tools/png_writer.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

std::string FramesFolder::FrameName(std::int32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", static_cast<int>(frame));
  return name;
}

bool FramesFolder::Prepare(const std::string& folder, std::string& error) {
  struct stat info {};
  bool made = false;
  if (stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      error = "'" + folder + "' is not a folder";
      return false;
    }
  } else if (errno == ENOENT && mkdir(folder.c_str(), 0777) == 0) {
    made = true;
  } else {
    error = "cannot make folder '" + folder + "': " + std::strerror(errno);
    return false;
  }
  // The probe is the first frame's own temporary file, removed again at once.
  OutputFile probe;
  if (!probe.Open(Join(folder, FrameName(1)), error)) {
    if (made) rmdir(folder.c_str());
    return false;
  }
  folder_ = folder;
  return true;
}

bool FramesFolder::Write(std::int32_t frame, const std::vector<std::uint8_t>& rgb, int width, int height,
                         std::string& error) {
  OutputFile file;
  if (!file.Open(Join(folder_, FrameName(frame)), error)) return false;
  if (!WritePngRgb(file.Stream(), rgb, width, height, error)) {
    error = CannotWrite(file.Path(), error);
    return false;
  }
  return file.Commit(error);
}
