// The display's back-end in front of another that draws only while its window can be
// seen: a minimised, unmapped or covered window costs no rasterising and no presenting,
// while the animation in front of it runs on unchanged. No SDL, so tests drive it.
#pragma once

#include <functional>
#include <memory>

#include "gfx/backends/forwarding.h"

namespace platform {

class SeenOnlyBackend final : public gfx::ForwardingBackend {
 public:
  // `canBeSeen` is asked at every Clear, which begins a frame: the whole frame is then
  // drawn and presented through `shown`, or dropped. `seenAgain` (may be empty) is called
  // at the Clear that finds the target seen after it was not, before anything is drawn:
  // what it showed is stale, so the frame must be presented whole. Textures and the
  // viewport always go to `shown`, so nothing is made twice.
  SeenOnlyBackend(std::unique_ptr<gfx::RenderBackend> shown, std::function<bool()> canBeSeen,
                  std::function<void()> seenAgain = {});

  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void DrawSprite(const gfx::Image& image, const gfx::SpriteQuad& quad, gfx::BlendMode blend) override;
  void FinishFrame() override;

  // Whether the frame begun by the last Clear is drawn.
  bool Seen() const { return seen_; }

 private:
  std::function<bool()> canBeSeen_;
  std::function<void()> seenAgain_;
  bool seen_ = true;  // as the last Clear found it
};

}  // namespace platform
