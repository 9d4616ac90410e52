// The WebGL2 back-end: a web page's canvas drawn by the graphics card through the
// browser's WebGL2, every sprite of a frame in one instanced draw.
#pragma once

#include <memory>
#include <string>

#include "gfx/backend.h"

namespace gfx {

struct WebGlCanvas {
  std::string elementId;  // the canvas element drawn into
  // The last frame stays in the canvas after the browser shows it, readable (toDataURL)
  // as long as nothing draws: for a page that stops on a frame. Costs a copy a frame.
  bool keepsLastFrame = false;
  // A frame begun while the graphics card has not finished the last one drawn is not
  // drawn at all (the canvas keeps showing the last): the processor never waits for the
  // card, whose slowness (a software WebGL2 at a 4K screen's pixels) then costs shown
  // frames, not frame bodies. Off for a page that must draw every frame it is asked to.
  bool skipsFramesWhileBusy = false;
};

// A WebGL2 back-end drawing into the canvas `canvas.elementId` at its backing size, or
// nullptr when the browser offers no WebGL2 context for it or the context cannot draw
// (`why` then says which). A canvas that once gave a WebGL context keeps it for good:
// after a failure here, drawing in 2D needs another canvas element.
//
// A lost context (the browser took it back: a reset graphics card, too many contexts)
// stops no one: the back-end draws nothing while it is lost, and once the browser restores
// it, its next frame makes its shaders and buffers again under a new context generation,
// so textures are made again at their next draw.
std::unique_ptr<RenderBackend> CreateWebGlBackend(const WebGlCanvas& canvas, std::string& why);

// True while `backend` is a WebGL back-end whose context is lost; false for any other.
bool WebGlContextLost(const RenderBackend& backend);

// The size of the drawing buffer `backend` draws into now, when it is a WebGL back-end:
// the canvas's backing size, or less where the browser could not give that much.
bool WebGlDrawingBufferSize(const RenderBackend& backend, int& width, int& height);

// What draws for a WebGL back-end (the browser's renderer string, e.g. "ANGLE (Google,
// Vulkan 1.3.0 (SwiftShader Device ...))"); empty for any other.
std::string WebGlRendererName(const RenderBackend& backend);

// How many draw calls `backend` has made since it was made (0 for any other back-end):
// one for every run of consecutive sprites of one texture and blend.
std::uint64_t WebGlDrawCallCount(const RenderBackend& backend);

// How many frames `backend` has drawn, and how many it skipped while the graphics card
// was busy (0 for any other back-end).
std::uint64_t WebGlFramesDrawn(const RenderBackend& backend);
std::uint64_t WebGlFramesSkipped(const RenderBackend& backend);

}  // namespace gfx
