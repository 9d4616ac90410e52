// The recording back-end: keeps every sprite it is asked to draw, with the drawing state
// in force at that moment, and puts no pixel anywhere. For tests of what the animation
// draws, and for the benchmarks' recorded frame. Does not support read-back.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/backend.h"
#include "gfx/graphics.h"

namespace gfx {

// One DrawSprite call.
struct RecordedSprite {
  SpriteQuad quad;
  DrawState state;
  BlendMode blend;
};

class RecordingBackend final : public RenderBackend {
 public:
  std::vector<RecordedSprite> sprites;  // every sprite since it was made, in drawing order
  int clears = 0;

  const char* Name() const override { return "recording"; }
  std::uint32_t ContextGeneration() const override { return generation_; }
  bool MakeTexture(Image& image) override {
    image.texture = this;  // any non-null handle will do: nothing reads it
    image.textureGeneration = generation_;
    image.textureWidth = TextureSide(image.width);
    image.textureHeight = TextureSide(image.height);
    return true;
  }
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override { ++clears; }
  void DrawSprite(const Image&, const SpriteQuad& quad, BlendMode blend) override {
    sprites.push_back({quad, CurrentDrawState(), blend});
  }
  void FinishFrame() override {}
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

 private:
  const std::uint32_t generation_ = NewContextGeneration();
};

}  // namespace gfx
