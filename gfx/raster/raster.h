// The CPU back-end's rasteriser: one textured, tinted sprite into an XRGB8888 frame, for
// what the animation draws: additive blending of a bilinear, single-colour texture (the
// glow sprite), in fixed point with a portable kernel and SSE2, AVX2, AVX-512 and
// WebAssembly SIMD kernels that give bit-identical frames (their interface: fast_kernels.h). Nearest sampling,
// multi-coloured textures and solid blending, which nothing draws, it does not support.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/backend.h"
#include "gfx/image.h"
#include "gfx/raster/kernel.h"

namespace gfx::raster {

// A texture as the rasteriser keeps it: the image's pixels in a power-of-two texture,
// surrounded by a one-texel border repeating the edge texels, so that every bilinear
// tap of a clamped sample lies inside without a test.
struct Texture {
  std::uint32_t generation = 0;
  int width = 0, height = 0;  // the texture's size, powers of two
  int paddedWidth = 0;        // width + 2
  int paddedHeight = 0;       // height + 2
  std::vector<std::uint8_t> rgba;  // paddedHeight rows of paddedWidth RGBA texels
  // True when every texel has the colour (red, green, blue); only alpha varies.
  bool singleColour = false;
  std::uint8_t red = 0, green = 0, blue = 0;
  // Per padded row, entry p (0 <= p <= width) holds the alpha pair of texels p and p + 1
  // as alpha(p) | alpha(p + 1) << 16; entry width + 1 is zero.
  int pairPitch = 0;  // paddedWidth
  std::vector<std::uint32_t> alphaPairs;
  // Per padded row, the alpha bytes of its paddedWidth texels and zeros after them, so
  // that 16 bytes may be read from any texel of the row.
  int alphaPitch = 0;  // paddedWidth + kAlphaRowSlack
  std::vector<std::uint8_t> alphaRows;
};
inline constexpr int kAlphaRowSlack = 16;

// Builds the rasteriser's texture from an image's kept pixels; false if the image has
// none or is too large.
bool BuildTexture(const Image& image, Texture& texture);

// The pixels a quad covers, by the rule the GPU back-end's rasteriser follows: corners
// snapped to 1/256 pixel; a column is covered when x0 <= centre < x1 and a row when
// y0 < centre <= y1 (left and bottom edges in, right and top edges out, as with the
// window's top-down projection). Clipped to the frame; empty when nothing is covered.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};
PixelRect CoveredPixels(const SpriteQuad& quad, int frameWidth, int frameHeight);

// The frame the kernels draw into, with kRowSlack spare pixels after its last row.
struct Frame {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;  // pitch in pixels
};

// Scratch memory of the fast path, kept between sprites so drawing does not allocate.
struct Scratch {
  std::vector<std::int32_t> tapWeight;
  std::vector<std::int32_t> columnPair;
  std::vector<std::uint32_t> columnWeight;
  std::vector<std::int32_t> rowTexel;
  std::vector<std::int16_t> rowWeight;
  std::vector<std::int16_t> h;
};

// Whether the rasteriser draws `texture` with `blend` and the image's filter flag.
inline bool Drawable(const Texture& texture, BlendMode blend, bool bilinear) {
  return blend == BlendMode::Additive && bilinear && texture.singleColour;
}

// How one axis of a sprite's covered pixels maps onto texel taps, worked out once for the
// whole sprite: any run of its pixels then gets exactly the taps it gets drawn whole.
// Stepped, pixel first + k samples at `position` + k * `step` (32.32 fixed point of
// 2^-weightBits texel steps); otherwise each pixel's coordinate comes from `origin` and
// `scale` in double precision.
struct AxisSteps {
  double origin = 0, scale = 0;
  std::int64_t position = 0, step = 0;
  int first = 0;  // the sprite's first covered pixel on this axis
  int size = 0;   // the texture's size on this axis
  int weightBits = 0;  // the fixed point of a tap's weight
  bool stepped = false;
};

// A sprite ready to be drawn whole or in pieces: the pixels it covers in the frame it was
// planned for, its taps along both axes and each channel's multiplier.
struct SpritePlan {
  const Texture* texture = nullptr;
  PixelRect rect;
  AxisSteps columns, rows;
  std::uint16_t mulRed = 0, mulGreen = 0, mulBlue = 0;
};

// The pixels `quad` of `texture` with `blend` covers in a frame of frameWidth x
// frameHeight, where it adds anything, and each channel's multiplier: the rectangle is
// empty when nothing is covered, when it is not Drawable, or when every multiplier is
// zero. `bilinear` is the image's flag.
struct SpriteCover {
  PixelRect rect;
  std::uint16_t mulRed = 0, mulGreen = 0, mulBlue = 0;
};
SpriteCover CoverSprite(int frameWidth, int frameHeight, const Texture& texture, const SpriteQuad& quad,
                        BlendMode blend, bool bilinear);

// The cover CoverSprite gave `quad` of `texture` as `rect`, its multipliers worked out again.
SpriteCover CoverAgain(const Texture& texture, const SpriteQuad& quad, const PixelRect& rect);

// The plan of `quad` of `texture` with the cover CoverSprite gave (not empty).
SpritePlan PlanSprite(const Texture& texture, const SpriteQuad& quad, const SpriteCover& cover);

// Adds the part `piece` of a planned sprite (inside plan.rect, same coordinates), whose
// top-left pixel is at `pixels`, rows `pitch` pixels apart. The kernels may add zero to
// up to kRowSlack pixels past each row of the piece.
void DrawSpritePiece(const SpritePlan& plan, const PixelRect& piece, std::uint32_t* pixels, int pitch, Kernel kernel,
                     Scratch& scratch);

// Draws `quad` of `texture` into `frame` with `blend`, whole. `bilinear` is the image's
// filter flag. Returns the pixels it covered (empty if it drew nothing, as for what is
// not Drawable).
PixelRect DrawSprite(const Frame& frame, const Texture& texture, const SpriteQuad& quad, BlendMode blend,
                     bool bilinear, Kernel kernel, Scratch& scratch);

}  // namespace gfx::raster
