// Test support for the animation: a back-end that records every sprite, a random source
// that plays chosen draws, and a fixture that resets the animation's global state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "anim/line_point.h"
#include "anim/random_source.h"
#include "assets/glow_image.h"
#include "gfx/backend.h"
#include "assets/embedded.h"
#include "gfx/graphics.h"
#include "anim/random.h"

namespace lumora_test {

// One DrawSprite call with the drawing state in force at that moment.
struct RecordedSprite {
  gfx::SpriteQuad quad;
  gfx::DrawState state;
  gfx::BlendMode blend;
};

// Records what the drawing layer hands to a back-end instead of drawing it.
class RecordingBackend final : public gfx::RenderBackend {
 public:
  std::vector<RecordedSprite> sprites;
  int clears = 0;

  const char* Name() const override { return "recording"; }
  std::uint32_t ContextGeneration() const override { return 1; }
  bool MakeTexture(gfx::Image& image) override {
    image.texture = this;  // any non-null handle will do
    image.textureGeneration = ContextGeneration();
    image.textureWidth = PowerOfTwoAtLeast(image.width);
    image.textureHeight = PowerOfTwoAtLeast(image.height);
    return true;
  }
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override { ++clears; }
  void DrawSprite(const gfx::Image&, const gfx::SpriteQuad& quad, gfx::BlendMode blend) override {
    sprites.push_back({quad, gfx::CurrentDrawState(), blend});
  }
  void Present() override {}
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

 private:
  static std::int32_t PowerOfTwoAtLeast(std::int32_t n) {
    std::int32_t p = 1;
    while (p < n) p *= 2;
    return p;
  }
};

// Plays a script of draws; every request (low, high) is recorded. Running out of
// script, or a scripted value outside the requested bounds, fails the test.
class ScriptedRandom final : public RandomSource {
 public:
  struct Request {
    std::int32_t low, high;
    bool operator==(const Request&) const = default;
  };
  std::vector<Request> requests;

  ScriptedRandom() = default;
  ScriptedRandom(std::initializer_list<std::int32_t> draws) : script_(draws) {}
  void Add(std::initializer_list<std::int32_t> draws) { script_.insert(script_.end(), draws); }
  std::size_t Remaining() const { return script_.size(); }

  std::int32_t Range(std::int32_t low, std::int32_t high) override {
    requests.push_back({low, high});
    if (script_.empty()) {
      ADD_FAILURE() << "unscripted draw from " << low << " to " << high;
      return low;
    }
    const std::int32_t value = script_.front();
    script_.pop_front();
    EXPECT_TRUE(value >= low && value <= high) << value << " scripted for " << low << ".." << high;
    return value;
  }

 private:
  std::deque<std::int32_t> script_;
};

// A stand-in for the glow sprite with the real one's shape: 16 x 16, white, handle
// at the centre. Lets points draw whether or not the PNG loader is available.
inline gfx::ImageRef MakeTestSprite() {
  auto image = std::make_shared<gfx::Image>();
  image->width = 16;
  image->height = 16;
  image->pitch = 16 * 4;
  image->pixels.assign(16 * 16 * 4, 255);
  gfx::CentreHandle(*image);
  return image;
}

// Empties `points`, the sprite, the embedded registry and the drawing state, and
// attaches a recording back-end; undoes it all afterwards.
class AnimTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSeed = 20240601u;

  void SetUp() override {
    ResetGlobals();
    glowImage = MakeTestSprite();
    gfx::SetRenderBackend(&backend);
    GlobalRandom().Seed(kSeed);
  }
  void TearDown() override { ResetGlobals(); }

  static void ResetGlobals() {
    points.clear();
    ResetGlowImageForTests();
    assets::ClearEmbeddedForTests();
    gfx::SetRenderBackend(nullptr);
  }

  RecordingBackend backend;
};

}  // namespace lumora_test
