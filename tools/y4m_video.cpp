// RGB to YCbCr 4:2:0 and the YUV4MPEG2 framing around it.
#include "tools/y4m_video.h"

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

bool Black(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < count; k += sizeof any) {
    std::uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    any |= word;
  }
  return any == 0;
}

// One 2 x 2 block: four lumas, one Cb and one Cr.
template <const Coefficients& k>
void ConvertBlock(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* lumaTop,
                  std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr) {
  lumaTop[0] = static_cast<std::uint8_t>(Luma<k>(top[0], top[1], top[2]));
  lumaTop[1] = static_cast<std::uint8_t>(Luma<k>(top[3], top[4], top[5]));
  lumaBottom[0] = static_cast<std::uint8_t>(Luma<k>(bottom[0], bottom[1], bottom[2]));
  lumaBottom[1] = static_cast<std::uint8_t>(Luma<k>(bottom[3], bottom[4], bottom[5]));
  const int r = top[0] + top[3] + bottom[0] + bottom[3];
  const int g = top[1] + top[4] + bottom[1] + bottom[4];
  const int b = top[2] + top[5] + bottom[2] + bottom[5];
  *cb = Cb<k>(r, g, b);
  *cr = Cr<k>(r, g, b);
}

template <const Coefficients& k>
void ConvertFrame(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& planes) {
  const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
  const std::size_t chromaSize = lumaSize / 4;
  planes.resize(lumaSize + 2 * chromaSize);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // Two rows at a time. Most of a Lumora frame is black, and black needs no arithmetic:
  // runs of it are found a word at a time and filled.
  for (int y = 0; y < height / 2; ++y) {
    const std::uint8_t* top = rgb.data() + 2 * static_cast<std::size_t>(y) * stride;
    const std::uint8_t* bottom = top + stride;
    std::uint8_t* lumaTop = planes.data() + 2 * static_cast<std::size_t>(y) * width;
    std::uint8_t* lumaBottom = lumaTop + width;
    std::uint8_t* cb = planes.data() + lumaSize + static_cast<std::size_t>(y) * (width / 2);
    std::uint8_t* cr = cb + chromaSize;
    int x = 0;
    for (; x + kRunPixels <= width; x += kRunPixels) {
      const std::size_t at = static_cast<std::size_t>(x) * 3;
      if (Black(top + at, kRunPixels * 3) && Black(bottom + at, kRunPixels * 3)) {
        std::memset(lumaTop + x, kLumaBlack, kRunPixels);
        std::memset(lumaBottom + x, kLumaBlack, kRunPixels);
        std::memset(cb + x / 2, kChromaZero, kRunPixels / 2);
        std::memset(cr + x / 2, kChromaZero, kRunPixels / 2);
        continue;
      }
      for (int i = x; i < x + kRunPixels; i += 2) {
        ConvertBlock<k>(top + 3 * i, bottom + 3 * i, lumaTop + i, lumaBottom + i, cb + i / 2, cr + i / 2);
      }
    }
    for (; x < width; x += 2) {
      ConvertBlock<k>(top + 3 * x, bottom + 3 * x, lumaTop + x, lumaBottom + x, cb + x / 2, cr + x / 2);
    }
  }
}

}  // namespace

void RgbToYuv420(ColourMatrix matrix, const std::vector<std::uint8_t>& rgb, int width, int height,
                 std::vector<std::uint8_t>& planes) {
  if (matrix == ColourMatrix::Bt709) {
    ConvertFrame<kBt709>(rgb, width, height, planes);
  } else {
    ConvertFrame<kBt601>(rgb, width, height, planes);
  }
}

void WriteY4mFrame(std::FILE* stream, const std::vector<std::uint8_t>& planes) {
  std::fputs("FRAME\n", stream);
  std::fwrite(planes.data(), 1, planes.size(), stream);
}
