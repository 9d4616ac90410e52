// The glow sprite from its embedded bytes: the committed file, its decoded pixels, and
// EnsureGlowImage's one load with the handle at the centre.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/glow_image.h"
#include "gfx/embedded.h"
#include "gfx/embedded_internal.h"
#include "gfx/image.h"
#include "tests/gfx/png_bytes.h"

// Declared outside the unnamed namespace: inside it, these names would mean separate variables
// with internal linkage instead of the embedded data. The array's length is unknown here, so it
// has to come from blend_png_size.
extern const std::uint8_t blend_png[];
extern const std::int32_t blend_png_size;

namespace {

using pngbytes::Bytes;

// The sprite's alpha channel, row by row from the top; red, green and blue are 255 everywhere.
constexpr std::array<std::array<int, 16>, 16> kAlpha = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 6, 14, 17, 15, 9, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 6, 25, 39, 49, 53, 51, 42, 29, 11, 0, 0, 0},
    {0, 0, 0, 10, 34, 56, 72, 84, 88, 86, 76, 60, 40, 15, 0, 0},
    {0, 0, 3, 32, 60, 84, 104, 117, 124, 120, 108, 89, 65, 39, 10, 0},
    {0, 0, 19, 51, 81, 109, 133, 150, 158, 153, 138, 115, 88, 59, 27, 0},
    {0, 0, 31, 65, 97, 129, 158, 182, 194, 186, 165, 137, 106, 73, 39, 5},
    {0, 3, 38, 73, 107, 142, 176, 208, 228, 214, 184, 151, 117, 82, 47, 11},
    {0, 5, 40, 75, 110, 145, 180, 215, 245, 223, 189, 154, 119, 83, 48, 13},
    {0, 1, 35, 70, 104, 137, 168, 196, 211, 201, 176, 144, 112, 79, 44, 9},
    {0, 0, 26, 58, 90, 119, 146, 167, 176, 170, 152, 127, 98, 67, 34, 1},
    {0, 0, 11, 42, 70, 97, 119, 134, 140, 137, 123, 103, 78, 49, 19, 0},
    {0, 0, 0, 21, 46, 70, 88, 100, 106, 103, 92, 74, 53, 28, 1, 0},
    {0, 0, 0, 0, 20, 40, 56, 66, 70, 68, 59, 45, 26, 4, 0, 0},
    {0, 0, 0, 0, 0, 9, 23, 32, 36, 33, 26, 13, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

constexpr int kSide = 16;
// Agrees with the chunk list tested below: 8 signature bytes, 7 chunks with 12 bytes of framing
// each (84), and 350 bytes of chunk data make 442.
constexpr std::int32_t kFileBytes = 442;

Bytes EmbeddedBytes() { return Bytes(blend_png, blend_png + blend_png_size); }

// Plain ints, so a failed check prints numbers instead of characters.
struct Rgba {
  int r, g, b, a;
};

// Rows are `pitch` bytes apart and pixels 4: with a pitch of 64, pixel (8, 8) starts at byte 8 x
// 64 + 8 x 4 = 544. Nothing checks x and y, so they must lie inside the image.
Rgba PixelAt(const gfx::Image& image, int x, int y) {
  const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(y * image.pitch + x * 4);
  return {p[0], p[1], p[2], p[3]};
}

// Every test starts from start-up's state: only the sprite registered, glowImage empty.
class GlowSprite : public ::testing::Test {
 protected:
  // Clearing comes first because a name that is already registered is refused, so a sprite left by
  // an earlier test would make RegisterGlowSprite return false.
  void SetUp() override {
    gfx::ClearEmbeddedForTests();
    glowImage.reset();
    ASSERT_TRUE(RegisterGlowSprite());
  }
  // Both the registry and glowImage outlive a test, so they are emptied again for whatever runs
  // next in this process.
  void TearDown() override {
    glowImage.reset();
    gfx::ClearEmbeddedForTests();
  }
};

TEST(SpriteFile, EmbeddedBytesAreTheCommittedFile) {
  std::ifstream in(std::string(LUMORA_SOURCE_DIR) + "/assets/blend.png", std::ios::binary);
  ASSERT_TRUE(in) << "assets/blend.png not found";
  const Bytes onDisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(blend_png_size, kFileBytes);
  EXPECT_EQ(EmbeddedBytes(), onDisk);
}

TEST(SpriteFile, ChunksInOrderWithValidCrcs) {
  const Bytes file = EmbeddedBytes();
  // Must stop the test on failure: std::equal below gets no end for the file, and would read past
  // a shorter one.
  ASSERT_GE(file.size(), pngbytes::kSignature.size());
  EXPECT_TRUE(std::equal(pngbytes::kSignature.begin(), pngbytes::kSignature.end(), file.begin()));

  const auto chunks = pngbytes::WalkChunks(file);
  struct Expected {
    const char* type;
    std::uint32_t length;
  };
  const Expected expected[] = {{"IHDR", 13}, {"bKGD", 6}, {"pHYs", 9},  {"tIME", 7},
                               {"tEXt", 29}, {"IDAT", 286}, {"IEND", 0}};
  // Stops on a mismatch, because the loop indexes `expected` by the position in `chunks`.
  ASSERT_EQ(chunks.size(), std::size(expected));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(chunks[i].type);
    EXPECT_EQ(chunks[i].type, expected[i].type);
    EXPECT_EQ(chunks[i].length, expected[i].length);
    // Compares the checksum stored after the chunk's data with one computed afresh from the file's
    // bytes.
    EXPECT_EQ(pngbytes::ReadU32(file, chunks[i].CrcOffset()), pngbytes::ChunkCrc(file, chunks[i]));
  }
  EXPECT_EQ(chunks.back().End(), file.size()) << "bytes after IEND";

  // The data of IHDR starts at 8 signature bytes + 4 of length + 4 of type = 16 and runs for 13
  // bytes. It says 16 x 16 pixels, 8 bits per channel, colour type 6 (RGBA), and no interlacing.
  const Bytes ihdr(file.begin() + 16, file.begin() + 29);
  EXPECT_EQ(ihdr, (Bytes{0, 0, 0, 16, 0, 0, 0, 16, 8, 6, 0, 0, 0}));
  const pngbytes::Chunk& idat = pngbytes::FindChunk(chunks, "IDAT");
  EXPECT_EQ(file[idat.DataOffset()], 0x78);
  EXPECT_EQ(file[idat.DataOffset() + 1], 0xDA);  // zlib, best compression
}

