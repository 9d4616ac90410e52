// XRGB to YCbCr 4:2:0, where a frame changed, and the YUV4MPEG2 framing around it.
#include "tools/y4m_video.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "anim/scene.h"

namespace {

// Limited range: black 16 and white 235 for luma, 16-240 around 128 for chroma.
constexpr double kLumaSpan = 219.0;
constexpr double kChromaSpan = 224.0;
constexpr int kLumaBlack = 16;
constexpr int kChromaZero = 128;

constexpr int kShift = 16;  // fixed-point fraction bits of the coefficients
constexpr int kChromaShift = kShift + 2;  // chroma sums four pixels

constexpr int Fixed(double value) { return static_cast<int>(value * (1 << kShift) + (value < 0 ? -0.5 : 0.5)); }

// A matrix's coefficients per 8-bit level of red, green and blue, in fixed point.
struct Coefficients {
  int yr, yg, yb;
  int cbr, cbg, cbb;
  int crr, crg, crb;
};

// From the luma weights of red and blue; green's is the rest.
constexpr Coefficients MakeCoefficients(double redWeight, double blueWeight) {
  const double greenWeight = 1.0 - redWeight - blueWeight;
  const double cbScale = kChromaSpan / 255 / (2 * (1 - blueWeight));
  const double crScale = kChromaSpan / 255 / (2 * (1 - redWeight));
  return {Fixed(kLumaSpan / 255 * redWeight),  Fixed(kLumaSpan / 255 * greenWeight), Fixed(kLumaSpan / 255 * blueWeight),
          Fixed(-cbScale * redWeight),         Fixed(-cbScale * greenWeight),        Fixed(cbScale * (1 - blueWeight)),
          Fixed(crScale * (1 - redWeight)),    Fixed(-crScale * greenWeight),        Fixed(-crScale * blueWeight)};
}

constexpr Coefficients kBt601 = MakeCoefficients(0.299, 0.114);
constexpr Coefficients kBt709 = MakeCoefficients(0.2126, 0.0722);

constexpr int kHighDefinitionLines = 720;  // the height from which players take BT.709

constexpr int kLumaOffset = (kLumaBlack << kShift) + (1 << (kShift - 1));  // black level plus one half, to round
constexpr int kChromaOffset = (kChromaZero << kChromaShift) + (1 << (kChromaShift - 1));

template <const Coefficients& k>
int Luma(int r, int g, int b) {
  return (k.yr * r + k.yg * g + k.yb * b + kLumaOffset) >> kShift;
}

// Cb and Cr of the sums of four pixels' red, green and blue.
template <const Coefficients& k>
std::uint8_t Cb(int r, int g, int b) {
  return static_cast<std::uint8_t>((k.cbr * r + k.cbg * g + k.cbb * b + kChromaOffset) >> kChromaShift);
}

template <const Coefficients& k>
std::uint8_t Cr(int r, int g, int b) {
  return static_cast<std::uint8_t>((k.crr * r + k.crg * g + k.crb * b + kChromaOffset) >> kChromaShift);
}

template <const Coefficients& k>
YCbCr PixelToYCbCr(int red, int green, int blue) {
  // A single pixel is a 2 x 2 block of four equal ones.
  return {static_cast<std::uint8_t>(Luma<k>(red, green, blue)), Cb<k>(4 * red, 4 * green, 4 * blue),
          Cr<k>(4 * red, 4 * green, 4 * blue)};
}

}  // namespace

struct ConversionTables;

// How a run of kRunPixels pixels of two rows is converted.
using RunConverter = void (*)(const ConversionTables& tables, const std::uint32_t* top, const std::uint32_t* bottom,
                              std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr);

// Each channel's share of Y at every level, and of Cb and Cr at every sum of four levels,
// its rounding offset in the red entries: the matrix's products, looked up rather than
// multiplied, to the same integers. And how a run of pixels is converted.
struct ConversionTables {
  static constexpr int kLevels = 256, kBlockSums = 4 * 255 + 1;
  RunConverter convertRun;
  int lumaRed[kLevels], lumaGreen[kLevels], lumaBlue[kLevels];
  int cbRed[kBlockSums], cbGreen[kBlockSums], cbBlue[kBlockSums];
  int crRed[kBlockSums], crGreen[kBlockSums], crBlue[kBlockSums];

