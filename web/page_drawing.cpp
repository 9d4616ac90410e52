// The page's choice of who draws, and the processor taking over from a WebGL2 context
// that does not come back.
#include "web/page_drawing.h"

#include <utility>

#include "anim/scene.h"
#include "gfx/backends/webgl.h"
#include "platform/core/clock.h"
#include "platform/display/presenter.h"
#include "platform/web/page.h"

namespace {

constexpr platform::PixelSize kScene{kSceneWidth, kSceneHeight};
constexpr const char* kCanvasId = "canvas";  // index.html's canvas

// The canvas presenter, which puts the CPU back-end's frames on the canvas.
std::unique_ptr<platform::Presenter> CanvasPresenter(std::string& why) {
  return platform::CreatePresenter(nullptr, kSceneWidth, kSceneHeight, why);
}

}  // namespace

std::unique_ptr<PageDrawing> PageDrawing::Open(DrawRequest request, bool keepsLastFrame, std::string& why) {
  if (request != DrawRequest::Cpu) {
    std::string gpuWhy;
    // A page that stops on a frame draws every frame it is asked to; a live one never
    // waits for the graphics card.
    auto webgl = gfx::CreateWebGlBackend({kCanvasId, keepsLastFrame, !keepsLastFrame}, gpuWhy);
    if (webgl != nullptr) {
      auto window = std::make_unique<PageWindow>(*webgl);
      PageWindow* placed = window.get();
      auto display = platform::Display::WithBackend(std::move(window), kScene, std::move(webgl));
      return std::unique_ptr<PageDrawing>(new PageDrawing(request, std::move(display), placed, true));
    }
    if (request == DrawRequest::Gpu) {
      why = "draw=gpu: " + gpuWhy;
      return nullptr;
    }
    // The attempt may have left the canvas a WebGL context, which holds it for good.
    platform::web::ReplaceCanvas();
  }
  auto presenter = CanvasPresenter(why);
  if (presenter == nullptr) return nullptr;
  auto window = std::make_unique<PageWindow>();
  PageWindow* placed = window.get();
  auto display = platform::Display::WithPresenter(std::move(window), kScene, std::move(presenter), why);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<PageDrawing>(new PageDrawing(request, std::move(display), placed, false));
}

void PageDrawing::BeginFrame(bool shown) {
  window_->ShowNextFrame(shown);
  beganDrawn_ = display_->BeginFrame();
}

bool PageDrawing::EndFrame(std::string& why) {
  const std::uint64_t drawnBefore = gfx::WebGlFramesDrawn(display_->Backend());
  display_->EndFrame();
  if (!onGpu_) {
    framesDrawn_ += beganDrawn_ ? 1 : 0;
    return true;
  }
  framesDrawn_ += static_cast<std::int64_t>(gfx::WebGlFramesDrawn(display_->Backend()) - drawnBefore);
  // Asked for WebGL2 by name, the page waits for its context however long it takes.
  const bool lost = gfx::WebGlContextLost(display_->Backend());
  if (!lostWatch_.GiveUp(lost, platform::SteadyNow()) || request_ == DrawRequest::Gpu) return true;
  return HandOverToProcessor(why);
}

bool PageDrawing::HandOverToProcessor(std::string& why) {
  platform::web::ReplaceCanvas();
  auto presenter = CanvasPresenter(why);
  if (presenter == nullptr) return false;
  auto window = std::make_unique<PageWindow>();
  PageWindow* placed = window.get();
  if (!display_->HandOverToPresenter(std::move(window), std::move(presenter), why)) return false;
  window_ = placed;
  onGpu_ = false;
  return true;
}
