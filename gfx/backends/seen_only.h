// A back-end in front of another that draws only while its target can be seen: a
// minimised, unmapped or covered window costs no rasterising and no presenting, while
// the animation in front of it runs on unchanged.
#pragma once

#include <functional>

#include "gfx/backend.h"

namespace gfx {

class SeenOnlyBackend final : public RenderBackend {
 public:
  // `canBeSeen` is asked at every Clear, which begins a frame: the whole frame is then
  // drawn and presented through `shown`, or dropped. `seenAgain` (may be empty) is called
  // at the Clear that finds the target seen after it was not, before anything is drawn:
  // what it showed is stale, so the frame must be presented whole.
  SeenOnlyBackend(RenderBackend& shown, std::function<bool()> canBeSeen, std::function<void()> seenAgain = {});

  const char* Name() const override { return shown_.Name(); }
  std::uint32_t ContextGeneration() const override { return shown_.ContextGeneration(); }
  // Textures and the viewport always go to `shown`, so nothing is made twice.
  bool MakeTexture(Image& image) override { return shown_.MakeTexture(image); }
  void SetViewport(const PixelViewport& viewport) override { shown_.SetViewport(viewport); }
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override;
  void Present() override;
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    return shown_.ReadPixels(rgb, width, height);
  }

  bool Seen() const { return seen_; }

 private:
  RenderBackend& shown_;
  std::function<bool()> canBeSeen_;
  std::function<void()> seenAgain_;
  bool seen_ = true;  // as the last Clear found it
};

}  // namespace gfx