  ConversionTables(const Coefficients& k, RunConverter run) : convertRun(run) {
    for (int v = 0; v < kLevels; ++v) {
      lumaRed[v] = k.yr * v + kLumaOffset, lumaGreen[v] = k.yg * v, lumaBlue[v] = k.yb * v;
    }
    for (int v = 0; v < kBlockSums; ++v) {
      cbRed[v] = k.cbr * v + kChromaOffset, cbGreen[v] = k.cbg * v, cbBlue[v] = k.cbb * v;
      crRed[v] = k.crr * v + kChromaOffset, crGreen[v] = k.crg * v, crBlue[v] = k.crb * v;
    }
  }
  std::uint8_t Luma(std::uint32_t pixel) const {
    return static_cast<std::uint8_t>(
        (lumaRed[pixel >> 16 & 0xff] + lumaGreen[pixel >> 8 & 0xff] + lumaBlue[pixel & 0xff]) >> kShift);
  }
  std::uint8_t Cb(int r, int g, int b) const {
    return static_cast<std::uint8_t>((cbRed[r] + cbGreen[g] + cbBlue[b]) >> kChromaShift);
  }
  std::uint8_t Cr(int r, int g, int b) const {
    return static_cast<std::uint8_t>((crRed[r] + crGreen[g] + crBlue[b]) >> kChromaShift);
  }
};

ColourMatrix MatrixForHeight(int height) {
  return height >= kHighDefinitionLines ? ColourMatrix::Bt709 : ColourMatrix::Bt601;
}

YCbCr RgbToYCbCr(ColourMatrix matrix, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return matrix == ColourMatrix::Bt709 ? PixelToYCbCr<kBt709>(red, green, blue)
                                       : PixelToYCbCr<kBt601>(red, green, blue);
}

std::string Y4mHeader(int width, int height, std::chrono::nanoseconds framePeriod) {
  // The frame rate as a fraction, 125:2 for 16 ms; square pixels, progressive.
  constexpr std::int64_t kSecond = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
  const std::int64_t common = std::gcd(kSecond, framePeriod.count());
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         std::to_string(kSecond / common) + ":" + std::to_string(framePeriod.count() / common) +
         " Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
}

namespace {

constexpr int kRunPixels = 16;  // black is looked for this many pixels of two rows at a time
constexpr std::uint32_t kColourBits = 0x00ffffffu;  // an XRGB pixel's colour, without its unused byte

// Whether `count` XRGB pixels from `pixels` are all black.
bool Black(const std::uint32_t* pixels, int count) {
  std::uint32_t any = 0;
  for (int k = 0; k < count; ++k) any |= pixels[k];
  return (any & kColourBits) == 0;
}

int Red(std::uint32_t pixel) { return static_cast<int>(pixel >> 16 & 0xff); }
int Green(std::uint32_t pixel) { return static_cast<int>(pixel >> 8 & 0xff); }
int Blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xff); }

// One 2 x 2 block: four lumas, one Cb and one Cr, by table.
inline void ConvertBlock(const ConversionTables& tables, const std::uint32_t* top, const std::uint32_t* bottom,
                         std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr) {
  lumaTop[0] = tables.Luma(top[0]);
  lumaTop[1] = tables.Luma(top[1]);
  lumaBottom[0] = tables.Luma(bottom[0]);
  lumaBottom[1] = tables.Luma(bottom[1]);
  const int r = Red(top[0]) + Red(top[1]) + Red(bottom[0]) + Red(bottom[1]);
  const int g = Green(top[0]) + Green(top[1]) + Green(bottom[0]) + Green(bottom[1]);
  const int b = Blue(top[0]) + Blue(top[1]) + Blue(bottom[0]) + Blue(bottom[1]);
  *cb = tables.Cb(r, g, b);
  *cr = tables.Cr(r, g, b);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define LUMORA_Y4M_AVX2 1
// Eight XRGB pixels' channels, each in a 32-bit lane.
struct Channels {
  __m256i red, green, blue;
};
__attribute__((target("avx2"))) inline Channels Split(__m256i pixels) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  return {_mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte), _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte),
          _mm256_and_si256(pixels, byte)};
}

