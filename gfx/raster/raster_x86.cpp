// The fast sprite kernels for x86: SSE2 (8 pixels a step), AVX2 (16 pixels a step) and
// AVX-512 (32 pixels a step), chosen at run time. All compute exactly what FastAddScalar
// computes.
#include "gfx/raster/fast_kernels.h"

#if defined(LUMORA_RASTER_X86)

#include <immintrin.h>

#include <algorithm>

namespace gfx::raster {
namespace {

constexpr int kHRound = 128;  // rounds the horizontal interpolation, >> 8
constexpr int kHShift = 8;
constexpr int kOutRound = 32;  // rounds levels * 64 to levels, >> 6

// Builds the h-table with SSE2: four pairs gathered by hand, one pmaddwd.
__attribute__((target("sse2"))) void BuildHSse2(const FastJob& job) {
  const __m128i round = _mm_set1_epi32(kHRound);
  for (int t = 0; t < job.texelRows; ++t) {
    const std::uint32_t* pairs = job.pairs + static_cast<std::size_t>(t) * job.pairPitch;
    std::int16_t* h = job.h + static_cast<std::size_t>(job.firstTexelRow + t) * job.slots;
    for (int s = 0; s < job.slots; s += 8) {
      const std::int32_t* at = job.columnPair + s;
      const __m128i p0 = _mm_set_epi32(int(pairs[at[3]]), int(pairs[at[2]]), int(pairs[at[1]]), int(pairs[at[0]]));
      const __m128i p1 = _mm_set_epi32(int(pairs[at[7]]), int(pairs[at[6]]), int(pairs[at[5]]), int(pairs[at[4]]));
      const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(job.columnWeight + s));
      const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(job.columnWeight + s + 4));
      const __m128i v0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(p0, w0), round), kHShift);
      const __m128i v1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(p1, w1), round), kHShift);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(h + s), _mm_packs_epi32(v0, v1));
    }
  }
}

// Adds 8 pixels: vertical interpolation, three channel products, saturating add.
__attribute__((target("sse2"))) inline void AddEightSse2(const std::int16_t* h0, const std::int16_t* h1,
                                                         __m128i weight, __m128i mulB, __m128i mulG, __m128i mulR,
                                                         std::uint32_t* pixels) {
  const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0));
  const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1));
  const __m128i delta = _mm_sub_epi16(bottom, top);
  const __m128i alpha = _mm_add_epi16(top, _mm_mulhi_epi16(_mm_add_epi16(delta, delta), weight));
  const __m128i round = _mm_set1_epi16(kOutRound);
  const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(alpha, mulB), round), 6);
  const __m128i g = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(alpha, mulG), round), 6);
  const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(alpha, mulR), round), 6);
  const __m128i br = _mm_packus_epi16(b, r);                     // b0..b7 r0..r7
  const __m128i g0 = _mm_packus_epi16(g, _mm_setzero_si128());   // g0..g7 0..0
  const __m128i bg = _mm_unpacklo_epi8(br, g0);                  // b0 g0 b1 g1 ...
  const __m128i r0 = _mm_unpackhi_epi8(br, g0);                  // r0 0 r1 0 ...
  __m128i* out = reinterpret_cast<__m128i*>(pixels);
  _mm_storeu_si128(out, _mm_adds_epu8(_mm_loadu_si128(out), _mm_unpacklo_epi16(bg, r0)));
  _mm_storeu_si128(out + 1, _mm_adds_epu8(_mm_loadu_si128(out + 1), _mm_unpackhi_epi16(bg, r0)));
}

// One block of 16 h-table columns from two vectors of alpha pairs: the weighted sum,
// rounded. Packing 8 + 8 results keeps frame order because packs works within 128-bit
// lanes and the pixel step undoes it the same way.
__attribute__((target("avx2"))) inline __m256i InterpolateBlockAvx2(__m256i p0, __m256i p1, __m256i w0,
                                                                    __m256i w1) {
  const __m256i round = _mm256_set1_epi32(kHRound);
  const __m256i v0 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p0, w0), round), kHShift);
  const __m256i v1 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p1, w1), round), kHShift);
  // Lanes: [v0 0..3, v1 0..3 | v0 4..7, v1 4..7]; see ContributionsAvx2.
  return _mm256_packs_epi32(v0, v1);
}