TEST_F(GlowSprite, DecodesToExactlyTheAlphaTable) {
  const gfx::ImageRef image = gfx::LoadImageResource("blend.png");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, kSide);
  ASSERT_EQ(image->height, kSide);
  // A pitch of 64 means rows without padding, hence 16 x 64 = 1024 bytes in all. These checks stop
  // the test before the loop could read outside the buffer.
  ASSERT_EQ(image->pitch, kSide * 4);
  ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(kSide * kSide * 4));

  int total = 0;
  int nonZero = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Rgba p = PixelAt(*image, x, y);
      SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
      EXPECT_EQ(p.r, 255);
      EXPECT_EQ(p.g, 255);
      EXPECT_EQ(p.b, 255);
      EXPECT_EQ(p.a, kAlpha[y][x]);
      total += p.a;
      nonZero += p.a != 0 ? 1 : 0;
    }
  }
  // Both figures also follow from kAlpha, so a slip made while editing the table shows up here
  // even if the decoded pixels agree with it.
  EXPECT_EQ(total, 14063);
  EXPECT_EQ(nonZero, 166);

  const Rgba corner = PixelAt(*image, 0, 0);
  EXPECT_EQ(corner.a, 0);
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255) << "transparent pixels stay white, not premultiplied";
  // The brightest pixel, just right of and below the middle. The next check also tells x from y:
  // (15, 8) is 13, whereas (8, 15) is 0.
  EXPECT_EQ(PixelAt(*image, 8, 8).a, 245);
  EXPECT_EQ(PixelAt(*image, 15, 8).a, 13);
}

