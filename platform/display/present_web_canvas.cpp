// The CPU back-end's frames on a web page's canvas: the frame's changed rectangles, as
// RGBA bytes, put on the canvas, whose backing store follows the frame's size; the whole
// frame when its size changed or frames went by unshown (a page has no window to lose
// what it shows).
#include <cstdint>
#include <vector>

#include "platform/display/presenter.h"
#include "platform/web/page.h"

namespace platform {
namespace {

constexpr std::uint32_t kOpaque = 0xff000000u;  // alpha of an RGBA pixel read as a little-endian word

// The canvas wants RGBA bytes; the frame is 0x00RRGGBB words. One rectangle's rows, into
// the same place of `rgba`, a frame-sized copy kept between frames.
void ToRgba(const gfx::CpuFrame& frame, const gfx::Rect& rect, std::uint32_t* rgba) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint32_t* in = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + rect.x;
    std::uint32_t* out = rgba + static_cast<std::ptrdiff_t>(y) * frame.width + rect.x;
    for (int x = 0; x < rect.width; ++x) {
      const std::uint32_t p = in[x];
      out[x] = ((p >> 16) & 0xffu) | (p & 0xff00u) | ((p & 0xffu) << 16) | kOpaque;
    }
  }
}

class CanvasPresenter final : public Presenter {
 public:
  void Present(const gfx::CpuFrame& frame) override {
    const std::size_t size = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    bool whole = repaintNext_;
    if (rgba_.size() != size) {
      rgba_.assign(size, kOpaque);
      whole = true;
    }
    rects_.clear();
    const auto copy = [this, &frame](const gfx::Rect& rect) {
      ToRgba(frame, rect, rgba_.data());
      rects_.insert(rects_.end(), {rect.x, rect.y, rect.width, rect.height});
    };
    if (whole) {
      copy(gfx::Rect{0, 0, frame.width, frame.height});
    } else {
      for (const gfx::Rect& rect : frame.dirty) copy(rect);
    }
    web::ShowRgbaOnCanvas(reinterpret_cast<const std::uint8_t*>(rgba_.data()), frame.width, frame.height,
                          rects_.data(), static_cast<int>(rects_.size() / 4));
    repaintNext_ = false;
  }
  void ShowAgain() override {}
  void RepaintNext() override { repaintNext_ = true; }

 private:
  std::vector<std::uint32_t> rgba_;  // the frame as the canvas takes it, kept between frames
  std::vector<int> rects_;           // x, y, width, height of each rectangle copied
  bool repaintNext_ = false;
};

}  // namespace

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* /*window*/, int /*width*/, int /*height*/,
                                           std::string& /*why*/) {
  return std::make_unique<CanvasPresenter>();
}

}  // namespace platform
