// The display's frame rules: what is asked of the window, the presenter and the CPU
// back-end at the begin and end of every frame.
#include "platform/display/display.h"

#include <new>
#include <utility>

#include "gfx/graphics.h"

namespace platform {

bool WithinFrameLimit(PixelSize size, std::string& why) {
  if (static_cast<long long>(size.width) * size.height <= kMaxFramePixels) return true;
  why = "the window is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
        " pixels, more than the " + std::to_string(kMaxFramePixels / 1000000) + " million a frame may have";
  return false;
}

Display::Display(std::unique_ptr<DisplayWindow> window, PixelSize scene, std::unique_ptr<gfx::RenderBackend> backend)
    : window_(std::move(window)), scene_(scene), backend_(std::move(backend)) {}

Display::Display(std::unique_ptr<DisplayWindow> window, PixelSize scene, std::unique_ptr<Presenter> presenter)
    : window_(std::move(window)), scene_(scene), presenter_(std::move(presenter)) {}

std::unique_ptr<Display> Display::WithBackend(std::unique_ptr<DisplayWindow> window, PixelSize scene,
                                              std::unique_ptr<gfx::RenderBackend> backend) {
  std::unique_ptr<Display> display(new Display(std::move(window), scene, std::move(backend)));
  std::string never;  // a back-end given can always be installed
  display->Start(never);
  return display;
}

std::unique_ptr<Display> Display::WithPresenter(std::unique_ptr<DisplayWindow> window, PixelSize scene,
                                                std::unique_ptr<Presenter> presenter, std::string& why) {
  std::unique_ptr<Display> display(new Display(std::move(window), scene, std::move(presenter)));
  if (!display->Start(why)) return nullptr;
  return display;
}

bool Display::Start(std::string& why) {
  frameSize_ = window_->DrawableSize().value_or(scene_);
  if (presenter_ != nullptr && !StartCpuBackend(why)) return false;
  gfx::SetRenderBackend(backend_.get());
  return true;
}

// The first CPU back-end, at the window's size.
bool Display::StartCpuBackend(std::string& why) {
  if (!WithinFrameLimit(frameSize_, why)) return false;
  const bool presenterMemory = presenter_->OwnsFrameMemory();
  std::uint32_t* memory = presenterMemory ? presenter_->FrameMemory(frameSize_.width, frameSize_.height) : nullptr;
  if ((presenterMemory && memory == nullptr) || !MakeCpuBackend(frameSize_, memory)) {
    why = "the CPU back-end cannot start";
    return false;
  }
  return true;
}

Display::~Display() {
  gfx::SetRenderBackend(nullptr);
  cpu_ = nullptr;
  backend_.reset();
  presenter_.reset();
}

bool Display::BeginFrame() {
  drawn_ = Draws();
  if (!drawn_) {
    dropped_ = true;
    gfx::SwitchRenderBackend(nullptr);
    return false;
  }
  gfx::SwitchRenderBackend(backend_.get());
  FitView();
  // What the window shows after frames that were never drawn is an old frame or nothing.
  if (dropped_ && presenter_ != nullptr) presenter_->RepaintNext();
  dropped_ = false;
  return true;
}

// The frame's questions, each once, in order; the answer is whether it is drawn.
bool Display::Draws() {
  if (window_->State() != WindowState::Shown) return false;
  const PixelSize size = FrameSizeFor(frameSize_);
  if (presenter_ == nullptr) {  // the back-end follows the window by itself
    frameSize_ = size;
    return true;
  }
  if (!presenter_->ReadyForFrame()) return false;
  std::uint32_t* memory = nullptr;
  if (presenter_->OwnsFrameMemory()) {
    memory = presenter_->FrameMemory(size.width, size.height);
    if (memory == nullptr) return false;
  }
  return KeepOrMakeCpuBackend(size, memory);
}

// The window's drawable size, when it has one a frame may have; else the frame's size now.
PixelSize Display::FrameSizeFor(PixelSize current) const {
  const std::optional<PixelSize> drawable = window_->DrawableSize();
  if (!drawable || drawable->width <= 0 || drawable->height <= 0) return current;
  std::string tooLarge;
  return WithinFrameLimit(*drawable, tooLarge) ? *drawable : current;
}

// The CPU back-end kept when it draws `size` pixels already (into `memory`, the
// presenter's, when it owns the frame's memory), else one of that size in its place. A
// new one that cannot be had leaves the old one: it draws this frame at its own size
// into its own memory, or, where that memory is the presenter's, at the next frame of its
// size; the frame after tries again.
bool Display::KeepOrMakeCpuBackend(PixelSize size, std::uint32_t* memory) {
  if (size == frameSize_) {
    if (memory != nullptr) cpu_->DrawInto(memory);
    return true;
  }
  if (MakeCpuBackend(size, memory)) return true;
  return memory == nullptr;
}

bool Display::MakeCpuBackend(PixelSize size, std::uint32_t* memory) {
  std::unique_ptr<gfx::CpuBackend> cpu;
  try {
    cpu = memory != nullptr ? gfx::CreateCpuBackendInMemory(memory, size.width, size.height)
                            : gfx::CreateCpuBackend(size.width, size.height);
  } catch (const std::bad_alloc&) {
    return false;  // too large for memory now
  }
  if (cpu == nullptr) return false;
  cpu_ = cpu.get();
  backend_ = std::move(cpu);
  frameSize_ = size;
  return true;
}

// A new back-end starts with its viewport on the whole frame, and SDL's renderer resets
// its own when the window changes size: the view goes to the back-end again either way.
void Display::FitView() {
  if (viewSize_ == frameSize_) return;
  gfx::SetView(gfx::FitView(scene_.width, scene_.height, frameSize_.width, frameSize_.height));
  viewSize_ = frameSize_;
}

void Display::EndFrame() {
  if (!drawn_) return;
  backend_->FinishFrame();
  if (presenter_ != nullptr) presenter_->Present(cpu_->FinishedFrame());
}

void Display::EndFrameUnshown() {
  if (!drawn_) return;
  backend_->FinishFrame();
  if (presenter_ != nullptr) presenter_->RepaintNext();
}

void Display::ShowAgain() {
  if (presenter_ != nullptr) presenter_->ShowAgain();
}

bool Display::HandOverToPresenter(std::unique_ptr<DisplayWindow> window, std::unique_ptr<Presenter> presenter,
                                  std::string& why) {
  // The old ones kept until the new ones can be had.
  std::unique_ptr<DisplayWindow> oldWindow = std::exchange(window_, std::move(window));
  std::unique_ptr<Presenter> oldPresenter = std::exchange(presenter_, std::move(presenter));
  std::unique_ptr<gfx::RenderBackend> oldBackend = std::move(backend_);
  const PixelSize oldSize = frameSize_;
  frameSize_ = window_->DrawableSize().value_or(scene_);
  if (!StartCpuBackend(why)) {
    window_ = std::move(oldWindow);
    presenter_ = std::move(oldPresenter);
    backend_ = std::move(oldBackend);
    frameSize_ = oldSize;
    return false;
  }
  // Nothing may draw into the old back-end once it is gone; the next frame begun installs
  // the new one, with its view.
  gfx::SwitchRenderBackend(nullptr);
  viewSize_ = PixelSize{};
  dropped_ = true;
  return true;
}

}  // namespace platform
