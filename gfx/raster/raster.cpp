// The CPU rasteriser: coverage, texture preparation, sprite set-up for the fast kernels
// and the portable fixed-point kernel.
#include "gfx/raster/raster.h"

#include <algorithm>
#include <cmath>

#include "gfx/raster/fast_kernels.h"

namespace gfx::raster {
namespace {

constexpr int kBytesPerTexel = 4;
constexpr int kMaxTextureSide = 1 << 14;  // texels; larger images get no texture
constexpr int kBlock = 16;                // pixels a fast kernel handles at once

// Sprite corners are snapped to a 1/256-pixel grid before coverage is decided, as a GPU
// rasteriser does with its sub-pixel precision.
constexpr double kSubpixelSteps = 256.0;
double Snap(double coordinate) { return std::nearbyint(coordinate * kSubpixelSteps) / kSubpixelSteps; }

// Pixel i's centre is i + 0.5. The first pixel whose centre is at or after `edge`, and
// the first whose centre is strictly after it.
double FirstCentreAtOrAfter(double edge) { return std::ceil(edge - 0.5); }
double FirstCentreAfter(double edge) { return std::floor(edge - 0.5) + 1.0; }

int ClampToInt(double value, int low, int high) {
  if (!(value > low)) return low;  // NaN too
  if (value > high) return high;
  return static_cast<int>(value);
}

const std::uint8_t* PaddedTexel(const Texture& texture, int paddedX, int paddedY) {
  return &texture.rgba[(static_cast<std::size_t>(paddedY) * texture.paddedWidth + paddedX) * kBytesPerTexel];
}

// Whether the image has pixels for every row it claims, within the largest texture side.
bool HasTexturePixels(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxTextureSide || image.height > kMaxTextureSide) {
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * kBytesPerTexel;
  return image.pitch >= static_cast<std::int32_t>(rowBytes) &&
         image.pixels.size() >= static_cast<std::size_t>(image.pitch) * (image.height - 1) + rowBytes;
}

// The image's texels into the padded texture: transparent black where the texture is
// larger than the image, and a border repeating the texture's edge texels.
void CopyPaddedTexels(const Image& image, Texture& texture) {
  auto texel = [&](int x, int y) -> const std::uint8_t* {
    static constexpr std::uint8_t kTransparent[kBytesPerTexel] = {0, 0, 0, 0};
    if (x >= image.width || y >= image.height) return kTransparent;
    return &image.pixels[static_cast<std::size_t>(y) * image.pitch + static_cast<std::size_t>(x) * kBytesPerTexel];
  };
  texture.rgba.assign(static_cast<std::size_t>(texture.paddedWidth) * texture.paddedHeight * kBytesPerTexel, 0);
  for (int py = 0; py < texture.paddedHeight; ++py) {
    const int y = std::clamp(py - 1, 0, texture.height - 1);
    for (int px = 0; px < texture.paddedWidth; ++px) {
      const int x = std::clamp(px - 1, 0, texture.width - 1);
      std::copy_n(texel(x, y), kBytesPerTexel, &texture.rgba[(std::size_t(py) * texture.paddedWidth + px) * 4]);
    }
  }
}

// Whether every texel has the first texel's colour (only alpha varies): the fast path's
// condition.
void FindSingleColour(Texture& texture) {
  const std::uint8_t* first = texture.rgba.data();
  texture.singleColour = true;
  for (std::size_t i = 0; i < texture.rgba.size(); i += kBytesPerTexel) {
    if (!std::equal(first, first + 3, &texture.rgba[i])) texture.singleColour = false;
  }
  texture.red = first[0], texture.green = first[1], texture.blue = first[2];
}

// The alpha of each texel beside its right neighbour's, as the fast kernels read them.
void PairAlphas(Texture& texture) {
  texture.pairPitch = texture.paddedWidth;
  texture.alphaPairs.assign(static_cast<std::size_t>(texture.pairPitch) * texture.paddedHeight, 0);
  for (int py = 0; py < texture.paddedHeight; ++py) {
    for (int p = 0; p <= texture.width; ++p) {
      const std::uint32_t left = PaddedTexel(texture, p, py)[3];
      const std::uint32_t right = PaddedTexel(texture, p + 1, py)[3];
      texture.alphaPairs[std::size_t(py) * texture.pairPitch + p] = left | right << 16;
    }
  }
}

// The alpha bytes alone, row by row, for kernels that pick taps out of a row by shuffling.
void RowAlphas(Texture& texture) {
  texture.alphaPitch = texture.paddedWidth + kAlphaRowSlack;
  texture.alphaRows.assign(static_cast<std::size_t>(texture.alphaPitch) * texture.paddedHeight, 0);
  for (int py = 0; py < texture.paddedHeight; ++py) {
    for (int px = 0; px < texture.paddedWidth; ++px) {
      texture.alphaRows[std::size_t(py) * texture.alphaPitch + px] = PaddedTexel(texture, px, py)[3];
    }
  }
}

// Texture-space coordinate of a pixel centre along one axis: 0 at the quad's first
// edge, `extent` (u1 * texture size) at its second, texel centres at i + 0.5.
struct AxisMap {
  double origin, scale;
  double At(int pixel) const { return (pixel + 0.5 - origin) * scale; }
};
AxisMap MakeAxisMap(float first, float second, float texCoordEnd, int textureSize) {
  const double span = static_cast<double>(second) - first;
  return {static_cast<double>(first), static_cast<double>(texCoordEnd) * textureSize / span};
}

std::uint16_t ChannelMultiplier(int texelColour, int tint, int alphaByte) {
  // contribution (levels) = alpha * texel * tint * alphaByte / 255^3, alpha in 0..255
  const double factor = double(texelColour) * tint * alphaByte / (255.0 * 255.0 * 255.0);
  return static_cast<std::uint16_t>(std::min(65535.0, std::floor(factor * 65536.0 + 0.5)));
}

// The upper-left tap of a bilinear sample as a padded texel index (0 to size) and the
// other tap's weight in steps of 2^-weightBits, from the sample's texel coordinate
// (texel centres at i + 0.5) in those steps, less half a texel, rounded to a step.
// Outside the texture both taps fall on the edge texel with weight 0.
struct Tap {
  int padded, weight;
};
Tap TapFromFixed(std::int64_t fixed, int size, int weightBits) {
  const std::int64_t tap = fixed >> weightBits;  // floor
  if (tap + 1 < 0) return {0, 0};
  if (tap + 1 > size) return {size, 0};
  return {static_cast<int>(tap) + 1, static_cast<int>(fixed & ((1 << weightBits) - 1))};
}

std::int32_t WeightPair(std::int32_t weight, std::int32_t one) {
  return static_cast<std::int32_t>(std::uint32_t(one - weight) | std::uint32_t(weight) << 16);
}

// The taps of one axis for the pixels first to first + count - 1. The texel coordinate
// grows by a constant step from pixel to pixel, so it is stepped in 32.32 fixed point;
// coordinates too large for that take the slow path, pixel by pixel.
AxisSteps PlanAxis(const AxisMap& map, int first, int count, int size, int weightBits) {
  AxisSteps axis;
  axis.origin = map.origin, axis.scale = map.scale, axis.first = first, axis.size = size;
  axis.weightBits = weightBits;
  const double steps = 1 << weightBits;
  const double start = (map.At(first) - 0.5) * steps + 0.5;  // + 0.5: floor rounds to the nearest step
  const double increment = map.scale * steps;
  constexpr double kFixedLimit = 1 << 30;
  axis.stepped = std::abs(start) < kFixedLimit && std::abs(start + increment * count) < kFixedLimit;
  if (axis.stepped) {
    constexpr double kFraction = 4294967296.0;  // 2^32
    axis.position = static_cast<std::int64_t>(std::floor(start * kFraction));
    axis.step = static_cast<std::int64_t>(std::floor(increment * kFraction + 0.5));
  }
  return axis;
}

// The taps of `count` pixels of an axis from its pixel first + offset on, into `padded`
// and `weight` (room for count rounded up to 8), with the kernel's vectors where it has
// them. True when stepped: the taps then run monotonically from the first to the last.
bool StepAxis(const AxisSteps& axis, int offset, int count, std::int32_t pairOne, Kernel kernel,
              std::int32_t* padded, std::int32_t* weight) {
  if (!axis.stepped) {
    const AxisMap map{axis.origin, axis.scale};
    const double steps = 1 << axis.weightBits;
    for (int k = 0; k < count; ++k) {
      const double scaled = (map.At(axis.first + offset + k) - 0.5) * steps + 0.5;
      const double bounded = std::isnan(scaled) ? 0.0 : std::clamp(scaled, -1e15, 1e15);
      const Tap tap = TapFromFixed(static_cast<std::int64_t>(std::floor(bounded)), axis.size, axis.weightBits);
      padded[k] = tap.padded;
      weight[k] = pairOne != 0 ? WeightPair(tap.weight, pairOne) : tap.weight;
    }
    return false;
  }
  TapRun run;
  // Unsigned: the same bits as stepping `offset` times, without a signed overflow.
  run.position = static_cast<std::int64_t>(static_cast<std::uint64_t>(axis.position) +
                                           static_cast<std::uint64_t>(offset) * static_cast<std::uint64_t>(axis.step));
  run.step = axis.step;
  run.count = count, run.size = axis.size, run.weightBits = axis.weightBits, run.pairOne = pairOne;
#if defined(LUMORA_RASTER_X86)
  if (kernel == Kernel::Avx2 || kernel == Kernel::Avx512) {
    StepTapsAvx2(run, padded, weight);
    return true;
  }
#endif
  (void)kernel;
  StepTapsScalar(run, padded, weight);
  return true;
}

int RoundUpToEight(int count) { return (count + 7) / 8 * 8; }

int RoundUpToBlock(int count) { return (count + kBlock - 1) / kBlock * kBlock; }

// Per slot, the alpha pair a column of the piece samples and its weights; padding slots
// weigh the last column's pair with 0, which keeps every block's taps close together.
void PrepareColumns(const SpritePlan& plan, const PixelRect& piece, Kernel kernel, Scratch& scratch, FastJob& job) {
  job.columns = piece.right - piece.left;
  job.slots = RoundUpToBlock(job.columns);
  scratch.columnPair.resize(job.slots);
  scratch.columnWeight.resize(job.slots);
  // Signed and unsigned views of one integer may alias.
  StepAxis(plan.columns, piece.left - plan.rect.left, job.columns, kColumnWeightOne, kernel,
           scratch.columnPair.data(), reinterpret_cast<std::int32_t*>(scratch.columnWeight.data()));
  for (int k = job.columns; k < job.slots; ++k) {
    scratch.columnPair[k] = scratch.columnPair[job.columns - 1];
    scratch.columnWeight[k] = 0;
  }
  job.columnPair = scratch.columnPair.data();
  job.columnWeight = scratch.columnWeight.data();
}

// Per row of the piece, the upper texel row it samples (a padded row index, which is also
// its row in the h-table) and the lower one's weight; the h-table sized to the last row used.
void PrepareRows(const SpritePlan& plan, const PixelRect& piece, Kernel kernel, Scratch& scratch, FastJob& job) {
  const Texture& texture = *plan.texture;
  job.rows = piece.bottom - piece.top;
  scratch.rowTexel.resize(RoundUpToEight(job.rows));
  scratch.rowWeight.resize(job.rows);
  scratch.tapWeight.resize(std::max<std::size_t>(scratch.tapWeight.size(), RoundUpToEight(job.rows)));
  const std::int32_t* rowTexel = scratch.rowTexel.data();
  std::int16_t* rowWeight = scratch.rowWeight.data();
  const std::int32_t* weight = scratch.tapWeight.data();
  const bool monotonic = StepAxis(plan.rows, piece.top - plan.rect.top, job.rows, 0, kernel, scratch.rowTexel.data(),
                                  scratch.tapWeight.data());
  for (int j = 0; j < job.rows; ++j) rowWeight[j] = static_cast<std::int16_t>(weight[j]);
  int firstTexel = std::min(rowTexel[0], rowTexel[job.rows - 1]);
  int lastTexel = std::max(rowTexel[0], rowTexel[job.rows - 1]);
  for (int j = 1; !monotonic && j < job.rows; ++j) {
    firstTexel = std::min(firstTexel, rowTexel[j]);
    lastTexel = std::max(lastTexel, rowTexel[j]);
  }
  job.firstTexelRow = firstTexel;
  job.texelRows = lastTexel - firstTexel + 2;
  scratch.h.resize(static_cast<std::size_t>(lastTexel + 2) * job.slots);
  job.rowTexel = scratch.rowTexel.data();
  job.rowWeight = scratch.rowWeight.data();
  job.pairs = texture.alphaPairs.data() + static_cast<std::size_t>(firstTexel) * texture.pairPitch;
  job.pairPitch = texture.pairPitch;
  job.alphas = texture.alphaRows.data() + static_cast<std::size_t>(firstTexel) * texture.alphaPitch;
  job.alphaPitch = texture.alphaPitch;
  job.h = scratch.h.data();
}

void RunFastKernel(Kernel kernel, const FastJob& job) {
#if defined(LUMORA_RASTER_X86)
  if (kernel == Kernel::Avx512) return FastAddAvx512(job);
  if (kernel == Kernel::Avx2) return FastAddAvx2(job);
  if (kernel == Kernel::Sse2) return FastAddSse2(job);
#endif
#if defined(LUMORA_RASTER_WASM_SIMD)
  if (kernel == Kernel::WasmSimd) return FastAddWasmSimd(job);
#endif
  (void)kernel;
  FastAddScalar(job);
}

}  // namespace

bool KernelAvailable(Kernel kernel) {
  switch (kernel) {
    case Kernel::Scalar:
      return true;
#if defined(LUMORA_RASTER_X86)
    case Kernel::Sse2:
      return __builtin_cpu_supports("sse2");
    case Kernel::Avx2:
      return __builtin_cpu_supports("avx2");
    case Kernel::Avx512:
      return __builtin_cpu_supports("avx512bw");
#endif
#if defined(LUMORA_RASTER_WASM_SIMD)
    case Kernel::WasmSimd:
      return true;  // built with -msimd128: the page loads this build only where SIMD runs
#endif
    default:
      return false;
  }
}

Kernel BestKernel() {
  if (KernelAvailable(Kernel::WasmSimd)) return Kernel::WasmSimd;
  if (KernelAvailable(Kernel::Avx512)) return Kernel::Avx512;
  if (KernelAvailable(Kernel::Avx2)) return Kernel::Avx2;
  if (KernelAvailable(Kernel::Sse2)) return Kernel::Sse2;
  return Kernel::Scalar;
}

const char* KernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::Scalar:
      return "scalar";
    case Kernel::Sse2:
      return "sse2";
    case Kernel::Avx2:
      return "avx2";
    case Kernel::Avx512:
      return "avx512";
    case Kernel::WasmSimd:
      return "wasm_simd";
  }
  return "?";
}

