// The scene drawn once for each area of the target.
#include "gfx/backends/scene_copies.h"

#include <utility>

namespace gfx {

SceneCopiesBackend::SceneCopiesBackend(RenderBackend& inner, std::vector<View> views)
    : inner_(&inner), views_(std::move(views)) {}

void SceneCopiesBackend::Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  sprites_.clear();
  inner_->Clear(red, green, blue);
}

void SceneCopiesBackend::DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) {
  sprites_.push_back({&image, quad, blend});
}

void SceneCopiesBackend::FinishFrame() {
  for (const View& view : views_) {
    inner_->SetViewport(view.viewport);
    for (const Sprite& sprite : sprites_) {
      // As DrawImage scales by the view: the scene's corners times the scale, single
      // precision. The sprite's are the scene's exactly (scaled by 1).
      SpriteQuad quad = sprite.quad;
      quad.x0 = view.scale * quad.x0;
      quad.y0 = view.scale * quad.y0;
      quad.x1 = view.scale * quad.x1;
      quad.y1 = view.scale * quad.y1;
      inner_->DrawSprite(*sprite.image, quad, sprite.blend);
    }
  }
  sprites_.clear();
  inner_->FinishFrame();
}

std::vector<View> ViewsOfAreas(int sceneWidth, int sceneHeight, const std::vector<PixelViewport>& areas) {
  std::vector<View> views;
  for (const PixelViewport& area : areas) {
    View view = FitView(sceneWidth, sceneHeight, area.width, area.height);
    view.viewport.left += area.left;
    view.viewport.top += area.top;
    views.push_back(view);
  }
  return views;
}

}  // namespace gfx
