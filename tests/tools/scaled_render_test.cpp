// lumora-render --size: a scaled frame against the double-precision reference drawing the
// same points at that scale, the unscaled size against the default picture, and the
// black bars around the scene at an odd aspect.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "assets/glow_image.h"
#include "gfx/graphics.h"
#include "gfx/raster/reference_raster.h"
#include "tests/anim/anim_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 6;
constexpr int kFrames = 300;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
  }
  return picture;
}

std::string Bytes(const fs::path& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) ADD_FAILURE() << path;
  if (file != nullptr) std::fclose(file);
  return bytes;
}

class ScaledRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("lumora-scaled-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs lumora-render with the seed of these tests, `frames` frames and `args`.
  void Render(const std::string& args, int frames = kFrames) {
    const std::string command = std::string("'") + LUMORA_RENDER + "' --seed " + std::to_string(kSeed) +
                                " --frames " + std::to_string(frames) + " " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  fs::path folder_;
};

// The quads of the last frame as the program draws them, at scale 1.
std::vector<gfx::SpriteQuad> LastFrameQuads() {
  lumora_test::RecordingBackend recorder;
  gfx::SetRenderBackend(&recorder);
  Animation animation;
  StartAnimation(animation, kSeed);
  for (int frame = 1; frame <= kFrames; ++frame) {
    recorder.sprites.clear();
    RunFrameBody(animation);
  }
  gfx::SetRenderBackend(nullptr);
  points.clear();
  std::vector<gfx::SpriteQuad> quads;
  for (const auto& sprite : recorder.sprites) quads.push_back(sprite.quad);
  return quads;
}

// Twice the size: every corner of every quad doubled, drawn by the reference rasteriser.
// The CPU back-end meets the same accuracy goal as at scale 1: no channel of a covered
// pixel more than 3 levels off, the mean signed difference within 0.1 level; every
// uncovered pixel exactly black.
TEST_F(ScaledRenderTest, TwiceTheSizeMatchesTheReferenceDrawingDoubledQuads) {
  Render("--size 1600x1200 --png '" + (folder_ / "big.png").string() + "'");
  const Picture picture = ReadPng(folder_ / "big.png");
  ASSERT_EQ(picture.width, 1600);
  ASSERT_EQ(picture.height, 1200);

  std::vector<gfx::SpriteQuad> quads = LastFrameQuads();
  ASSERT_GT(quads.size(), 250u);
  ASSERT_TRUE(glowImage);
  reference::RgbFrame expected(1600, 1200);
  for (gfx::SpriteQuad& quad : quads) {
    quad.x0 *= 2.0f, quad.y0 *= 2.0f, quad.x1 *= 2.0f, quad.y1 *= 2.0f;
    reference::DrawAdditive(expected, *glowImage, quad);
  }
  const std::vector<bool> covered = reference::CoveredMask(1600, 1200, quads);
  const reference::Difference difference = reference::Compare(picture.rgb, expected, covered);
  EXPECT_GT(difference.samples, 1500L * 1000);  // channels of covered pixels
  EXPECT_LE(difference.largest, 3);
  EXPECT_LE(std::abs(difference.meanSigned), 0.1);
  for (std::size_t p = 0; p < covered.size(); ++p) {
    if (covered[p]) continue;
    ASSERT_EQ(picture.rgb[3 * p] | picture.rgb[3 * p + 1] | picture.rgb[3 * p + 2], 0) << "pixel " << p;
  }
}

TEST_F(ScaledRenderTest, TheProgramsOwnSizeGivesTheDefaultPictureByteForByte) {
  Render("--toggle 100,160 --png '" + (folder_ / "default.png").string() + "'");
  Render("--toggle 100,160 --size 800x600 --png '" + (folder_ / "sized.png").string() + "'");
  const std::string plain = Bytes(folder_ / "default.png");
  EXPECT_GT(plain.size(), 10000u);
  EXPECT_TRUE(plain == Bytes(folder_ / "sized.png"));
}

// 1000 x 400: the scene is 533 x 400 pixels at x 233. Every frame is black outside it,
// and over the run trails reach both of its side edges, so the clip lies where the
// scene ends and not somewhere inside.
TEST_F(ScaledRenderTest, AnOddAspectLeavesBlackBarsBesideTheScene) {
  constexpr int kLeft = 233, kRight = 233 + 533;
  constexpr int kBarFrames = 200;
  Render("--size 1000x400 --frames-dir '" + (folder_ / "frames").string() + "'", kBarFrames);
  int litNearLeft = 0, litNearRight = 0;
  for (int frame = 1; frame <= kBarFrames; frame += 3) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    const Picture picture = ReadPng(folder_ / "frames" / name);
    ASSERT_EQ(picture.width, 1000);
    ASSERT_EQ(picture.height, 400);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const std::uint8_t* px = picture.At(x, y);
        const bool lit = (px[0] | px[1] | px[2]) != 0;
        if (x < kLeft || x >= kRight) {
          ASSERT_FALSE(lit) << "frame " << frame << " pixel " << x << ", " << y;
        }
        litNearLeft += lit && x < kLeft + 20;
        litNearRight += lit && x >= kRight - 20;
      }
    }
  }
  EXPECT_GT(litNearLeft, 0);
  EXPECT_GT(litNearRight, 0);
}

// Sizes that cannot be pictures, and a video whose 4:2:0 planes cannot split an odd
// side, are refused as a bad command line before any frame runs.
TEST_F(ScaledRenderTest, ImpossibleSizesAreABadCommandLine) {
  const char* cases[] = {"--size 0x600",   "--size 800x0",  "--size 16385x600", "--size 800",
                         "--size x600",    "--size 8OOx600", "--size 800x600x2", "--size -800x600",
                         "--size 801x600 --video /dev/null"};
  for (const char* args : cases) {
    const std::string command = std::string("'") + LUMORA_RENDER + "' " + args + " --png /dev/null 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