// (c0 * red + c1 * green + c2 * blue + offset) >> shift in every lane, as the scalar
// arithmetic computes it.
__attribute__((target("avx2"))) inline __m256i Weigh(const Channels& c, int c0, int c1, int c2, int offset, int shift) {
  const __m256i sum = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(c.red, _mm256_set1_epi32(c0)), _mm256_mullo_epi32(c.green, _mm256_set1_epi32(c1))),
      _mm256_add_epi32(_mm256_mullo_epi32(c.blue, _mm256_set1_epi32(c2)), _mm256_set1_epi32(offset)));
  return _mm256_srai_epi32(sum, shift);
}

__attribute__((target("avx2"))) inline __m256i Load(const std::uint32_t* pixels) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

template <const Coefficients& k>
__attribute__((target("avx2"))) inline __m256i Luma(const Channels& c) {
  return Weigh(c, k.yr, k.yg, k.yb, kLumaOffset, kShift);
}

// Sixteen 32-bit lanes of 0-255, lanes in order, as sixteen bytes.
__attribute__((target("avx2"))) inline __m128i Bytes(__m256i first, __m256i second) {
  const __m256i words = _mm256_packus_epi32(first, second);  // per 128-bit lane: first's four, second's four
  const __m256i ordered = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
  return _mm_packus_epi16(_mm256_castsi256_si128(ordered), _mm256_extracti128_si256(ordered, 1));
}

// The pairwise sums of sixteen lanes (pixels 0 and 1, 2 and 3, ...) as eight, in order.
__attribute__((target("avx2"))) inline __m256i PairSums(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_hadd_epi32(first, second), _MM_SHUFFLE(3, 1, 2, 0));
}

// A run of kRunPixels pixels of two rows, eight pixels a vector: the same integers as
// ConvertBlock, to the bit.
template <const Coefficients& k>
__attribute__((target("avx2"))) void ConvertRunAvx2(const std::uint32_t* top, const std::uint32_t* bottom,
                                                    std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb,
                                                    std::uint8_t* cr) {
  const Channels t0 = Split(Load(top)), t1 = Split(Load(top + 8));
  const Channels b0 = Split(Load(bottom)), b1 = Split(Load(bottom + 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaTop), Bytes(Luma<k>(t0), Luma<k>(t1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaBottom), Bytes(Luma<k>(b0), Luma<k>(b1)));
  const Channels sums{PairSums(_mm256_add_epi32(t0.red, b0.red), _mm256_add_epi32(t1.red, b1.red)),
                      PairSums(_mm256_add_epi32(t0.green, b0.green), _mm256_add_epi32(t1.green, b1.green)),
                      PairSums(_mm256_add_epi32(t0.blue, b0.blue), _mm256_add_epi32(t1.blue, b1.blue))};
  const __m256i blue = Weigh(sums, k.cbr, k.cbg, k.cbb, kChromaOffset, kChromaShift);
  const __m256i red = Weigh(sums, k.crr, k.crg, k.crb, kChromaOffset, kChromaShift);
  const __m128i both = Bytes(blue, red);  // Cb of the eight blocks, then their Cr
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), both);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(both, 8));
}
#endif

// A run of kRunPixels pixels of two rows, block by block, by table.
void ConvertRunByTable(const ConversionTables& tables, const std::uint32_t* top, const std::uint32_t* bottom,
                       std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr) {
  for (int i = 0; i < kRunPixels; i += 2) {
    ConvertBlock(tables, top + i, bottom + i, lumaTop + i, lumaBottom + i, cb + i / 2, cr + i / 2);
  }
}

#if defined(LUMORA_Y4M_AVX2)
template <const Coefficients& k>
__attribute__((target("avx2"))) void ConvertRunByVectors(const ConversionTables&, const std::uint32_t* top,
                                                         const std::uint32_t* bottom, std::uint8_t* lumaTop,
                                                         std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr) {
  ConvertRunAvx2<k>(top, bottom, lumaTop, lumaBottom, cb, cr);
}
#endif

