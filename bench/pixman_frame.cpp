// pixman drawing the steady-state frame: one bilinear, transformed ADD composite per sprite.
#include "bench/pixman_frame.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

#include "gfx/backends/cpu.h"
#include "gfx/raster/raster.h"

namespace bench {
namespace {

constexpr int kPadded = 18;        // 16 texels plus a repeated border texel on each side
constexpr int kA8Stride = 20;      // bytes; pixman rows are 4-byte aligned
constexpr int kTexels = 16;

pixman_fixed_t ToFixed(double value) { return static_cast<pixman_fixed_t>(std::lround(value * 65536.0)); }

// pixman keeps the top 8 bits of a 16-bit colour: hand it the nearest 8-bit value, x 257.
std::uint16_t ToColour16(double unit) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0) * 257);
}

// The sprite with its edge texels repeated around it, as a8 alpha (rows kA8Stride bytes)
// and as premultiplied a8r8g8b8.
void PadSprite(const gfx::Image& image, std::vector<std::uint8_t>& alphaBits, std::vector<std::uint32_t>& spriteBits) {
  alphaBits.assign(static_cast<std::size_t>(kA8Stride) * kPadded, 0);
  spriteBits.assign(static_cast<std::size_t>(kPadded) * kPadded, 0);
  for (int y = 0; y < kPadded; ++y) {
    for (int x = 0; x < kPadded; ++x) {
      const int sx = std::clamp(x - 1, 0, kTexels - 1), sy = std::clamp(y - 1, 0, kTexels - 1);
      const std::uint8_t* texel = &image.pixels[static_cast<std::size_t>(sy) * image.pitch + sx * 4];
      const std::uint32_t a = texel[3];
      const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      alphaBits[y * kA8Stride + x] = texel[3];
      spriteBits[y * kPadded + x] = a << 24 | premultiply(texel[0]) << 16 | premultiply(texel[1]) << 8 | premultiply(texel[2]);
    }
  }
}

// The sprite image this arrangement transforms and filters bilinearly, over the padded bits.
pixman_image_t* MakeSprite(PixmanArrangement arrangement, std::vector<std::uint8_t>& alphaBits,
                           std::vector<std::uint32_t>& spriteBits) {
  pixman_image_t* sprite =
      arrangement == PixmanArrangement::SolidThroughSpriteMask
          ? pixman_image_create_bits(PIXMAN_a8, kPadded, kPadded, reinterpret_cast<std::uint32_t*>(alphaBits.data()),
                                     kA8Stride)
          : pixman_image_create_bits(PIXMAN_a8r8g8b8, kPadded, kPadded, spriteBits.data(), kPadded * 4);
  pixman_image_set_filter(sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  return sprite;
}

// A quad's tint as a solid image: premultiplied, so that as a solid source or as a
// per-channel mask it scales the sprite alike.
pixman_image_t* MakeTint(const gfx::SpriteQuad& q, PixmanArrangement arrangement) {
  const double alpha = q.alpha / 255.0;
  const pixman_color_t colour = {ToColour16(q.red / 255.0 * alpha), ToColour16(q.green / 255.0 * alpha),
                                 ToColour16(q.blue / 255.0 * alpha), ToColour16(alpha)};
  pixman_image_t* tint = pixman_image_create_solid_fill(&colour);
  if (arrangement == PixmanArrangement::SpriteThroughTintMask) pixman_image_set_component_alpha(tint, 1);
  return tint;
}

// From frame pixels to padded sprite texels: destination pixel centre X maps to padded
// sprite coordinate 1 + (X - x0) * 16 / (x1 - x0).
pixman_transform_t FrameToSprite(const gfx::SpriteQuad& q) {
  const double sx = kTexels / (double(q.x1) - q.x0), sy = kTexels / (double(q.y1) - q.y0);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = ToFixed(sx);
  t.matrix[0][2] = ToFixed(1.0 - q.x0 * sx);
  t.matrix[1][1] = ToFixed(sy);
  t.matrix[1][2] = ToFixed(1.0 - q.y0 * sy);
  return t;
}

}  // namespace

struct PixmanFrame::Impl {
  PixmanArrangement arrangement;
  std::vector<std::uint32_t> frameBits;
  std::vector<std::uint8_t> alphaBits;     // a8, kPadded x kPadded
  std::vector<std::uint32_t> spriteBits;   // a8r8g8b8 premultiplied, kPadded x kPadded
  pixman_image_t* frame = nullptr;
  pixman_image_t* sprite = nullptr;        // the transformed image (a8 mask or a8r8g8b8 source)
  std::vector<pixman_image_t*> tints;      // one solid image per quad, made beforehand
  std::vector<pixman_transform_t> transforms;
  std::vector<gfx::raster::PixelRect> rects;
};

PixmanFrame::PixmanFrame(const SteadyFrame& steady, PixmanArrangement arrangement) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.arrangement = arrangement;
  m.frameBits.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);
  m.frame = pixman_image_create_bits(PIXMAN_x8r8g8b8, kFrameWidth, kFrameHeight, m.frameBits.data(), kFrameWidth * 4);
  PadSprite(steady.sprite, m.alphaBits, m.spriteBits);
  m.sprite = MakeSprite(arrangement, m.alphaBits, m.spriteBits);
  for (const gfx::SpriteQuad& q : steady.quads) {
    m.tints.push_back(MakeTint(q, arrangement));
    m.transforms.push_back(FrameToSprite(q));
    m.rects.push_back(gfx::raster::CoveredPixels(q, kFrameWidth, kFrameHeight));
  }
}

PixmanFrame::~PixmanFrame() {
  for (pixman_image_t* tint : impl_->tints) pixman_image_unref(tint);
  pixman_image_unref(impl_->sprite);
  pixman_image_unref(impl_->frame);
}

void PixmanFrame::Draw() {
  Impl& m = *impl_;
  pixman_fill(m.frameBits.data(), kFrameWidth, 32, 0, 0, kFrameWidth, kFrameHeight, 0);
  for (std::size_t i = 0; i < m.tints.size(); ++i) {
    const gfx::raster::PixelRect& r = m.rects[i];
    if (r.Empty()) continue;
    pixman_image_set_transform(m.sprite, &m.transforms[i]);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (m.arrangement == PixmanArrangement::SolidThroughSpriteMask) {
      pixman_image_composite32(PIXMAN_OP_ADD, m.tints[i], m.sprite, m.frame, 0, 0, r.left, r.top, r.left, r.top, w, h);
    } else {
      pixman_image_composite32(PIXMAN_OP_ADD, m.sprite, m.tints[i], m.frame, r.left, r.top, 0, 0, r.left, r.top, w, h);
    }
  }
}

std::vector<std::uint8_t> PixmanFrame::Rgb() const {
  std::vector<std::uint8_t> rgb;
  gfx::XrgbToBytes(impl_->frameBits.data(), kFrameWidth, kFrameHeight, kFrameWidth, gfx::ByteLayout::Rgb, rgb);
  return rgb;
}

}  // namespace bench
