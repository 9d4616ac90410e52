// A CPU back-end that rasterises only the frames a picture is asked of. The other frames
// still clear, make textures and present, so the frame that is drawn sees exactly the
// state it would have seen had every frame been drawn.
#pragma once

#include <memory>
#include <utility>

#include "gfx/backends/forwarding.h"

// Clears, textures and presents all go on to the CPU back-end: a clear after skipped
// frames has nothing to undo, since only drawn tiles are cleared.
class OnDemandBackend final : public gfx::ForwardingBackend {
 public:
  explicit OnDemandBackend(std::unique_ptr<gfx::RenderBackend> cpu) : ForwardingBackend(std::move(cpu)) {}

  // Whether the sprites of the frames from now on are rasterised.
  void SetDrawing(bool drawing) { drawing_ = drawing; }

  void DrawSprite(const gfx::Image& image, const gfx::SpriteQuad& quad, gfx::BlendMode blend) override {
    if (drawing_) Inner().DrawSprite(image, quad, blend);
  }

 private:
  bool drawing_ = true;
};