bool BuildTexture(const Image& image, Texture& texture) {
  if (!HasTexturePixels(image)) return false;
  texture.width = TextureSide(image.width);
  texture.height = TextureSide(image.height);
  texture.paddedWidth = texture.width + 2;
  texture.paddedHeight = texture.height + 2;
  CopyPaddedTexels(image, texture);
  FindSingleColour(texture);
  PairAlphas(texture);
  RowAlphas(texture);
  return true;
}

PixelRect CoveredPixels(const SpriteQuad& quad, int frameWidth, int frameHeight) {
  const double left = std::min(quad.x0, quad.x1), right = std::max(quad.x0, quad.x1);
  const double top = std::min(quad.y0, quad.y1), bottom = std::max(quad.y0, quad.y1);
  PixelRect rect;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return rect;
  // Columns: x0 <= centre < x1. Rows, with the window's top-down projection: y0 < centre <= y1.
  rect.left = ClampToInt(FirstCentreAtOrAfter(Snap(left)), 0, frameWidth);
  rect.right = ClampToInt(FirstCentreAtOrAfter(Snap(right)), 0, frameWidth);
  rect.top = ClampToInt(FirstCentreAfter(Snap(top)), 0, frameHeight);
  rect.bottom = ClampToInt(FirstCentreAfter(Snap(bottom)), 0, frameHeight);
  return rect;
}

