// The CPU back-end's frames on a web page's canvas: the whole frame put there each time
// as RGBA bytes (the canvas takes whole images; a page has no window to lose what it
// shows).
#include <cstdint>
#include <vector>

#include "platform/display/presenter.h"
#include "platform/web/page.h"

namespace platform {
namespace {

class CanvasPresenter final : public Presenter {
 public:
  void Present(const gfx::CpuFrame& frame) override {
    gfx::XrgbToBytes(frame.pixels, frame.width, frame.height, frame.pitch, gfx::ByteLayout::Rgba, rgba_);
    web::ShowRgbaOnCanvas(rgba_.data(), frame.width, frame.height);
  }
  void ShowAgain() override {}

 private:
  std::vector<std::uint8_t> rgba_;  // one frame's worth, kept between frames
};

}  // namespace

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* /*window*/, int /*width*/, int /*height*/,
                                           std::string& /*why*/) {
  return std::make_unique<CanvasPresenter>();
}

}  // namespace platform
