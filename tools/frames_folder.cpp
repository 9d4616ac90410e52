// Writing every frame of a run into a folder as numbered PNG files.
#include "tools/frames_folder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/output_file.h"
#include "tools/output_file_os.h"
#include "tools/png_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargestFrame = 2147483647;  // lumora-render's frame numbers end here

// A folder entry's name when it is all ASCII, as every frame's is; empty otherwise.
// Read character by character, so no name the system allows can fail a conversion.
std::string AsciiName(const fs::path& entry) {
  const fs::path filename = entry.filename();
  std::string name;
  for (const auto c : filename.native()) {
    const auto code = static_cast<std::uint32_t>(c);  // a byte above 127 may be a negative char
    if (code == 0 || code >= 0x80) return {};
    name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace

std::string FramesFolder::FrameName(std::int64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(frame));
  return name;
}

std::optional<std::int64_t> FramesFolder::FrameOfName(const std::string& name) {
  constexpr std::size_t kMaxDigits = 10;  // kLargestFrame has ten
  if (!name.starts_with("frame-") || !name.ends_with(".png")) return std::nullopt;
  const std::string digits = name.substr(6, name.size() - 10);
  if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
  std::int64_t frame = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    frame = frame * 10 + (c - '0');
  }
  // Only the name this tool would give that frame: not frame-0001.png, not frame-00000.png.
  if (frame < 1 || frame > kLargestFrame || FrameName(frame) != name) return std::nullopt;
  return frame;
}

bool FramesFolder::Prepare(const std::string& folder, std::string& error) {
  std::error_code code;
  const fs::path where = output_os::NativePath(folder);
  const fs::file_status status = fs::status(where, code);
  bool made = false;
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      error = "'" + folder + "' is not a folder";
      return false;
    }
  } else if (!fs::create_directory(where, code)) {
    error = "cannot make folder '" + folder + "': " + code.message();
    return false;
  } else {
    made = true;
  }
  output_os::Folder held;
  if (!output_os::HoldFolder(folder, held, error)) return false;  // another run's, made or not
  // The probe is the first frame's own temporary file, removed again at once.
  OutputFile probe;
  if (!probe.OpenIn(held, FrameName(1), error)) {
    output_os::ReleaseFolder(held);
    if (made) fs::remove(where, code);
    return false;
  }
  probe.Discard();
  folder_ = held;
  return RemoveEarlierFrames(error);
}

// All of them, not only those past this run's last frame: a run that fails part-way must
// not leave its first frames followed by an earlier run's.
bool FramesFolder::RemoveEarlierFrames(std::string& error) const {
  std::error_code code;
  for (fs::directory_iterator entry(output_os::NativePath(folder_.path), code), end; !code && entry != end;
       entry.increment(code)) {
    const std::string name = AsciiName(entry->path());
    const std::optional<std::int64_t> frame = FrameOfName(name);
    std::error_code typeCode;
    if (!frame || !entry->is_regular_file(typeCode)) continue;
    if (!fs::remove(entry->path(), typeCode) && typeCode) {
      error = "cannot remove the earlier run's '" + output_os::JoinPath(folder_.path, name) +
              "': " + typeCode.message();
      return false;
    }
  }
  if (code) {
    error = "cannot read folder '" + folder_.path + "': " + code.message();
    return false;
  }
  return true;
}

bool FramesFolder::Write(std::int64_t frame, const std::vector<std::uint8_t>& rgb, int width, int height,
                         std::string& error) {
  OutputFile file;
  if (!file.OpenIn(folder_, FrameName(frame), error)) return false;
  if (!WritePngRgb(file.Stream(), rgb, width, height, error)) {
    error = CannotWrite(file.Path(), error);
    return false;
  }
  return file.Commit(error, OutputFile::FolderSync::Later);
}

bool FramesFolder::Finish(std::string& error) {
  std::string reason;
  if (!Active() || output_os::SyncFolder(folder_, reason)) return true;
  error = "cannot write folder '" + folder_.path + "': " + reason;
  return false;
}