namespace {

struct Multipliers {
  std::uint16_t red, green, blue;
};
Multipliers SpriteMultipliers(const Texture& texture, const SpriteQuad& quad) {
  return {ChannelMultiplier(texture.red, quad.red, quad.alpha), ChannelMultiplier(texture.green, quad.green, quad.alpha),
          ChannelMultiplier(texture.blue, quad.blue, quad.alpha)};
}

}  // namespace

SpriteCover CoverSprite(int frameWidth, int frameHeight, const Texture& texture, const SpriteQuad& quad,
                        BlendMode blend, bool bilinear) {
  const PixelRect rect = CoveredPixels(quad, frameWidth, frameHeight);
  if (rect.Empty() || !Drawable(texture, blend, bilinear)) return {};
  const Multipliers mul = SpriteMultipliers(texture, quad);
  if ((mul.red | mul.green | mul.blue) == 0) return {};
  return {rect, mul.red, mul.green, mul.blue};
}

SpriteCover CoverAgain(const Texture& texture, const SpriteQuad& quad, const PixelRect& rect) {
  const Multipliers mul = SpriteMultipliers(texture, quad);
  return {rect, mul.red, mul.green, mul.blue};
}

SpritePlan PlanSprite(const Texture& texture, const SpriteQuad& quad, const SpriteCover& cover) {
  SpritePlan plan;
  plan.texture = &texture;
  const PixelRect& rect = cover.rect;
  plan.rect = rect;
  plan.mulRed = cover.mulRed, plan.mulGreen = cover.mulGreen, plan.mulBlue = cover.mulBlue;
  plan.columns = PlanAxis(MakeAxisMap(quad.x0, quad.x1, quad.u1, texture.width), rect.left, rect.right - rect.left,
                          texture.width, kColumnWeightBits);
  plan.rows = PlanAxis(MakeAxisMap(quad.y0, quad.y1, quad.v1, texture.height), rect.top, rect.bottom - rect.top,
                       texture.height, kRowWeightBits);
  return plan;
}

