// Who draws the page, through the display on its canvas: the graphics card through
// WebGL2 where the browser offers it, at every physical pixel of the canvas up to
// kMaxGpuBackingPixels; the processor (the CPU back-end, its frames copied to the canvas
// by the canvas presenter, up to kMaxBackingPixels) where it does not, where the address
// asks for it (?draw=cpu), or once a lost WebGL2 context has not come back within
// kLostContextWait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/display.h"
#include "web/lost_context.h"
#include "web/page_options.h"
#include "web/page_window.h"

class PageDrawing {
 public:
  // The display on the page's canvas, drawing as `request` asks; `keepsLastFrame` for a
  // page that stops on a frame, whose picture must stay readable. nullptr, with `why` set,
  // when it cannot be opened (WebGL2 asked for where the browser offers none).
  static std::unique_ptr<PageDrawing> Open(DrawRequest request, bool keepsLastFrame, std::string& why);

  // Begins a frame, drawn only when `shown` (a fixed run draws none of the frames it does
  // not show).
  void BeginFrame(bool shown);

  // Ends it, onto the canvas. Once a WebGL2 context has been lost too long, hands over to
  // the processor, on a new canvas element (a canvas that gave a WebGL context gives no
  // 2D one); false, with `why` set, when not even that can be had.
  bool EndFrame(std::string& why);

  // "gpu" while WebGL2 draws, "cpu" while the processor does.
  const char* Drawing() const { return onGpu_ ? "gpu" : "cpu"; }

  // Frames drawn so far: all those shown, less those a live page drawn by WebGL2 skipped
  // while the graphics card was busy with the one before.
  std::int64_t FramesDrawn() const { return framesDrawn_; }

 private:
  PageDrawing(DrawRequest request, std::unique_ptr<platform::Display> display, PageWindow* window, bool onGpu)
      : request_(request), display_(std::move(display)), window_(window), onGpu_(onGpu) {}
  bool HandOverToProcessor(std::string& why);

  DrawRequest request_;
  std::unique_ptr<platform::Display> display_;
  PageWindow* window_;  // the display's
  bool onGpu_;
  bool beganDrawn_ = false;  // the display draws the frame begun
  std::int64_t framesDrawn_ = 0;
  LostContextWatch lostWatch_;
};
