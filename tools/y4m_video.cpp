// RGB to YCbCr 4:2:0 and the YUV4MPEG2 framing around it.
#include "tools/y4m_video.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "anim/scene.h"

namespace {

// BT.601: luma weights of red and blue; green's is the rest.
constexpr double kRedWeight = 0.299;
constexpr double kBlueWeight = 0.114;
constexpr double kGreenWeight = 1.0 - kRedWeight - kBlueWeight;
// Limited range: black 16 and white 235 for luma, 16-240 around 128 for chroma.
constexpr double kLumaSpan = 219.0;
constexpr double kChromaSpan = 224.0;
constexpr int kLumaBlack = 16;
constexpr int kChromaZero = 128;

constexpr int kShift = 16;  // fixed-point fraction bits of the coefficients
constexpr int kChromaShift = kShift + 2;  // chroma sums four pixels

constexpr int Fixed(double value) { return static_cast<int>(value * (1 << kShift) + (value < 0 ? -0.5 : 0.5)); }

// Per 8-bit level of red, green and blue.
constexpr int kYr = Fixed(kLumaSpan / 255 * kRedWeight);
constexpr int kYg = Fixed(kLumaSpan / 255 * kGreenWeight);
constexpr int kYb = Fixed(kLumaSpan / 255 * kBlueWeight);
constexpr double kCbScale = kChromaSpan / 255 / (2 * (1 - kBlueWeight));
constexpr double kCrScale = kChromaSpan / 255 / (2 * (1 - kRedWeight));
constexpr int kCbr = Fixed(-kCbScale * kRedWeight);
constexpr int kCbg = Fixed(-kCbScale * kGreenWeight);
constexpr int kCbb = Fixed(kCbScale * (1 - kBlueWeight));
constexpr int kCrr = Fixed(kCrScale * (1 - kRedWeight));
constexpr int kCrg = Fixed(-kCrScale * kGreenWeight);
constexpr int kCrb = Fixed(-kCrScale * kBlueWeight);

constexpr int kLumaOffset = (kLumaBlack << kShift) + (1 << (kShift - 1));  // black level plus one half, to round
constexpr int kChromaOffset = (kChromaZero << kChromaShift) + (1 << (kChromaShift - 1));

int Luma(int r, int g, int b) { return (kYr * r + kYg * g + kYb * b + kLumaOffset) >> kShift; }

}  // namespace

YCbCr RgbToYCbCr(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // A single pixel is a 2 x 2 block of four equal ones.
  const int cb = 4 * (kCbr * red + kCbg * green + kCbb * blue);
  const int cr = 4 * (kCrr * red + kCrg * green + kCrb * blue);
  return {static_cast<std::uint8_t>(Luma(red, green, blue)),
          static_cast<std::uint8_t>((cb + kChromaOffset) >> kChromaShift),
          static_cast<std::uint8_t>((cr + kChromaOffset) >> kChromaShift)};
}

std::string Y4mHeader(int width, int height) {
  // The program's frame rate as a fraction, 125:2 for 16 ms; square pixels, progressive.
  constexpr std::int64_t kSecond = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
  constexpr std::int64_t kCommon = std::gcd(kSecond, kFramePeriod.count());
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         std::to_string(kSecond / kCommon) + ":" + std::to_string(kFramePeriod.count() / kCommon) +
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
void ConvertBlock(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* lumaTop,
                  std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr) {
  lumaTop[0] = static_cast<std::uint8_t>(Luma(top[0], top[1], top[2]));
  lumaTop[1] = static_cast<std::uint8_t>(Luma(top[3], top[4], top[5]));
  lumaBottom[0] = static_cast<std::uint8_t>(Luma(bottom[0], bottom[1], bottom[2]));
  lumaBottom[1] = static_cast<std::uint8_t>(Luma(bottom[3], bottom[4], bottom[5]));
  const int r = top[0] + top[3] + bottom[0] + bottom[3];
  const int g = top[1] + top[4] + bottom[1] + bottom[4];
  const int b = top[2] + top[5] + bottom[2] + bottom[5];
  *cb = static_cast<std::uint8_t>((kCbr * r + kCbg * g + kCbb * b + kChromaOffset) >> kChromaShift);
  *cr = static_cast<std::uint8_t>((kCrr * r + kCrg * g + kCrb * b + kChromaOffset) >> kChromaShift);
}

}  // namespace

void RgbToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& planes) {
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
      for (int k = x; k < x + kRunPixels; k += 2) {
        ConvertBlock(top + 3 * k, bottom + 3 * k, lumaTop + k, lumaBottom + k, cb + k / 2, cr + k / 2);
      }
    }
    for (; x < width; x += 2) ConvertBlock(top + 3 * x, bottom + 3 * x, lumaTop + x, lumaBottom + x, cb + x / 2, cr + x / 2);
  }
}

void WriteY4mFrame(std::FILE* stream, const std::vector<std::uint8_t>& planes) {
  std::fputs("FRAME\n", stream);
  std::fwrite(planes.data(), 1, planes.size(), stream);
}
