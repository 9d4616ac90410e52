// The turns of a window's frame buffers between the CPU back-end and the compositor.
#include "platform/display/buffer_ring.h"

#include <cstring>

namespace platform {

BufferRing::BufferRing(int width, int height, int initial, int most)
    : width_(width), height_(height), most_(most), buffers_(static_cast<std::size_t>(initial)) {}

std::optional<BufferRing::Turn> BufferRing::Take() {
  int chosen = -1;
  for (int i = 0; i < Count(); ++i) {
    const Buffer& buffer = buffers_[static_cast<std::size_t>(i)];
    if (buffer.held) continue;
    // An unknown frame counts as the oldest: it needs the whole frame anyway.
    const auto age = [](const Buffer& b) { return b.frame == kUnknown ? 0 : b.frame + 1; };
    if (chosen < 0 || age(buffer) > age(buffers_[static_cast<std::size_t>(chosen)])) chosen = i;
  }
  bool added = false;
  if (chosen < 0) {
    if (Count() >= most_) return std::nullopt;
    buffers_.emplace_back();
    chosen = Count() - 1;
    added = true;
  }
  Buffer& buffer = buffers_[static_cast<std::size_t>(chosen)];
  buffer.held = true;
  return Turn{chosen, added, CatchUp(buffer.frame), newestBuffer_};
}

void BufferRing::Untake(int buffer) {
  Buffer& untaken = buffers_[static_cast<std::size_t>(buffer)];
  untaken.held = false;
  untaken.frame = kUnknown;  // it may have been drawn into
}

// What differs between frame `from` and the newest: every change since, or the whole
// frame when they are not all remembered. Nothing differs while no frame was presented.
std::vector<gfx::Rect> BufferRing::CatchUp(std::uint64_t from) const {
  if (newest_ == 0 || from == newest_) return {};
  const std::uint64_t remembered = changes_.size();
  if (from == kUnknown || newest_ - from > remembered) return {gfx::Rect{0, 0, width_, height_}};
  std::vector<gfx::Rect> rects;
  for (std::size_t i = static_cast<std::size_t>(remembered - (newest_ - from)); i < changes_.size(); ++i) {
    rects.insert(rects.end(), changes_[i].begin(), changes_[i].end());
  }
  return rects;
}

void BufferRing::Presented(int buffer, std::span<const gfx::Rect> changed) {
  ++newest_;
  buffers_[static_cast<std::size_t>(buffer)].frame = newest_;
  newestBuffer_ = buffer;
  changes_.emplace_back(changed.begin(), changed.end());
  if (changes_.size() > kHistory) changes_.pop_front();
}

void BufferRing::PresentedAgain() {
  if (newestBuffer_ >= 0) buffers_[static_cast<std::size_t>(newestBuffer_)].held = true;
}

void BufferRing::Released(int buffer) {
  if (buffer >= 0 && buffer < Count()) buffers_[static_cast<std::size_t>(buffer)].held = false;
}

void CopyRects(std::span<const gfx::Rect> rects, const std::uint32_t* from, std::uint32_t* to, int pitch) {
  for (const gfx::Rect& rect : rects) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(row) * pitch + rect.x;
      std::memcpy(to + start, from + start, static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
    }
  }
}

}  // namespace platform
