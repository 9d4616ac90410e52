// The CPU back-end's rasteriser: one textured, tinted sprite into an XRGB8888 frame.
// Fast path: additive, bilinear, single-colour texture (the glow sprite), in fixed point
// with a portable kernel and SSE2, AVX2, AVX-512 and WebAssembly SIMD kernels that give
// bit-identical frames. Anything else (nearest sampling, multi-coloured textures, solid blend) takes an
// exact path in double precision.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/backend.h"
#include "gfx/image.h"
#include "gfx/raster/kernel.h"

namespace gfx::raster {

// Fixed-point scales of the fast path.
inline constexpr int kColumnWeightBits = 14;  // horizontal weights; 14 bits fit pmaddwd
inline constexpr int kColumnWeightOne = 1 << kColumnWeightBits;
inline constexpr int kRowWeightBits = 15;  // vertical weights, for a 16-bit mulhi
inline constexpr int kRowWeightOne = 1 << kRowWeightBits;
inline constexpr int kAlphaFractionBits = 6;      // interpolated alpha is alpha * 64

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

// The frame the kernels draw into. Rows may be overrun by up to kRowSlack pixels at
// the right: the fast kernels work in blocks of 16 and add zero to pixels past a
// sprite's right edge, so the buffer needs that slack after its last row.
struct Frame {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;  // pitch in pixels
};
inline constexpr int kRowSlack = 16;

// One sprite prepared for a fast kernel. Columns are in frame order; `slots` is the
// column count rounded up to 16, the padding slots weighing both taps of the last
// column's pair with 0.
struct FastJob {
  std::uint32_t* firstPixel = nullptr;  // the covered rectangle's top-left pixel
  int pitch = 0;
  int columns = 0, rows = 0, slots = 0;
  const std::int32_t* columnPair = nullptr;     // per slot: entry within a pair row
  const std::uint32_t* columnWeight = nullptr;  // per slot: (one - w) | w << 16
  const std::int32_t* rowTexel = nullptr;       // per row: padded texel row (= h-table row) of the upper tap
  const std::int16_t* rowWeight = nullptr;      // per row: weight of the lower tap
  const std::uint32_t* pairs = nullptr;         // alpha pairs of the first texel row used
  int pairPitch = 0;
  const std::uint8_t* alphas = nullptr;         // alpha bytes of the first texel row used
  int alphaPitch = 0;
  int firstTexelRow = 0;       // the first padded texel row used
  int texelRows = 0;           // texel rows used from it
  // Scratch: rows of `slots` horizontally interpolated alphas, one per padded texel row;
  // rows firstTexelRow to firstTexelRow + texelRows - 1 are filled.
  std::int16_t* h = nullptr;
  // Per channel: (alpha * 64) * mul / 65536 is the contribution in levels * 64.
  std::uint16_t mulRed = 0, mulGreen = 0, mulBlue = 0;
};

// Taps stepped along one axis: the texel coordinate of pixel k, in 32.32 fixed point of
// 2^-weightBits texel steps, is position + k * step; its whole part fits 32 bits. Writes,
// for k < count, the padded index of the upper-left tap (clamped to 0..size) and the
// other tap's weight w (0 where clamped), or with a `pairOne` the pair of weights
// (pairOne - w) | w << 16. Both arrays have room for count rounded up to 8.
struct TapRun {
  std::int64_t position = 0, step = 0;
  int count = 0, size = 0, weightBits = 0;
  std::int32_t pairOne = 0;
};
void StepTapsScalar(const TapRun& run, std::int32_t* padded, std::int32_t* weight);

// Scratch memory of the fast path, kept between sprites so drawing does not allocate.
struct Scratch {
  std::vector<std::int32_t> tapWeight;
  std::vector<std::int32_t> columnPair;
  std::vector<std::uint32_t> columnWeight;
  std::vector<std::int32_t> rowTexel;
  std::vector<std::int16_t> rowWeight;
  std::vector<std::int16_t> h;
};

// Draws `quad` of `texture` into `frame` with `blend`. `bilinear` is the image's filter
// flag. Returns the pixels it covered (empty if it drew nothing).
PixelRect DrawSprite(const Frame& frame, const Texture& texture, const SpriteQuad& quad, BlendMode blend,
                     bool bilinear, Kernel kernel, Scratch& scratch);

// The fast kernels: build the h-table, then add the sprite row by row.
void FastAddScalar(const FastJob& job);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define LUMORA_RASTER_X86 1
void FastAddSse2(const FastJob& job);
void FastAddAvx2(const FastJob& job);
void FastAddAvx512(const FastJob& job);
void StepTapsAvx2(const TapRun& run, std::int32_t* padded, std::int32_t* weight);
#endif
#if defined(__wasm_simd128__)
#define LUMORA_RASTER_WASM_SIMD 1
void FastAddWasmSimd(const FastJob& job);
#endif

}  // namespace gfx::raster
