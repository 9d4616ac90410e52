// Records the steady-state frame of the real animation (fixed seed, frame 60).
#include "bench/steady_frame.h"

#include <cstdio>
#include <cstdlib>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/graphics.h"

namespace bench {
namespace {

constexpr std::uint32_t kSeed = 20240611u;
constexpr int kWarmFrames = 60;  // any frame after the 51st has 306 sprites

// Keeps the quads of the current frame; a clear starts a new frame.
class RecordingBackend final : public gfx::RenderBackend {
 public:
  std::vector<gfx::SpriteQuad> quads;
  const char* Name() const override { return "recording"; }
  std::uint32_t ContextGeneration() const override { return 1; }
  bool MakeTexture(gfx::Image& image) override {
    image.texture = this;
    image.textureGeneration = 1;
    image.textureWidth = image.textureHeight = 16;
    return image.width == 16 && image.height == 16;
  }
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override { quads.clear(); }
  void DrawSprite(const gfx::Image&, const gfx::SpriteQuad& quad, gfx::BlendMode blend) override {
    if (blend != gfx::BlendMode::Additive) std::abort();
    quads.push_back(quad);
  }
  void Present() override {}
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

SteadyFrame Record() {
  static RecordingBackend recorder;  // the animation's image keeps a pointer to it
  static Animation animation;
  gfx::SetRenderBackend(&recorder);
  StartAnimation(animation, kSeed);  // the fixed seed fixes the scene
  for (int frame = 0; frame < kWarmFrames; ++frame) RunFrameBody(animation);
  gfx::SetRenderBackend(nullptr);

  SteadyFrame steady;
  if (!glowImage || recorder.quads.size() != 306) {
    std::fprintf(stderr, "bench: the animation did not reach its steady state (%zu sprites)\n", recorder.quads.size());
    std::exit(1);
  }
  steady.sprite = *glowImage;
  steady.sprite.texture = nullptr;
  steady.sprite.textureGeneration = 0;
  steady.quads = recorder.quads;
  steady.animation = &animation;
  return steady;
}

}  // namespace

const SteadyFrame& GetSteadyFrame() {
  static const SteadyFrame frame = Record();
  return frame;
}

}  // namespace bench