// The byte shuffle that turns 16 alpha bytes starting at texel `base` into the alpha
// pairs of eight columns: per column, its left tap's byte and the next one, each
// widened to 16 bits.
__attribute__((target("avx2"))) inline __m256i PairShuffleAvx2(__m256i padded, __m256i base) {
  constexpr int kWidenBoth = static_cast<int>(0x80018000u);  // zero high bytes; + 1 for the right tap
  const __m256i relative = _mm256_sub_epi32(padded, base);
  return _mm256_add_epi32(_mm256_add_epi32(relative, _mm256_slli_epi32(relative, 16)), _mm256_set1_epi32(kWidenBoth));
}

// Whether every left tap lies within 0..14 of `base`, so that both taps are among the
// 16 bytes from it: true for any sprite drawn at its texture's size or larger.
__attribute__((target("avx2"))) inline bool TapsNearAvx2(__m256i padded0, __m256i padded1, __m256i base) {
  const __m256i limit = _mm256_set1_epi32(14);
  const __m256i r0 = _mm256_sub_epi32(padded0, base), r1 = _mm256_sub_epi32(padded1, base);
  const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(r0, limit), r0),
                                          _mm256_cmpeq_epi32(_mm256_min_epu32(r1, limit), r1));
  return _mm256_movemask_epi8(inside) == -1;
}

// One block of 16 h-table columns with AVX2: where the block's taps lie within 16
// texels, each texel row is one 16-byte load and two byte shuffles; elsewhere gathers.
__attribute__((target("avx2"))) void BuildHBlockAvx2(const FastJob& job, int s) {
  const __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.columnPair + s));
  const __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.columnPair + s + 8));
  const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.columnWeight + s));
  const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.columnWeight + s + 8));
  std::int16_t* h = job.h + static_cast<std::size_t>(job.firstTexelRow) * job.slots + s;
  const int first = std::min(job.columnPair[s], job.columnPair[s + 15]);
  const __m256i base = _mm256_set1_epi32(first);
  if (TapsNearAvx2(i0, i1, base)) {
    const __m256i shuffle0 = PairShuffleAvx2(i0, base), shuffle1 = PairShuffleAvx2(i1, base);
    const std::uint8_t* row = job.alphas + first;
    for (int t = 0; t < job.texelRows; ++t, row += job.alphaPitch, h += job.slots) {
      const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
      const __m256i p0 = _mm256_shuffle_epi8(bytes, shuffle0), p1 = _mm256_shuffle_epi8(bytes, shuffle1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), InterpolateBlockAvx2(p0, p1, w0, w1));
    }
  } else {
    const int* pairs = reinterpret_cast<const int*>(job.pairs);
    for (int t = 0; t < job.texelRows; ++t, pairs += job.pairPitch, h += job.slots) {
      const __m256i p0 = _mm256_i32gather_epi32(pairs, i0, 4), p1 = _mm256_i32gather_epi32(pairs, i1, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), InterpolateBlockAvx2(p0, p1, w0, w1));
    }
  }
}

__attribute__((target("avx2"))) void BuildHAvx2(const FastJob& job) {
  for (int s = 0; s < job.slots; s += 16) BuildHBlockAvx2(job, s);
}

