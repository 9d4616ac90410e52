// The memory floor: the cheapest possible pass over the pixels a steady frame touches,
// with the widest vectors the processor has.
#include "bench/memory_floor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMORA_FLOOR_X86 1
#endif

#include <algorithm>
#include <cstddef>

namespace bench {
namespace {

constexpr int kCacheLineBytes = 64;
constexpr std::uint32_t kOneLevel = 0x00010101u;

std::uint32_t AddSaturating(std::uint32_t pixel) {
  std::uint32_t out = pixel & 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= std::min<std::uint32_t>(((pixel >> shift) & 0xff) + 1, 255) << shift;
  }
  return out;
}

#if defined(LUMORA_FLOOR_X86)
// Eight pixels a step, the rest one by one: no pixel outside the row is read or written.
__attribute__((target("avx2"))) void AddRowAvx2(std::uint32_t* row, int count) {
  const __m256i one = _mm256_set1_epi32(static_cast<int>(kOneLevel));
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    auto* at = reinterpret_cast<__m256i*>(row + x);
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), one));
  }
  for (; x < count; ++x) row[x] = AddSaturating(row[x]);
}
// Sixteen pixels a step, the last ones under a mask: the widest pass this processor has.
__attribute__((target("avx512bw"))) void AddRowAvx512(std::uint32_t* row, int count) {
  const __m512i one = _mm512_set1_epi32(static_cast<int>(kOneLevel));
  for (int x = 0; x < count; x += 16) {
    const __mmask16 mask = count - x >= 16 ? __mmask16(0xffff) : __mmask16((1u << (count - x)) - 1);
    _mm512_mask_storeu_epi32(row + x, mask, _mm512_adds_epu8(_mm512_maskz_loadu_epi32(mask, row + x), one));
  }
}
#endif

void AddRow(std::uint32_t* row, int count) {
#if defined(LUMORA_FLOOR_X86)
  static const bool wide = __builtin_cpu_supports("avx512bw");
  if (wide) return AddRowAvx512(row, count);
  if (__builtin_cpu_supports("avx2")) return AddRowAvx2(row, count);
#endif
  for (int x = 0; x < count; ++x) row[x] = AddSaturating(row[x]);
}

}  // namespace

MemoryFloor::MemoryFloor(const std::vector<gfx::SpriteQuad>& quads, int width, int height)
    : pixels_(static_cast<std::size_t>(width) * height, 0), width_(width) {
  for (const gfx::SpriteQuad& quad : quads) {
    const gfx::raster::PixelRect rect = gfx::raster::CoveredPixels(quad, width, height);
    if (rect.Empty()) continue;
    rects_.push_back(rect);
    touched_ += long(rect.right - rect.left) * (rect.bottom - rect.top);
  }
}

void MemoryFloor::AddOnce() {
  for (const gfx::raster::PixelRect& rect : rects_) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      AddRow(pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_ + rect.left, rect.right - rect.left);
    }
  }
}

void MemoryFloor::EvictFrame() { EvictFromCaches(pixels_.data(), pixels_.size() * sizeof(std::uint32_t)); }

void EvictFromCaches(const void* data, std::size_t bytes) {
#if defined(LUMORA_FLOOR_X86)
  const auto* first = static_cast<const char*>(data);
  for (std::size_t offset = 0; offset < bytes; offset += kCacheLineBytes) _mm_clflush(first + offset);
  _mm_mfence();
#else
  (void)data, (void)bytes;  // elsewhere the cold cases measure a warm frame
#endif
}

}  // namespace bench
