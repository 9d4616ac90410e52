// The video stream's colour conversion against values worked out by hand from the BT.601
// and BT.709 matrices in limited range, the choice between them, the layout of its 4:2:0
// planes, and frames converted only where they changed against frames converted whole.
#include "tools/y4m_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr ColourMatrix kBt601 = ColourMatrix::Bt601;
constexpr ColourMatrix kBt709 = ColourMatrix::Bt709;

// Tightly packed RGB rows as the XRGB8888 pixels a frame is drawn in, with a pitch of
// their own (`pitch` pixels, rows padded with garbage a converter must not read).
std::vector<std::uint32_t> Xrgb(const std::vector<std::uint8_t>& rgb, int width, int height, int pitch) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pitch) * height, 0xdeadbeefu);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      pixels[static_cast<std::size_t>(y) * pitch + x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
  }
  return pixels;
}

// The planes of one whole frame given as RGB rows.
void RgbToYuv420(ColourMatrix matrix, const std::vector<std::uint8_t>& rgb, int width, int height,
                 std::vector<std::uint8_t>& planes) {
  Yuv420Frames frames(matrix, width, height);
  frames.ConvertWhole(Xrgb(rgb, width, height, width + 3).data(), width + 3);
  planes = frames.Planes();
}

struct ColourCase {
  const char* name;
  ColourMatrix matrix;
  std::uint8_t red, green, blue;
  // 16 + 219 Y'/255 and 128 + 224 (B-Y')/(255 * 2 (1 - Kb)), (R-Y')/(255 * 2 (1 - Kr)),
  // rounded; Y' = Kr R + (1 - Kr - Kb) G + Kb B with Kr, Kb 0.299, 0.114 (BT.601) or
  // 0.2126, 0.0722 (BT.709).
  YCbCr expected;
};

class ColourTable : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTable, ConvertsToTheRoundedExactValue) {
  const ColourCase& c = GetParam();
  const YCbCr got = RgbToYCbCr(c.matrix, c.red, c.green, c.blue);
  EXPECT_EQ(got, c.expected) << "got " << int(got.y) << "," << int(got.cb) << "," << int(got.cr);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTable,
    testing::Values(
        ColourCase{"bt601_black", kBt601, 0, 0, 0, {16, 128, 128}},
        ColourCase{"bt601_white", kBt601, 255, 255, 255, {235, 128, 128}},
        ColourCase{"bt601_grey", kBt601, 128, 128, 128, {126, 128, 128}},
        ColourCase{"bt601_red", kBt601, 255, 0, 0, {81, 90, 240}},
        ColourCase{"bt601_green", kBt601, 0, 255, 0, {145, 54, 34}},
        ColourCase{"bt601_blue", kBt601, 0, 0, 255, {41, 240, 110}},
        // The six comets' colours, walkers 0 to 5.
        ColourCase{"bt601_comet_green", kBt601, 32, 128, 32, {92, 100, 93}},
        ColourCase{"bt601_comet_blue", kBt601, 32, 32, 128, {53, 170, 121}},
        ColourCase{"bt601_comet_red", kBt601, 128, 32, 32, {68, 114, 170}},
        ColourCase{"bt601_comet_yellow", kBt601, 128, 128, 32, {117, 86, 135}},
        ColourCase{"bt601_comet_cyan", kBt601, 32, 128, 128, {101, 142, 86}},
        ColourCase{"bt601_comet_magenta", kBt601, 128, 32, 128, {78, 156, 163}},
        // Grey has no chroma in either matrix; colours differ, most in green and red.
        ColourCase{"bt709_black", kBt709, 0, 0, 0, {16, 128, 128}},
        ColourCase{"bt709_white", kBt709, 255, 255, 255, {235, 128, 128}},
        ColourCase{"bt709_grey", kBt709, 128, 128, 128, {126, 128, 128}},
        ColourCase{"bt709_red", kBt709, 255, 0, 0, {63, 102, 240}},
        ColourCase{"bt709_green", kBt709, 0, 255, 0, {173, 42, 26}},
        ColourCase{"bt709_blue", kBt709, 0, 0, 255, {32, 240, 118}},
        ColourCase{"bt709_comet_green", kBt709, 32, 128, 32, {102, 95, 90}},
        ColourCase{"bt709_comet_blue", kBt709, 32, 32, 128, {49, 170, 124}},
        ColourCase{"bt709_comet_red", kBt709, 128, 32, 32, {61, 118, 170}},
        ColourCase{"bt709_comet_yellow", kBt709, 128, 128, 32, {120, 86, 132}},
        ColourCase{"bt709_comet_cyan", kBt709, 32, 128, 128, {108, 138, 86}},
        ColourCase{"bt709_comet_magenta", kBt709, 128, 32, 128, {67, 161, 166}}),  // Cb 160.503
    [](const testing::TestParamInfo<ColourCase>& colour) { return std::string(colour.param.name); });