// Two blocks of 16 h-table columns at once, A in the low and B in the high 256 bits,
// each laid out as BuildHBlockAvx2 lays it out. False, and nothing built, unless the
// taps of each block lie within 16 texels of its own first one.
__attribute__((target("avx512bw"))) bool BuildHBlockPairAvx512(const FastJob& job, int s) {
  // The masked forms of the 32-bit shifts: the plain ones trip this compiler's
  // uninitialised-value warning inside its own header.
  constexpr __mmask16 kAll = 0xffff;
  const __m512i a = _mm512_loadu_si512(job.columnPair + s), b = _mm512_loadu_si512(job.columnPair + s + 16);
  const int firstA = std::min(job.columnPair[s], job.columnPair[s + 15]);
  const int firstB = std::min(job.columnPair[s + 16], job.columnPair[s + 31]);
  const __m512i base = _mm512_mask_set1_epi32(_mm512_set1_epi32(firstA), 0xff00, firstB);
  // Columns 0-7 of each block, and columns 8-15 of each.
  const __m512i lowHalves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i highHalves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  const __m512i relative0 = _mm512_sub_epi32(_mm512_permutex2var_epi64(a, lowHalves, b), base);
  const __m512i relative1 = _mm512_sub_epi32(_mm512_permutex2var_epi64(a, highHalves, b), base);
  const __m512i limit = _mm512_set1_epi32(14);
  if ((_mm512_cmple_epu32_mask(relative0, limit) & _mm512_cmple_epu32_mask(relative1, limit)) != 0xffff) return false;
  const __m512i widen = _mm512_set1_epi32(static_cast<int>(0x80018000u));  // as PairShuffleAvx2
  const __m512i shuffle0 = _mm512_add_epi32(_mm512_add_epi32(relative0, _mm512_maskz_slli_epi32(kAll, relative0, 16)), widen);
  const __m512i shuffle1 = _mm512_add_epi32(_mm512_add_epi32(relative1, _mm512_maskz_slli_epi32(kAll, relative1, 16)), widen);
  const __m512i wa = _mm512_loadu_si512(job.columnWeight + s), wb = _mm512_loadu_si512(job.columnWeight + s + 16);
  const __m512i w0 = _mm512_permutex2var_epi64(wa, lowHalves, wb);
  const __m512i w1 = _mm512_permutex2var_epi64(wa, highHalves, wb);
  const __m512i round = _mm512_set1_epi32(kHRound);
  std::int16_t* h = job.h + static_cast<std::size_t>(job.firstTexelRow) * job.slots + s;
  const std::uint8_t* row = job.alphas;
  for (int t = 0; t < job.texelRows; ++t, row += job.alphaPitch, h += job.slots) {
    const __m128i bytesA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + firstA));
    const __m128i bytesB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + firstB));
    const __m512i bytes = _mm512_mask_broadcast_i32x4(_mm512_maskz_broadcast_i32x4(0x00ff, bytesA), 0xff00, bytesB);
    const __m512i p0 = _mm512_shuffle_epi8(bytes, shuffle0), p1 = _mm512_shuffle_epi8(bytes, shuffle1);
    const __m512i v0 = _mm512_maskz_srai_epi32(kAll, _mm512_add_epi32(_mm512_madd_epi16(p0, w0), round), kHShift);
    const __m512i v1 = _mm512_maskz_srai_epi32(kAll, _mm512_add_epi32(_mm512_madd_epi16(p1, w1), round), kHShift);
    _mm512_storeu_si512(h, _mm512_packs_epi32(v0, v1));
  }
  return true;
}

__attribute__((target("avx512bw"))) void BuildHAvx512(const FastJob& job) {
  int s = 0;
  for (; s + 32 <= job.slots; s += 32) {
    if (BuildHBlockPairAvx512(job, s)) continue;
    BuildHBlockAvx2(job, s);
    BuildHBlockAvx2(job, s + 16);
  }
  if (s < job.slots) BuildHBlockAvx2(job, s);
}

// The contributions of 16 pixels as two vectors of eight XRGB pixels, in frame order:
// vertical interpolation, three channel products. The h-table holds columns in the lane
// order BuildHAvx2 leaves, and the in-lane unpacks bring them back to frame order. Every
// contribution is at most 255, so green can be moved into the high byte beside blue.
struct SixteenAvx2 {
  __m256i first, second;
};
__attribute__((target("avx2"))) inline SixteenAvx2 ContributionsAvx2(const std::int16_t* h0, const std::int16_t* h1,
                                                                     __m256i weight, __m256i mulB, __m256i mulG,
                                                                     __m256i mulR) {
  const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0));
  const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1));
  const __m256i delta = _mm256_sub_epi16(bottom, top);
  const __m256i alpha = _mm256_add_epi16(top, _mm256_mulhi_epi16(_mm256_add_epi16(delta, delta), weight));
  const __m256i round = _mm256_set1_epi16(kOutRound);
  const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(alpha, mulB), round), 6);
  // (x + 32) >> 6 << 8 as ((x + 32) << 2) with the low byte cleared; x + 32 < 2^14.
  const __m256i g = _mm256_and_si256(_mm256_slli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(alpha, mulG), round), 2),
                                     _mm256_set1_epi16(static_cast<short>(0xff00)));
  const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(alpha, mulR), round), 6);
  const __m256i bg = _mm256_or_si256(b, g);
  return {_mm256_unpacklo_epi16(bg, r), _mm256_unpackhi_epi16(bg, r)};
}

__attribute__((target("avx2"))) inline void AddSaturatingAvx2(std::uint32_t* pixels, __m256i add) {
  __m256i* at = reinterpret_cast<__m256i*>(pixels);
  _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), add));
}

// What the row loops read of a job, copied so that the compiler keeps it in registers:
// read through the job, every pixel store could have changed an int in it.
struct RowLoop {
  explicit RowLoop(const FastJob& job)
      : firstPixel(job.firstPixel), h(job.h), rowTexel(job.rowTexel), rowWeight(job.rowWeight), pitch(job.pitch),
        columns(job.columns), rows(job.rows), slots(job.slots) {}
  std::uint32_t* firstPixel;
  const std::int16_t* h;
  const std::int32_t* rowTexel;
  const std::int16_t* rowWeight;
  int pitch, columns, rows, slots;
};

