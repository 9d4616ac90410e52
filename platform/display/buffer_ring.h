// Which of a window's few frame buffers the next frame is drawn into, and what must be
// copied into it first, while the compositor reads the others: no window system here,
// so tests drive it with scripted releases.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "gfx/backends/cpu.h"

namespace platform {

class BufferRing {
 public:
  // Buffers beyond `initial` are only added when every one is taken; `most` is the limit.
  BufferRing(int width, int height, int initial, int most);

  struct Turn {
    int buffer;                        // the buffer to draw the next frame into
    bool added;                        // a new buffer, to be made now (black)
    std::vector<gfx::Rect> copy;       // what to copy into it from `from` first
    int from;                          // the buffer holding the newest frame; -1 if none
  };
  // The free buffer the next frame goes into, preferring the one whose frame is newest (the
  // least to copy), adding one while below the limit; nothing when the compositor holds
  // every one (the frame is skipped). The buffer is taken until Presented or Untaken.
  std::optional<Turn> Take();
  // The taken buffer was not presented after all: free again, its pixels unknown.
  void Untake(int buffer);

  // The taken buffer now holds a new frame, changed from the one before by `changed`, and
  // was handed to the compositor, which holds it until Released.
  void Presented(int buffer, std::span<const gfx::Rect> changed);
  // The newest frame's buffer was handed to the compositor again (to be shown again).
  void PresentedAgain();
  void Released(int buffer);

  int Count() const { return static_cast<int>(buffers_.size()); }
  bool Held(int buffer) const { return buffers_[static_cast<std::size_t>(buffer)].held; }

 private:
  struct Buffer {
    std::uint64_t frame = 0;  // the frame it holds: 0 black, never drawn; kUnknown after Untake
    bool held = false;        // by the compositor, or taken for drawing
  };
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  static constexpr std::size_t kHistory = 8;  // frames whose changes are remembered

  std::vector<gfx::Rect> CatchUp(std::uint64_t from) const;

  int width_, height_, most_;
  std::vector<Buffer> buffers_;
  std::uint64_t newest_ = 0;  // the newest frame presented
  int newestBuffer_ = -1;
  // What changed in each of the newest frames, the newest last: changes_[i] is frame
  // newest_ - changes_.size() + 1 + i.
  std::deque<std::vector<gfx::Rect>> changes_;
};

// Copies `rects` of one frame buffer into another of the same layout, rows `pitch` pixels apart.
void CopyRects(std::span<const gfx::Rect> rects, const std::uint32_t* from, std::uint32_t* to, int pitch);

}  // namespace platform
