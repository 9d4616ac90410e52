// The display: a window together with the drawing back-end that fills it and, for frames
// drawn in memory, the presenter that shows them. One set of frame rules for every
// window (the program's, the screensaver's, a web page's canvas), with an explicit begin
// and end of each frame. No SDL: opening one is the window system's business
// (display_sdl.h, the page's own), and tests drive it with a scripted window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/backend.h"
#include "gfx/backends/cpu.h"
#include "platform/display/display_window.h"
#include "platform/display/presenter.h"

namespace platform {

// The most pixels a frame is drawn at: 512 MiB of 32-bit pixels, enough for a desktop of
// three 8K screens side by side. A window may be far larger (X allows 32767 x 32767, a
// 4 GiB frame); such a frame is never asked for, whether the machine could give it or not.
inline constexpr long long kMaxFramePixels = 1LL << 27;

// False, with the reason in `why`, when a frame of `size` would have more pixels than that.
bool WithinFrameLimit(PixelSize size, std::string& why);

class Display {
 public:
  // A display drawing with `backend`, which draws at the window's pixel size by itself
  // (SDL's renderer, which shows its own frames): only the view follows the window.
  // Installed in the drawing layer.
  static std::unique_ptr<Display> WithBackend(std::unique_ptr<DisplayWindow> window, PixelSize scene,
                                              std::unique_ptr<gfx::RenderBackend> backend);

  // A display drawing with a CPU back-end at the window's pixel size (the scene's until
  // the window tells one), whose frames `presenter` shows, installed in the drawing
  // layer; nullptr, with the reason in `why`, when no CPU back-end can be had at that size.
  static std::unique_ptr<Display> WithPresenter(std::unique_ptr<DisplayWindow> window, PixelSize scene,
                                                std::unique_ptr<Presenter> presenter, std::string& why);

  // The drawing layer is left without a back-end, then the back-end and the presenter go,
  // then the window (SDL destroys a window's renderer with it).
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Begins a frame; true when it is drawn. Asks, once each and in this order: whether the
  // window is shown, its pixel size (none, or more than a frame may have: the frame keeps
  // its size), whether the presenter is ready for a frame, the presenter's memory at the
  // frame's size, then keeps the CPU back-end or makes one of the new size (the old one is
  // kept when a new one cannot be had), and sets the view that fits the scene into the
  // frame. A frame not drawn leaves the drawing layer without a back-end, so the
  // animation runs on and nothing is drawn; the first one drawn after it is shown whole.
  bool BeginFrame();

  // Ends the frame begun: the back-end finishes it and the presenter shows it (SDL's
  // renderer shows its own). Nothing for a frame not drawn.
  void EndFrame();

  // As EndFrame, without showing the frame (a fixed run between the frames it shows): the
  // next frame shown is shown whole.
  void EndFrameUnshown();

  // The window lost what it showed: the last frame is shown again.
  void ShowAgain();

  // For a display whose own back-end can draw no more (a web page's WebGL context lost
  // for good), between frames: from the next frame on, a CPU back-end at `window`'s size draws, `window`
  // in the old one's place (its own rules for its size) and `presenter` showing the frames,
  // the first one whole; the drawing layer keeps its drawing state. False, with the reason
  // in `why` and everything as it was, when no CPU back-end can be had.
  bool HandOverToPresenter(std::unique_ptr<DisplayWindow> window, std::unique_ptr<Presenter> presenter,
                           std::string& why);

  // Whether the window is gone: nothing is drawn into it again.
  bool WindowGone() const { return window_->State() == WindowState::Gone; }

  // The back-end drawing now (a new one after a change of size).
  gfx::RenderBackend& Backend() const { return *backend_; }

  DisplayWindow& Window() const { return *window_; }

 protected:
  // For a window system's own kind of display (one its events reach): made as
  // WithBackend and WithPresenter make theirs, then started.
  Display(std::unique_ptr<DisplayWindow> window, PixelSize scene, std::unique_ptr<gfx::RenderBackend> backend);
  Display(std::unique_ptr<DisplayWindow> window, PixelSize scene, std::unique_ptr<Presenter> presenter);
  // Installs the back-end in the drawing layer, with a presenter the first CPU back-end
  // made first; false, with the reason in `why`, when it cannot be had.
  bool Start(std::string& why);

 private:
  bool StartCpuBackend(std::string& why);
  bool Draws();
  PixelSize FrameSizeFor(PixelSize current) const;
  bool KeepOrMakeCpuBackend(PixelSize size, std::uint32_t* memory);
  bool MakeCpuBackend(PixelSize size, std::uint32_t* memory);
  void FitView();

  std::unique_ptr<DisplayWindow> window_;  // first made, last gone
  PixelSize scene_;                        // the animation's own drawing area
  std::unique_ptr<Presenter> presenter_;   // none for a back-end that shows its own frames
  std::unique_ptr<gfx::RenderBackend> backend_;
  gfx::CpuBackend* cpu_ = nullptr;  // backend_ as a CPU back-end, when it is one
  PixelSize frameSize_;             // the pixels the frame is drawn at
  PixelSize viewSize_;              // the frame size the view was last fitted to; none at first
  bool drawn_ = false;              // whether the frame begun is drawn
  bool dropped_ = false;            // a frame went undrawn since the last one drawn
};

}  // namespace platform
