// The fast sprite kernel for WebAssembly SIMD (128-bit vectors, 8 pixels a step), built
// into the page's SIMD variant with -msimd128. Computes exactly what FastAddScalar computes.
#include "gfx/raster/fast_kernels.h"

#if defined(LUMORA_RASTER_WASM_SIMD)

#include <wasm_simd128.h>

#include <algorithm>

namespace gfx::raster {
namespace {

constexpr int kNearTaps = 14;  // a block's left taps within this many texels share one 16-byte load

// Eight h-table columns from two vectors of four alpha pairs and their weight pairs: the
// weighted sum of each pair, rounded.
v128_t InterpolateEight(v128_t pairs0, v128_t pairs1, v128_t weights0, v128_t weights1) {
  const v128_t round = wasm_i32x4_splat(kHRound);
  const v128_t v0 = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_dot_i16x8(pairs0, weights0), round), kHShift);
  const v128_t v1 = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_dot_i16x8(pairs1, weights1), round), kHShift);
  return wasm_i16x8_narrow_i32x4(v0, v1);
}

// The swizzle that turns 16 alpha bytes starting at texel `base` into the alpha pairs of
// four columns: per column its left tap's byte and the next one, each widened to 16 bits
// by an index past the vector's end, which reads 0.
v128_t PairSwizzle(v128_t padded, v128_t base) {
  constexpr int kWidenBoth = static_cast<int>(0x80018000u);  // zero high bytes; + 1 for the right tap
  const v128_t relative = wasm_i32x4_sub(padded, base);
  return wasm_i32x4_add(wasm_i32x4_add(relative, wasm_i32x4_shl(relative, 16)), wasm_i32x4_splat(kWidenBoth));
}

// Whether every left tap of the eight columns lies within 0..14 of the block's first,
// so that both taps of each are among the 16 bytes from it.
bool TapsNear(const std::int32_t* columnPair, int first) {
  for (int k = 0; k < 8; ++k) {
    const auto relative = static_cast<unsigned>(columnPair[k] - first);
    if (relative > static_cast<unsigned>(kNearTaps)) return false;
  }
  return true;
}

// Eight h-table columns, every texel row: where the taps lie close together one 16-byte
// load and two swizzles a row, elsewhere the pairs read one by one.
void BuildHEight(const FastJob& job, int s) {
  const std::int32_t* at = job.columnPair + s;
  const v128_t weights0 = wasm_v128_load(job.columnWeight + s);
  const v128_t weights1 = wasm_v128_load(job.columnWeight + s + 4);
  std::int16_t* h = job.h + static_cast<std::size_t>(job.firstTexelRow) * job.slots + s;
  const int first = std::min(at[0], at[7]);
  if (TapsNear(at, first)) {
    const v128_t base = wasm_i32x4_splat(first);
    const v128_t swizzle0 = PairSwizzle(wasm_v128_load(at), base);
    const v128_t swizzle1 = PairSwizzle(wasm_v128_load(at + 4), base);
    const std::uint8_t* row = job.alphas + first;
    for (int t = 0; t < job.texelRows; ++t, row += job.alphaPitch, h += job.slots) {
      const v128_t bytes = wasm_v128_load(row);
      const v128_t pairs0 = wasm_i8x16_swizzle(bytes, swizzle0), pairs1 = wasm_i8x16_swizzle(bytes, swizzle1);
      wasm_v128_store(h, InterpolateEight(pairs0, pairs1, weights0, weights1));
    }
    return;
  }
  const std::uint32_t* pairs = job.pairs;
  for (int t = 0; t < job.texelRows; ++t, pairs += job.pairPitch, h += job.slots) {
    const v128_t pairs0 = wasm_u32x4_make(pairs[at[0]], pairs[at[1]], pairs[at[2]], pairs[at[3]]);
    const v128_t pairs1 = wasm_u32x4_make(pairs[at[4]], pairs[at[5]], pairs[at[6]], pairs[at[7]]);
    wasm_v128_store(h, InterpolateEight(pairs0, pairs1, weights0, weights1));
  }
}

