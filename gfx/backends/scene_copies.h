// A back-end in front of another that draws the scene several times over, each copy in
// its own area of the target at its own scale: one window across several monitors, each
// monitor showing the whole scene letterboxed at its own pixels. The frame body runs once;
// its sprites are drawn once for each area.
#pragma once

#include <vector>

#include "gfx/backend.h"
#include "gfx/graphics.h"

namespace gfx {

class SceneCopiesBackend final : public RenderBackend {
 public:
  // Draws through `inner`, one copy for each of `views` (each a scale and the viewport of
  // its area in the target). The drawing layer's own view must be scale 1 and the whole
  // target: a sprite arrives in the scene's coordinates and each copy scales it as
  // SetView with that copy's view would have, to the bit.
  SceneCopiesBackend(RenderBackend& inner, std::vector<View> views);

  // Another back-end to draw through from now on (one of a new size), or other areas.
  void SetInner(RenderBackend& inner) { inner_ = &inner; }
  void SetViews(std::vector<View> views) { views_ = std::move(views); }

  const char* Name() const override { return inner_->Name(); }
  std::uint32_t ContextGeneration() const override { return inner_->ContextGeneration(); }
  bool MakeTexture(Image& image) override { return inner_->MakeTexture(image); }
  // The copies' areas are their views' own; the drawing layer's whole-target one is not.
  void SetViewport(const PixelViewport& /*viewport*/) override {}
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  // Kept until the frame is finished, then drawn area by area: a back-end that batches
  // (SDL's renderer) changes its viewport once an area, not once a sprite.
  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override;
  void FinishFrame() override;
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    return inner_->ReadPixels(rgb, width, height);
  }

 private:
  struct Sprite {
    const Image* image;
    SpriteQuad quad;
    BlendMode blend;
  };

  RenderBackend* inner_;
  std::vector<View> views_;
  std::vector<Sprite> sprites_;  // the frame's, in drawing order
};

// The view of each area of a target: the scene fitted into the area at the largest scale
// that fits, centred, its viewport placed at the area's place in the target.
std::vector<View> ViewsOfAreas(int sceneWidth, int sceneHeight, const std::vector<PixelViewport>& areas);

}  // namespace gfx
