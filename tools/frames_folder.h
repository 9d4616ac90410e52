// The folder --frames-dir fills with frame-00001.png, frame-00002.png, ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/output_file_os.h"

class FramesFolder {
 public:
  FramesFolder() = default;
  ~FramesFolder() { output_os::ReleaseFolder(folder_); }
  FramesFolder(const FramesFolder&) = delete;
  FramesFolder& operator=(const FramesFolder&) = delete;

  // Makes the folder when it does not exist (its parent must), holds it for this run
  // alone (refused while another run holds it) and checks that files can be created in
  // it; then removes the frames an earlier run left there, so that the folder only ever
  // holds this run's frames from the first on, also when the run ends part-way. Held, it
  // is written wherever it is moved meanwhile. On failure leaves nothing behind and sets
  // `error`.
  bool Prepare(const std::string& folder, std::string& error);
  bool Active() const { return !folder_.path.empty(); }

  // Writes frame `frame` of tightly packed RGB rows as a PNG, whole or not at all: on the
  // disk before it takes its name.
  bool Write(std::int64_t frame, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error);
  // Puts the names of the frames written on the disk, once for the whole run.
  bool Finish(std::string& error);

  // "frame-00001.png": five digits at least, so names sort in frame order up to 99999.
  static std::string FrameName(std::int64_t frame);
  // The frame a file name is FrameName of; empty for every other name.
  static std::optional<std::int64_t> FrameOfName(const std::string& name);

 private:
  bool RemoveEarlierFrames(std::string& error) const;

  output_os::Folder folder_;
};