// The AVX2 step for the last 16 columns or fewer of a row.
__attribute__((target("avx2"))) inline void AddLastColumnsAvx2(const std::int16_t* h0, const std::int16_t* h1,
                                                               __m256i weight, __m256i mulB, __m256i mulG,
                                                               __m256i mulR, std::uint32_t* pixels, int left) {
  const SixteenAvx2 add = ContributionsAvx2(h0, h1, weight, mulB, mulG, mulR);
  AddSaturatingAvx2(pixels, add.first);
  if (left > 8) AddSaturatingAvx2(pixels + 8, add.second);
}

// Adds 32 pixels, the last `left` - 16 of them (1 to 16) under a mask: the same
// arithmetic as ContributionsAvx2 on two h-table blocks at once. The in-lane unpacks
// leave pixels 0-7 and 16-23 in one vector and 8-15 and 24-31 in the other; a 128-bit
// lane shuffle puts them back in frame order.
__attribute__((target("avx512bw"))) inline void AddThirtyTwoAvx512(const std::int16_t* h0, const std::int16_t* h1,
                                                                   __m512i weight, __m512i mulB, __m512i mulG,
                                                                   __m512i mulR, std::uint32_t* pixels, int left) {
  const __m512i top = _mm512_loadu_si512(h0);
  const __m512i delta = _mm512_sub_epi16(_mm512_loadu_si512(h1), top);
  const __m512i alpha = _mm512_add_epi16(top, _mm512_mulhi_epi16(_mm512_add_epi16(delta, delta), weight));
  const __m512i round = _mm512_set1_epi16(kOutRound);
  const __m512i b = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(alpha, mulB), round), 6);
  const __m512i g = _mm512_and_si512(_mm512_slli_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(alpha, mulG), round), 2),
                                     _mm512_set1_epi16(static_cast<short>(0xff00)));
  const __m512i r = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(alpha, mulR), round), 6);
  const __m512i bg = _mm512_or_si512(b, g);
  const __m512i low = _mm512_unpacklo_epi16(bg, r), high = _mm512_unpackhi_epi16(bg, r);
  // Quadwords 0-7 are `low`'s, 8-15 `high`'s.
  const __m512i first = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11), high);
  const __m512i second = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15), high);
  _mm512_storeu_si512(pixels, _mm512_adds_epu8(_mm512_loadu_si512(pixels), first));
  const __mmask16 rest = left >= 32 ? __mmask16(0xffff) : __mmask16((1u << (left - 16)) - 1);
  _mm512_mask_storeu_epi32(pixels + 16, rest, _mm512_adds_epu8(_mm512_maskz_loadu_epi32(rest, pixels + 16), second));
}

}  // namespace

// Eight taps a step: positions in two vectors of four 64-bit lanes, whose high halves
// are the whole parts, gathered into one vector of eight, then clamped as
// StepTapsScalar clamps them.
__attribute__((target("avx2"))) void StepTapsAvx2(const TapRun& run, std::int32_t* padded, std::int32_t* weight) {
  // Lanes past `count` may wrap around; they are written to the slack and never read.
  const auto step = static_cast<std::uint64_t>(run.step);
  const auto at = [&](std::uint64_t k) { return static_cast<long long>(static_cast<std::uint64_t>(run.position) + k * step); };
  __m256i first = _mm256_set_epi64x(at(3), at(2), at(1), at(0));
  __m256i second = _mm256_set_epi64x(at(7), at(6), at(5), at(4));
  const __m256i advance = _mm256_set1_epi64x(static_cast<long long>(8 * step));
  const __m128i shift = _mm_cvtsi32_si128(run.weightBits);
  const __m256i one = _mm256_set1_epi32(1), size = _mm256_set1_epi32(run.size);
  const __m256i fractionMask = _mm256_set1_epi32((1 << run.weightBits) - 1);
  const __m256i pairOne = _mm256_set1_epi32(run.pairOne);
  for (int k = 0; k < run.count; k += 8) {
    // Per lane [first 0, 1, second 0, 1 | first 2, 3, second 2, 3], then in order.
    const __m256i mixed = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i fixed = _mm256_permute4x64_epi64(mixed, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i tap = _mm256_add_epi32(_mm256_sra_epi32(fixed, shift), one);
    const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(tap, _mm256_setzero_si256()), size);
    const __m256i inside = _mm256_cmpeq_epi32(clamped, tap);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(padded + k), clamped);
    const __m256i w = _mm256_and_si256(_mm256_and_si256(fixed, fractionMask), inside);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(weight + k),
                        run.pairOne != 0 ? _mm256_or_si256(_mm256_sub_epi32(pairOne, w), _mm256_slli_epi32(w, 16)) : w);
    first = _mm256_add_epi64(first, advance);
    second = _mm256_add_epi64(second, advance);
  }
}