TEST(ColourMatrixChoice, Bt709FromHighDefinitionUpAsPlayersAssume) {
  for (const auto& [height, expected] : {std::pair{2, kBt601}, std::pair{480, kBt601}, std::pair{600, kBt601},
                                         std::pair{718, kBt601}, std::pair{720, kBt709}, std::pair{1080, kBt709},
                                         std::pair{16384, kBt709}}) {
    EXPECT_EQ(MatrixForHeight(height), expected) << height << " lines";
  }
}

TEST(Yuv420, PlanesAreLumaThenQuarterSizeCbThenCr) {
  // 4 x 2: a white pixel at the top left, the rest black.
  std::vector<std::uint8_t> rgb(4 * 2 * 3, 0);
  rgb[0] = rgb[1] = rgb[2] = 255;
  std::vector<std::uint8_t> planes;
  RgbToYuv420(kBt601, rgb, 4, 2, planes);
  const std::vector<std::uint8_t> expected{235, 16, 16, 16, 16, 16, 16, 16,  // Y, two rows of four
                                           128, 128,                         // Cb of the two blocks
                                           128, 128};                        // Cr
  EXPECT_EQ(planes, expected);
}

TEST(Yuv420, ChromaIsTheMeanOfTheBlockRounded) {
  // Left block red, green, blue and white; right block a single comet-red pixel.
  std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 128, 32, 32, 0, 0, 0,  // top row
                                0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};  // bottom row
  std::vector<std::uint8_t> planes;
  RgbToYuv420(kBt601, rgb, 4, 2, planes);
  ASSERT_EQ(planes.size(), 12u);
  EXPECT_EQ((std::vector<std::uint8_t>(planes.begin(), planes.begin() + 8)),
            (std::vector<std::uint8_t>{81, 145, 68, 16, 41, 235, 16, 16}));
  // Mean Cb of red, green, blue, white: (90.203 + 53.797 + 240 + 128) / 4 = 128.0;
  // Cr: (240 + 34.214 + 109.786 + 128) / 4 = 128.0. The right block: a quarter of comet
  // red's offset from grey: 128 + (113.771 - 128) / 4 = 124.44, 128 + 42.165 / 4 = 138.54.
  EXPECT_EQ(planes[8], 128);
  EXPECT_EQ(planes[9], 124);
  EXPECT_EQ(planes[10], 128);
  EXPECT_EQ(planes[11], 139);
}

TEST(Yuv420, EveryPixelOfAUniformFrameConvertsAlikeInTheMatrixAskedFor) {
  for (const ColourMatrix matrix : {kBt601, kBt709}) {
    for (const auto& [r, g, b] : {std::tuple{32, 128, 32}, std::tuple{255, 255, 255}, std::tuple{1, 0, 0}}) {
      std::vector<std::uint8_t> rgb;
      for (int i = 0; i < 8 * 6; ++i) rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
      std::vector<std::uint8_t> planes;
      RgbToYuv420(matrix, rgb, 8, 6, planes);
      const YCbCr one = RgbToYCbCr(matrix, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
      const std::string what = (matrix == kBt709 ? "BT.709 " : "BT.601 ") + std::to_string(r) + "," +
                               std::to_string(g) + "," + std::to_string(b) + " at ";
      for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(planes[i], one.y) << what << i;
      for (std::size_t i = 48; i < 60; ++i) EXPECT_EQ(planes[i], one.cb) << what << i;
      for (std::size_t i = 60; i < 72; ++i) EXPECT_EQ(planes[i], one.cr) << what << i;
    }
  }
}

// Black is skipped in runs; a coloured block anywhere in a run, at a run's edge or past
// the last whole run must still be converted. Blocks are uniform, so each block's chroma
// is its colour's.
TEST(Yuv420, ColouredBlocksAmidBlackRunsAndInTheTail) {
  constexpr int kWidth = 40;  // two runs of 16 and a tail of 8
  constexpr int kHeight = 4;
  const std::uint8_t comet[3] = {128, 32, 128};
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
  std::vector<int> colouredBlocks{1, 7, 8, 15, 19};  // block columns (x / 2) in block row 1
  for (const int block : colouredBlocks) {
    for (const int dy : {2, 3}) {
      for (const int dx : {0, 1}) {
        std::copy(comet, comet + 3, rgb.begin() + ((dy * kWidth) + 2 * block + dx) * 3);
      }
    }
  }
  std::vector<std::uint8_t> planes;
  RgbToYuv420(kBt601, rgb, kWidth, kHeight, planes);
  const YCbCr colour = RgbToYCbCr(kBt601, comet[0], comet[1], comet[2]);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool coloured = y >= 2 && std::count(colouredBlocks.begin(), colouredBlocks.end(), x / 2) > 0;
      EXPECT_EQ(planes[y * kWidth + x], coloured ? colour.y : 16) << x << "," << y;
    }
  }
  const std::size_t chroma = kWidth * kHeight / 4;
  for (int by = 0; by < kHeight / 2; ++by) {
    for (int bx = 0; bx < kWidth / 2; ++bx) {
      const bool coloured = by == 1 && std::count(colouredBlocks.begin(), colouredBlocks.end(), bx) > 0;
      const std::size_t at = kWidth * kHeight + by * (kWidth / 2) + bx;
      EXPECT_EQ(planes[at], coloured ? colour.cb : 128) << "Cb " << bx << "," << by;
      EXPECT_EQ(planes[at + chroma], coloured ? colour.cr : 128) << "Cr " << bx << "," << by;
    }
  }
}