void DrawSpritePiece(const SpritePlan& plan, const PixelRect& piece, std::uint32_t* pixels, int pitch, Kernel kernel,
                     Scratch& scratch) {
  FastJob job;
  job.mulRed = plan.mulRed, job.mulGreen = plan.mulGreen, job.mulBlue = plan.mulBlue;
  PrepareColumns(plan, piece, kernel, scratch, job);
  PrepareRows(plan, piece, kernel, scratch, job);
  job.firstPixel = pixels;
  job.pitch = pitch;
  RunFastKernel(kernel, job);
}

PixelRect DrawSprite(const Frame& frame, const Texture& texture, const SpriteQuad& quad, BlendMode blend,
                     bool bilinear, Kernel kernel, Scratch& scratch) {
  const SpriteCover cover = CoverSprite(frame.width, frame.height, texture, quad, blend, bilinear);
  const PixelRect& rect = cover.rect;
  if (rect.Empty()) return {};
  DrawSpritePiece(PlanSprite(texture, quad, cover), rect, frame.pixels + static_cast<std::ptrdiff_t>(rect.top) * frame.pitch + rect.left,
                  frame.pitch, kernel, scratch);
  return rect;
}

void StepTapsScalar(const TapRun& run, std::int32_t* padded, std::int32_t* weight) {
  const std::int32_t fractionMask = (1 << run.weightBits) - 1;
  std::int64_t position = run.position;
  for (int k = 0; k < run.count; ++k, position += run.step) {
    const auto fixed = static_cast<std::int32_t>(position >> 32);
    const std::int32_t tap = (fixed >> run.weightBits) + 1;
    const std::int32_t clamped = std::clamp(tap, 0, run.size);
    padded[k] = clamped;
    const std::int32_t w = clamped == tap ? (fixed & fractionMask) : 0;
    weight[k] = run.pairOne != 0 ? WeightPair(w, run.pairOne) : w;
  }
}