// The high 16 bits of each 32-bit lane of two vectors, as eight 16-bit lanes.
v128_t HighHalves(v128_t low, v128_t high) { return wasm_i16x8_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15); }

// (a * b) >> 16 per lane, signed.
v128_t MulHighSigned(v128_t a, v128_t b) {
  return HighHalves(wasm_i32x4_extmul_low_i16x8(a, b), wasm_i32x4_extmul_high_i16x8(a, b));
}

// One channel's contribution in levels: ((alpha * mul) >> 16 + 32) >> 6, unsigned.
v128_t Channel(v128_t alpha, v128_t mul) {
  const v128_t product = HighHalves(wasm_u32x4_extmul_low_u16x8(alpha, mul), wasm_u32x4_extmul_high_u16x8(alpha, mul));
  return wasm_u16x8_shr(wasm_i16x8_add(product, wasm_i16x8_splat(kOutRound)), kOutShift);
}

struct Multipliers {
  v128_t blue, green, red;
};

// Adds 8 pixels: vertical interpolation, three channel products, saturating add. Every
// contribution is at most 255, so narrowing keeps it whole.
void AddEight(const std::int16_t* h0, const std::int16_t* h1, v128_t weight, const Multipliers& mul,
              std::uint32_t* pixels) {
  const v128_t top = wasm_v128_load(h0);
  const v128_t delta = wasm_i16x8_sub(wasm_v128_load(h1), top);
  const v128_t alpha = wasm_i16x8_add(top, MulHighSigned(wasm_i16x8_add(delta, delta), weight));
  const v128_t blueRed = wasm_u8x16_narrow_i16x8(Channel(alpha, mul.blue), Channel(alpha, mul.red));
  const v128_t greenZero = wasm_u8x16_narrow_i16x8(Channel(alpha, mul.green), wasm_i16x8_splat(0));
  // Bytes b, g, r, 0 per pixel: blue i at i, red i at 8 + i, green i at 16 + i, a zero at 24.
  const v128_t first = wasm_i8x16_shuffle(blueRed, greenZero, 0, 16, 8, 24, 1, 17, 9, 24, 2, 18, 10, 24, 3, 19, 11, 24);
  const v128_t second = wasm_i8x16_shuffle(blueRed, greenZero, 4, 20, 12, 24, 5, 21, 13, 24, 6, 22, 14, 24, 7, 23, 15, 24);
  wasm_v128_store(pixels, wasm_u8x16_add_sat(wasm_v128_load(pixels), first));
  wasm_v128_store(pixels + 4, wasm_u8x16_add_sat(wasm_v128_load(pixels + 4), second));
}

}  // namespace

// Eight columns a step; past the last column the padding slots add zero to the row's
// slack, as the other fast kernels do.
void FastAddWasmSimd(const FastJob& job) {
  for (int s = 0; s < job.slots; s += 8) BuildHEight(job, s);
  const Multipliers mul{wasm_u16x8_splat(job.mulBlue), wasm_u16x8_splat(job.mulGreen), wasm_u16x8_splat(job.mulRed)};
  const std::int16_t* h = job.h;
  const int slots = job.slots, columns = job.columns, pitch = job.pitch;
  for (int j = 0; j < job.rows; ++j) {
    const std::int16_t* h0 = h + static_cast<std::size_t>(job.rowTexel[j]) * slots;
    const std::int16_t* h1 = h0 + slots;
    const v128_t weight = wasm_i16x8_splat(job.rowWeight[j]);
    std::uint32_t* pixels = job.firstPixel + static_cast<std::ptrdiff_t>(j) * pitch;
    for (int s = 0; s < columns; s += 8) AddEight(h0 + s, h1 + s, weight, mul, pixels + s);
  }
}

}  // namespace gfx::raster

#endif  // LUMORA_RASTER_WASM_SIMD