// A run black in one row of its block row but not in the other is no black run, whichever
// row it is, in a run or in the tail.
TEST(Yuv420, ARunLitInOneRowOnlyIsConverted) {
  constexpr int kWidth = 40, kHeight = 2;
  const std::uint8_t comet[3] = {32, 128, 128};
  const YCbCr lit = RgbToYCbCr(kBt601, comet[0], comet[1], comet[2]);
  for (const int row : {0, 1}) {
    for (const int x : {0, 15, 20, 33}) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << row);
      std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
      std::copy(comet, comet + 3, rgb.begin() + (row * kWidth + x) * 3);
      std::vector<std::uint8_t> planes;
      RgbToYuv420(kBt601, rgb, kWidth, kHeight, planes);
      EXPECT_EQ(planes[row * kWidth + x], lit.y);
      EXPECT_NE(planes[kWidth * kHeight + x / 2], 128);  // a quarter of the block's chroma
    }
  }
}

// A sequence of frames, each told only the rectangles that changed (at any position and
// size, odd ones included), must give the planes each frame gives converted whole, by
// table; the processor's vectors must give those bytes too.
TEST(Yuv420, FramesConvertedWhereTheyChangedEqualFramesConvertedWhole) {
  constexpr int kWidth = 96, kHeight = 70, kPitch = 101;
  const std::vector<std::vector<PixelArea>> changes = {
      {},                                             // the first frame: whole, whatever it is told
      {{0, 0, 32, 32}, {64, 32, 32, 38}},             // tiles, the last cut by the bottom edge
      {{5, 7, 3, 9}},                                 // odd corners and sides: whole blocks around them
      {},                                             // nothing changed
      {{-4, -4, 10, 10}, {90, 60, 20, 20}},           // reaching past the frame's edges
      {{0, 0, kWidth, kHeight}},
  };
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
  for (const auto& [matrix, vectors] : {std::pair{kBt601, false}, std::pair{kBt709, false}, std::pair{kBt601, true},
                                        std::pair{kBt709, true}}) {
    SCOPED_TRACE(testing::Message() << (matrix == kBt709 ? "BT.709" : "BT.601") << (vectors ? ", vectors" : ", table"));
    std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
    Yuv420Frames changed(matrix, kWidth, kHeight, vectors);
    for (std::size_t f = 0; f < changes.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "frame " << f);
      // New colours inside the changed rectangles only (black most of the time, as a
      // Lumora frame is), or anywhere in the first frame.
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          bool inside = f == 0;
          for (const PixelArea& a : changes[f]) {
            inside |= x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
          }
          if (!inside) continue;
          for (int c = 0; c < 3; ++c) rgb[(y * kWidth + x) * 3 + c] = coin(random) == 0 ? std::uint8_t(byte(random)) : 0;
        }
      }
      changed.Convert(Xrgb(rgb, kWidth, kHeight, kPitch).data(), kPitch, changes[f]);
      Yuv420Frames whole(matrix, kWidth, kHeight, false);
      whole.ConvertWhole(Xrgb(rgb, kWidth, kHeight, kPitch).data(), kPitch);
      ASSERT_EQ(changed.Planes(), whole.Planes());
    }
  }
}

// Every level of every channel, in pixels and in the sums of blocks, through the vectors
// and by table alike.
TEST(Yuv420, VectorsAndTableGiveTheSameBytesForEveryLevel) {
  constexpr int kWidth = 512, kHeight = 256;  // each row: every level of one channel, twice over
  for (const ColourMatrix matrix : {kBt601, kBt709}) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t level = (x + y) % 256, other = (x * 7 + y * 3) % 256;
        pixels[y * kWidth + x] = y % 3 == 0 ? level << 16 | other : y % 3 == 1 ? level << 8 | other << 16 : level | other << 8;
      }
    }
    Yuv420Frames vectors(matrix, kWidth, kHeight, true), table(matrix, kWidth, kHeight, false);
    vectors.ConvertWhole(pixels.data(), kWidth);
    table.ConvertWhole(pixels.data(), kWidth);
    EXPECT_EQ(vectors.Planes(), table.Planes()) << (matrix == kBt709 ? "BT.709" : "BT.601");
  }
}

TEST(Y4mStream, HeaderSaysSizeRateSitingAndRange) {
  EXPECT_EQ(Y4mHeader(800, 600), "YUV4MPEG2 W800 H600 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n");
}

TEST(Y4mStream, FrameIsItsMarkerThenItsPlanes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  WriteY4mFrame(file, {1, 2, 3, 4, 5, 6});
  std::rewind(file);
  char bytes[32] = {};
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  EXPECT_EQ(std::string(bytes, got), std::string("FRAME\n\x01\x02\x03\x04\x05\x06", 12));
}

}  // namespace
