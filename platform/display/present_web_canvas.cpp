// The CPU back-end's frames on a web page's canvas: the whole frame put there each time
// (the canvas takes whole images; a page has no window to lose what it shows).
#include "platform/display/presenter.h"
#include "platform/web/page.h"

namespace platform {
namespace {

class CanvasPresenter final : public Presenter {
 public:
  void Present(const gfx::CpuFrame& frame) override {
    web::ShowFrameOnCanvas(frame.pixels, frame.width, frame.height, frame.pitch);
  }
  void ShowAgain() override {}
};

}  // namespace

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* /*window*/, int /*width*/, int /*height*/,
                                           std::string& /*why*/) {
  return std::make_unique<CanvasPresenter>();
}

}  // namespace platform
