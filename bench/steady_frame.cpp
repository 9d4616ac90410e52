// Records the steady-state frame of the real animation (fixed seed, frame 60).
#include "bench/steady_frame.h"

#include <cstdio>
#include <cstdlib>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/backends/recording.h"
#include "gfx/graphics.h"

namespace bench {
namespace {

constexpr std::uint32_t kSeed = 20240611u;
constexpr int kWarmFrames = 60;  // any frame after the 51st has 306 sprites

SteadyFrame Record() {
  static gfx::RecordingBackend recorder;  // the animation's image keeps a pointer to it
  static Animation animation;
  gfx::SetRenderBackend(&recorder);
  StartAnimation(animation, kSeed);  // the fixed seed fixes the scene
  for (int frame = 1; frame < kWarmFrames; ++frame) RunFrameBody(animation);
  recorder.sprites.clear();  // only the last frame's sprites are kept
  RunFrameBody(animation);
  gfx::SetRenderBackend(nullptr);

  SteadyFrame steady;
  for (const gfx::RecordedSprite& sprite : recorder.sprites) {
    if (sprite.blend == gfx::BlendMode::Additive) steady.quads.push_back(sprite.quad);
  }
  if (!glowImage || glowImage->width != 16 || glowImage->height != 16 || steady.quads.size() != 306 ||
      steady.quads.size() != recorder.sprites.size()) {
    std::fprintf(stderr, "bench: the animation did not reach its steady state (%zu additive sprites of %zu)\n",
                 steady.quads.size(), recorder.sprites.size());
    std::exit(1);
  }
  steady.sprite = *glowImage;
  steady.sprite.texture = nullptr;
  steady.sprite.textureGeneration = 0;
  steady.animation = &animation;
  return steady;
}

}  // namespace

const SteadyFrame& GetSteadyFrame() {
  static const SteadyFrame frame = Record();
  return frame;
}

}  // namespace bench