// How a run is converted: with vectors where the processor has AVX2, else by table.
RunConverter ChooseRunConverter(ColourMatrix matrix, bool vectors) {
#if defined(LUMORA_Y4M_AVX2)
  if (vectors && __builtin_cpu_supports("avx2")) {
    return matrix == ColourMatrix::Bt709 ? ConvertRunByVectors<kBt709> : ConvertRunByVectors<kBt601>;
  }
#endif
  (void)matrix, (void)vectors;
  return ConvertRunByTable;
}

// The blocks of an area whose sides are even, into planes of a width x height frame. Most
// of a Lumora frame is black, and black needs no arithmetic: runs of it are found a few
// pixels at a time and filled.
void ConvertBlocks(const ConversionTables& tables, const std::uint32_t* pixels, int pitch, const PixelArea& area,
                   int width, int height, std::uint8_t* planes) {
  const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
  const std::size_t chromaSize = lumaSize / 4;
  for (int y = area.y; y < area.y + area.height; y += 2) {
    const std::uint32_t* top = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* bottom = top + pitch;
    std::uint8_t* lumaTop = planes + static_cast<std::size_t>(y) * width;
    std::uint8_t* lumaBottom = lumaTop + width;
    std::uint8_t* cb = planes + lumaSize + static_cast<std::size_t>(y / 2) * (width / 2);
    std::uint8_t* cr = cb + chromaSize;
    const int end = area.x + area.width;
    int x = area.x;
    for (; x + kRunPixels <= end; x += kRunPixels) {
      if (Black(top + x, kRunPixels) && Black(bottom + x, kRunPixels)) {
        std::memset(lumaTop + x, kLumaBlack, kRunPixels);
        std::memset(lumaBottom + x, kLumaBlack, kRunPixels);
        std::memset(cb + x / 2, kChromaZero, kRunPixels / 2);
        std::memset(cr + x / 2, kChromaZero, kRunPixels / 2);
        continue;
      }
      tables.convertRun(tables, top + x, bottom + x, lumaTop + x, lumaBottom + x, cb + x / 2, cr + x / 2);
    }
    for (; x < end; x += 2) ConvertBlock(tables, top + x, bottom + x, lumaTop + x, lumaBottom + x, cb + x / 2, cr + x / 2);
  }
}

}  // namespace

Yuv420Frames::Yuv420Frames(ColourMatrix matrix, int width, int height, bool vectors)
    : tables_(std::make_unique<ConversionTables>(matrix == ColourMatrix::Bt709 ? kBt709 : kBt601,
                                                 ChooseRunConverter(matrix, vectors))),
      width_(width), height_(height),
      planes_(static_cast<std::size_t>(width) * height + 2 * (static_cast<std::size_t>(width / 2) * (height / 2))) {}

Yuv420Frames::~Yuv420Frames() = default;
Yuv420Frames::Yuv420Frames(Yuv420Frames&&) noexcept = default;

void Yuv420Frames::Convert(const std::uint32_t* pixels, int pitch, const std::vector<PixelArea>& changed) {
  if (!converted_) return ConvertWhole(pixels, pitch);
  for (const PixelArea& area : changed) ConvertArea(pixels, pitch, area);
}

void Yuv420Frames::ConvertWhole(const std::uint32_t* pixels, int pitch) {
  ConvertArea(pixels, pitch, PixelArea{0, 0, width_, height_});
  converted_ = true;
}

// The area widened to whole 2 x 2 blocks, within the frame.
void Yuv420Frames::ConvertArea(const std::uint32_t* pixels, int pitch, const PixelArea& area) {
  const int left = std::max(area.x, 0) & ~1, top = std::max(area.y, 0) & ~1;
  const int right = std::min((area.x + area.width + 1) & ~1, width_);
  const int bottom = std::min((area.y + area.height + 1) & ~1, height_);
  if (left >= right || top >= bottom) return;
  ConvertBlocks(*tables_, pixels, pitch, PixelArea{left, top, right - left, bottom - top}, width_, height_,
                planes_.data());
}

void WriteY4mFrame(std::FILE* stream, const std::vector<std::uint8_t>& planes) {
  std::fputs("FRAME\n", stream);
  std::fwrite(planes.data(), 1, planes.size(), stream);
}
