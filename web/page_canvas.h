// The page's drawing: by the graphics card through WebGL2 where the browser offers it, at
// every physical pixel of the canvas up to kMaxGpuBackingPixels; by the processor (the
// CPU back-end, its frames copied to the canvas, up to kMaxBackingPixels) where it does
// not, where the address asks for it (?draw=cpu), or once a lost WebGL2 context has not
// come back within kLostContextWait. Either way the scene fills the canvas through the
// same fitted view as a window's, following the viewport.
#pragma once

#include <memory>
#include <string>

#include "gfx/backend.h"
#include "web/lost_context.h"
#include "web/page_options.h"

namespace gfx {
class ForwardingBackend;
}

class PageCanvas {
 public:
  // The drawing the address asks for; `keepsLastFrame` for a page that stops on a frame,
  // whose picture must stay readable. nullptr, with `why` set, only when WebGL2 is asked
  // for (?draw=gpu) and the browser offers none.
  static std::unique_ptr<PageCanvas> Open(DrawRequest request, bool keepsLastFrame, std::string& why);
  ~PageCanvas();
  PageCanvas(const PageCanvas&) = delete;
  PageCanvas& operator=(const PageCanvas&) = delete;

  // The back-end to install in the drawing layer, once: whatever draws behind it later.
  gfx::RenderBackend* Backend();

  // Whether the next frame is shown. One that is not is not drawn at all (a fixed run
  // between its slices); the next one shown is drawn and shown whole.
  void ShowNextFrame(bool shown) { showNext_ = shown; }

  // After each frame body: finishes the frame and, drawn on the processor, copies it to
  // the canvas; hands over to the processor when the WebGL2 context has been lost too long.
  void EndFrame();

  // "gpu" while WebGL2 draws, "cpu" while the processor does.
  const char* Drawing() const { return onGpu_ ? "gpu" : "cpu"; }

 private:
  class Processor;
  PageCanvas(DrawRequest request, bool keepsLastFrame);
  bool OpenGpu(std::string& why);
  void OpenProcessor();

  DrawRequest request_;
  bool keepsLastFrame_;
  bool showNext_ = true;
  bool onGpu_ = false;
  std::unique_ptr<Processor> processor_;          // the CPU back-end's frames and their copy to the canvas
  std::unique_ptr<gfx::ForwardingBackend> front_;  // installed once; what draws sits behind it
  gfx::RenderBackend* webgl_ = nullptr;           // the WebGL back-end drawing now, owned behind front_
  LostContextWatch lostWatch_;
};
