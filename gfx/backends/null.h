// The null back-end: accepts every drawing call and puts no pixel anywhere. It counts
// what it is asked to draw, for tests, soak runs and benchmarks of the bookkeeping.
// Supports: textures (a token), clears, sprites, finished frames. Does not support read-back.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/backend.h"

namespace gfx {

class NullBackend final : public RenderBackend {
 public:
  NullBackend() = default;
  ~NullBackend() override = default;

  const char* Name() const override { return "null"; }
  std::uint32_t ContextGeneration() const override { return generation_; }
  bool MakeTexture(Image& image) override;
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override { ++clears; }
  void DrawSprite(const Image&, const SpriteQuad& quad, BlendMode) override;
  void FinishFrame() override { ++framesFinished; }
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

  std::uint64_t clears = 0;
  std::uint64_t sprites = 0;
  std::uint64_t framesFinished = 0;
  std::uint64_t texturesMade = 0;
  SpriteQuad lastQuad{};

 private:
  const std::uint32_t generation_ = NewContextGeneration();
};

}  // namespace gfx
