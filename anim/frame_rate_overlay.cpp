// The frame-rate overlay: the meter's reading, formatted and drawn with the digit font.
#include "anim/frame_rate_overlay.h"

#include <cstdio>

#include "gfx/graphics.h"

void FrameRateOverlay::Frame(std::uint32_t nowMs) {
  if (const auto rate = meter_.Frame(nowMs)) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", *rate);
    reading_ = text;
  }
  if (reading_.empty()) return;
  const gfx::DrawState before = gfx::CurrentDrawState();
  gfx::SetColor(255, 255, 255);
  gfx::SetAlpha(1.0f);
  font_.Draw(reading_, kLeft, kTop, kCell);
  gfx::SetColor(before.red, before.green, before.blue);
  gfx::SetAlpha(before.alpha);
  gfx::SetScale(before.scaleX, before.scaleY);
}