// The least alpha (levels * 64) whose contribution to the job's brightest channel rounds
// to a level: below it, alpha * mul >> 16 stays under kOutRound in every channel.
std::uint32_t LeastAddingAlpha(const FastJob& job) {
  constexpr std::uint32_t kOneLevel = std::uint32_t{kOutRound} << 16;
  const std::uint32_t most = std::max({job.mulRed, job.mulGreen, job.mulBlue});
  return most == 0 ? ~0u : (kOneLevel + most - 1) / most;
}

// One pixel at a time, it skips what adds nothing: a pixel's alpha lies between the h
// values of its two texel rows, so outside the columns where either reaches the least
// alpha that adds a level, the sprite adds zero. About a third of the glow's pixels.
void FastAddScalar(const FastJob& job) {
  const std::uint32_t least = LeastAddingAlpha(job);
  // Per h-table row, the live columns from first to last - 1; kept, so drawing does not allocate.
  thread_local std::vector<std::int32_t> first, last;
  first.resize(static_cast<std::size_t>(job.firstTexelRow) + job.texelRows);
  last.resize(first.size());
  for (int t = 0; t < job.texelRows; ++t) {
    const std::uint32_t* pairs = job.pairs + static_cast<std::size_t>(t) * job.pairPitch;
    std::int16_t* h = job.h + static_cast<std::size_t>(job.firstTexelRow + t) * job.slots;
    int from = job.columns, to = 0;
    for (int s = 0; s < job.slots; ++s) {
      const std::uint32_t pair = pairs[job.columnPair[s]];
      const std::uint32_t weight = job.columnWeight[s];
      const std::int32_t sum = std::int32_t(pair & 0xffff) * std::int32_t(weight & 0xffff) +
                               std::int32_t(pair >> 16) * std::int32_t(weight >> 16);
      h[s] = static_cast<std::int16_t>((sum + kHRound) >> kHShift);
      if (static_cast<std::uint32_t>(h[s]) >= least && s < job.columns) {
        from = std::min(from, s);
        to = s + 1;
      }
    }
    first[job.firstTexelRow + t] = from;
    last[job.firstTexelRow + t] = to;
  }
  const std::uint32_t mul[3] = {job.mulBlue, job.mulGreen, job.mulRed};
  for (int j = 0; j < job.rows; ++j) {
    const std::int16_t* h0 = job.h + static_cast<std::size_t>(job.rowTexel[j]) * job.slots;
    const std::int16_t* h1 = h0 + job.slots;
    const std::int32_t weight = job.rowWeight[j];
    std::uint32_t* pixel = job.firstPixel + static_cast<std::ptrdiff_t>(j) * job.pitch;
    const int row = job.rowTexel[j];
    const int from = std::min(first[row], first[row + 1]), to = std::max(last[row], last[row + 1]);
    for (int s = from; s < to; ++s) {
      const std::int32_t twiceDelta = 2 * (h1[s] - h0[s]);
      const std::uint32_t alpha = static_cast<std::uint32_t>(h0[s] + ((twiceDelta * weight) >> 16));
      std::uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t add = (((alpha * mul[c]) >> 16) + kOutRound) >> kOutShift;
        const std::uint32_t sum = ((pixel[s] >> (8 * c)) & 0xff) + add;
        out |= std::min<std::uint32_t>(sum, 255) << (8 * c);
      }
      pixel[s] = out | (pixel[s] & 0xff000000u);
    }
  }
}

}  // namespace gfx::raster