__attribute__((target("sse2"))) void FastAddSse2(const FastJob& job) {
  BuildHSse2(job);
  const __m128i mulB = _mm_set1_epi16(static_cast<short>(job.mulBlue));
  const __m128i mulG = _mm_set1_epi16(static_cast<short>(job.mulGreen));
  const __m128i mulR = _mm_set1_epi16(static_cast<short>(job.mulRed));
  for (int j = 0; j < job.rows; ++j) {
    const std::int16_t* h0 = job.h + static_cast<std::size_t>(job.rowTexel[j]) * job.slots;
    const std::int16_t* h1 = h0 + job.slots;
    const __m128i weight = _mm_set1_epi16(job.rowWeight[j]);
    std::uint32_t* pixels = job.firstPixel + static_cast<std::ptrdiff_t>(j) * job.pitch;
    for (int s = 0; s < job.columns; s += 8) AddEightSse2(h0 + s, h1 + s, weight, mulB, mulG, mulR, pixels + s);
  }
}

__attribute__((target("avx2"))) void FastAddAvx2(const FastJob& job) {
  BuildHAvx2(job);
  const __m256i mulB = _mm256_set1_epi16(static_cast<short>(job.mulBlue));
  const __m256i mulG = _mm256_set1_epi16(static_cast<short>(job.mulGreen));
  const __m256i mulR = _mm256_set1_epi16(static_cast<short>(job.mulRed));
  const RowLoop loop(job);
  for (int j = 0; j < loop.rows; ++j) {
    const std::int16_t* h0 = loop.h + static_cast<std::size_t>(loop.rowTexel[j]) * loop.slots;
    const std::int16_t* h1 = h0 + loop.slots;
    const __m256i weight = _mm256_set1_epi16(loop.rowWeight[j]);
    std::uint32_t* pixels = loop.firstPixel + static_cast<std::ptrdiff_t>(j) * loop.pitch;
    int s = 0;
    for (; s + 8 < loop.columns; s += 16) {
      const SixteenAvx2 add = ContributionsAvx2(h0 + s, h1 + s, weight, mulB, mulG, mulR);
      AddSaturatingAvx2(pixels + s, add.first);
      AddSaturatingAvx2(pixels + s + 8, add.second);
    }
    // Eight columns or fewer left: the pixels past them are not read or written.
    if (s < loop.columns) AddSaturatingAvx2(pixels + s, ContributionsAvx2(h0 + s, h1 + s, weight, mulB, mulG, mulR).first);
  }
}

// More than 16 columns left: a 32-column step, which reads h-table slots that exist
// because slots are the columns rounded up to 16. The last 16 or fewer take the AVX2 step.
__attribute__((target("avx512bw"))) void FastAddAvx512(const FastJob& job) {
  BuildHAvx512(job);
  const __m512i mulB = _mm512_set1_epi16(static_cast<short>(job.mulBlue));
  const __m512i mulG = _mm512_set1_epi16(static_cast<short>(job.mulGreen));
  const __m512i mulR = _mm512_set1_epi16(static_cast<short>(job.mulRed));
  const __m256i mulB16 = _mm256_set1_epi16(static_cast<short>(job.mulBlue));
  const __m256i mulG16 = _mm256_set1_epi16(static_cast<short>(job.mulGreen));
  const __m256i mulR16 = _mm256_set1_epi16(static_cast<short>(job.mulRed));
  const RowLoop loop(job);
  for (int j = 0; j < loop.rows; ++j) {
    const std::int16_t* h0 = loop.h + static_cast<std::size_t>(loop.rowTexel[j]) * loop.slots;
    const std::int16_t* h1 = h0 + loop.slots;
    std::uint32_t* pixels = loop.firstPixel + static_cast<std::ptrdiff_t>(j) * loop.pitch;
    const __m512i weight = _mm512_set1_epi16(loop.rowWeight[j]);
    int s = 0;
    for (; loop.columns - s > 16; s += 32) {
      AddThirtyTwoAvx512(h0 + s, h1 + s, weight, mulB, mulG, mulR, pixels + s, loop.columns - s);
    }
    if (s < loop.columns) {
      AddLastColumnsAvx2(h0 + s, h1 + s, _mm256_set1_epi16(loop.rowWeight[j]), mulB16, mulG16, mulR16, pixels + s,
                         loop.columns - s);
    }
  }
}

}  // namespace gfx::raster

#endif  // LUMORA_RASTER_X86