// Loading by itself leaves the handle at (0, 0); centring it is the work of EnsureGlowImage,
// tested next.
TEST_F(GlowSprite, LoadLeavesHandleAtOriginAndMakesNoTexture) {
  const gfx::ImageRef image = gfx::LoadImageResource("blend.png");
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->bilinear);
  EXPECT_EQ(image->handleX, 0.0f);
  EXPECT_EQ(image->handleY, 0.0f);
  EXPECT_EQ(image->texture, nullptr);
}

TEST_F(GlowSprite, EnsureGlowImageCentresTheHandle) {
  const gfx::ImageRef image = EnsureGlowImage();
  ASSERT_TRUE(image);
  // The caller gets the very image held in glowImage, not a second one. The handle at 8 is half of
  // the side of 16.
  EXPECT_EQ(image, glowImage);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 16);
  EXPECT_EQ(image->handleX, 8.0f);
  EXPECT_EQ(image->handleY, 8.0f);
  EXPECT_TRUE(image->bilinear);
  EXPECT_EQ(image->texture, nullptr) << "loading needs no display and makes no texture";
}

TEST_F(GlowSprite, EnsureGlowImageLoadsOnlyOnce) {
  const gfx::ImageRef first = EnsureGlowImage();
  ASSERT_TRUE(first);
  // With the bytes gone a second decode would fail, so getting the image back proves
  // that nothing was decoded again.
  gfx::ClearEmbeddedForTests();
  // `first` keeps the image alive meanwhile, so an equal address cannot belong to a new image
  // placed where a freed one was.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EnsureGlowImage().get(), first.get());
  EXPECT_EQ(glowImage.get(), first.get());
}

TEST_F(GlowSprite, WrongNamesFindNothing) {
  // "blend.png" is registered during this test, so each miss comes from comparing names: letter
  // case, spaces at either end and shortened names all count as different.
  for (const char* name : {"Blend.png", "blend.PNG", "blend.png ", " blend.png", "blend", "blend.pn", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(gfx::OpenEmbedded(name).has_value());
    EXPECT_FALSE(gfx::LoadImageResource(name));
  }
}

TEST_F(GlowSprite, EnsureGlowImageStaysEmptyUntilTheBytesExistThenLoads) {
  gfx::ClearEmbeddedForTests();
  // Valid bytes under a name that differs only in case: the registry is not empty, and the load
  // can fail only because of the name.
  ASSERT_TRUE(gfx::RegisterEmbedded("Blend.png", blend_png, blend_png_size));
  EXPECT_FALSE(EnsureGlowImage());
  EXPECT_FALSE(glowImage);

  // Each later call tries again while glowImage is empty.
  ASSERT_TRUE(RegisterGlowSprite());
  const gfx::ImageRef image = EnsureGlowImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->handleX, 8.0f);
}

TEST_F(GlowSprite, SecondRegistrationIsRefusedAndFirstBytesStay) {
  static const std::uint8_t other[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(gfx::RegisterEmbedded("blend.png", other, sizeof other));
  // Registering the same bytes under the same name again is refused as well, so false here does
  // not mean the sprite is absent.
  EXPECT_FALSE(RegisterGlowSprite());

  auto stream = gfx::OpenEmbedded("blend.png");
  ASSERT_TRUE(stream.has_value());
  // One byte more than the file holds, so a stream that served too much would return 443. The
  // unused last byte is dropped before the comparison.
  Bytes served(kFileBytes + 1);
  EXPECT_EQ(stream->Read(served.data(), served.size()), static_cast<std::size_t>(kFileBytes));
  served.pop_back();
  EXPECT_EQ(served, EmbeddedBytes());
  EXPECT_TRUE(EnsureGlowImage());
}

}  // namespace
