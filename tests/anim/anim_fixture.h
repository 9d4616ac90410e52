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
#include "anim/random.h"
#include "anim/random_source.h"
#include "assets/glow_image.h"
#include "gfx/backends/recording.h"
#include "gfx/embedded_internal.h"
#include "gfx/graphics.h"

namespace lumora_test {

using gfx::RecordedSprite;
using gfx::RecordingBackend;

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
  }
  void TearDown() override { ResetGlobals(); }

  static void ResetGlobals() {
    points.clear();
    glowImage.reset();
    gfx::ClearEmbeddedForTests();
    gfx::SetRenderBackend(nullptr);
  }

  RecordingBackend backend;
};

}  // namespace lumora_test
