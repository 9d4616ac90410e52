// The back-end that draws only while its target can be seen.
#include "platform/display/seen_only.h"

#include <utility>

namespace platform {

SeenOnlyBackend::SeenOnlyBackend(std::unique_ptr<gfx::RenderBackend> shown, std::function<bool()> canBeSeen,
                                 std::function<void()> seenAgain)
    : ForwardingBackend(std::move(shown)), canBeSeen_(std::move(canBeSeen)), seenAgain_(std::move(seenAgain)) {}

void SeenOnlyBackend::Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const bool wasSeen = seen_;
  seen_ = canBeSeen_();
  if (!seen_) return;
  if (!wasSeen && seenAgain_) seenAgain_();
  // Nothing was drawn while unseen, so what `shown` holds is still the frame it last
  // cleared and drew: its own clear finds exactly what to clear.
  Inner().Clear(red, green, blue);
}

void SeenOnlyBackend::DrawSprite(const gfx::Image& image, const gfx::SpriteQuad& quad, gfx::BlendMode blend) {
  if (seen_) Inner().DrawSprite(image, quad, blend);
}

void SeenOnlyBackend::FinishFrame() {
  if (seen_) Inner().FinishFrame();
}

}  // namespace platform
