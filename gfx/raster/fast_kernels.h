// Inside the rasteriser: the fast path's fixed-point scales, the job a fast kernel is
// handed, and the kernels themselves (portable, SSE2, AVX2, AVX-512), which all compute
// the same frame. For the rasteriser's own files; the CPU back-end uses raster.h.
#pragma once

#include <cstdint>

#include "gfx/raster/raster.h"

namespace gfx::raster {

// Fixed-point scales of the fast path.
inline constexpr int kColumnWeightBits = 14;  // horizontal weights; 14 bits fit pmaddwd
inline constexpr int kColumnWeightOne = 1 << kColumnWeightBits;
inline constexpr int kRowWeightBits = 15;  // vertical weights, for a 16-bit mulhi
inline constexpr int kRowWeightOne = 1 << kRowWeightBits;
inline constexpr int kAlphaFractionBits = 6;      // interpolated alpha is alpha * 64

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

// The fast kernels: build the h-table, then add the sprite row by row.
void FastAddScalar(const FastJob& job);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define LUMORA_RASTER_X86 1
void FastAddSse2(const FastJob& job);
void FastAddAvx2(const FastJob& job);
void FastAddAvx512(const FastJob& job);
void StepTapsAvx2(const TapRun& run, std::int32_t* padded, std::int32_t* weight);
#endif

}  // namespace gfx::raster
