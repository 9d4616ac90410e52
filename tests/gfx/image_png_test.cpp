// The PNG loader: every damaged or foreign input gives an empty image; the layouts that
// expand to 8-bit RGBA load with their rows copied unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "gfx/embedded.h"
#include "gfx/embedded_internal.h"
#include "gfx/image.h"
#include "tests/gfx/png_bytes.h"

// Feeds PNG bytes to LoadImageResource through the embedded table and checks the image that comes
// back. Damaged inputs are edits of a fresh copy of the linked-in sprite, other layouts are built
// from raw scanlines, and further inputs are read from the fixtures directory. The order is the
// same throughout: clear the table, register the bytes, load by name, with the byte buffer kept
// alive across the load. Clearing comes first because a name that is already registered is
// refused.
extern const std::uint8_t blend_png[];
extern const std::int32_t blend_png_size;

namespace {

using pngbytes::Bytes;
using pngbytes::Chunk;

// Returns a new copy on each call, so the helpers below can edit their bytes without touching the
// shared array.
Bytes Sprite() { return Bytes(blend_png, blend_png + blend_png_size); }

// The result is used as offsets into the file, so a chunk found in one copy of the sprite also
// fits another copy with the same layout.
Chunk ChunkOf(const Bytes& file, const std::string& type) {
  return pngbytes::FindChunk(pngbytes::WalkChunks(file), type);
}

Bytes Truncated(std::size_t length) {
  Bytes b = Sprite();
  b.resize(length);
  return b;
}

// Flips the bits of one byte `offset` bytes into the data of chunk `type`; with
// `fixCrc` the chunk's CRC is recomputed so that only the content is damaged.
Bytes Corrupted(const std::string& type, std::size_t offset, bool fixCrc) {
  Bytes b = Sprite();
  const Chunk c = ChunkOf(b, type);
  // XOR with 0xFF inverts all eight bits, so the byte is certain to change. With the old CRC kept,
  // the checksum gives the damage away; with a new one, the content itself has to.
  b[c.DataOffset() + offset] ^= 0xFF;
  if (fixCrc) pngbytes::FixCrc(b, c);
  return b;
}

// Flips bits of the byte at `offset`, counted from the end when negative.
Bytes Flipped(std::ptrdiff_t offset, std::uint8_t bits) {
  Bytes b = Sprite();
  const auto size = static_cast<std::ptrdiff_t>(b.size());
  // Offset -1 becomes size - 1, the last byte. An offset outside the file leaves the sprite whole,
  // so such a case would load and fail its test instead of passing by accident.
  const std::ptrdiff_t at = offset < 0 ? size + offset : offset;
  if (at >= 0 && at < size) b[static_cast<std::size_t>(at)] ^= bits;
  return b;
}

Bytes WithoutByte(std::size_t offset) {
  Bytes b = Sprite();
  if (offset < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(offset));
  return b;
}

Bytes WithIhdrField(std::size_t offset, std::uint32_t value) {
  Bytes b = Sprite();
  const Chunk c = ChunkOf(b, "IHDR");
  pngbytes::WriteU32(b, c.DataOffset() + offset, value);
  // With a matching CRC, the refusal has to come from the field's value and not from a checksum
  // mismatch.
  pngbytes::FixCrc(b, c);
  return b;
}

Bytes WithoutChunk(const std::string& type) {
  Bytes b = Sprite();
  const Chunk c = ChunkOf(b, type);
  // Removes the chunk from its length field through its CRC, so the chunks on either side stay
  // well formed.
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(c.offset), b.begin() + static_cast<std::ptrdiff_t>(c.End()));
  return b;
}

// Byte offsets within the IHDR data, which starts with a four-byte width followed by a four-byte
// height.
constexpr std::size_t kWidthField = 0, kHeightField = 4;

// `make` runs inside the test, so the table holds only names and functions. `name` also becomes
// the test's suffix.
struct DamagedCase {
  const char* name;
  std::function<Bytes()> make;
};

// The fixed cuts follow the PNG layout: the signature takes bytes 0 to 7, and IHDR takes 25 more
// (4 length, 4 type, 13 data, 4 CRC). So 10 falls in the length, 21 in the data that starts at 16,
// and 33 is just past the chunk. The offsets 150, 281 and 285 into IDAT and the heights 15 and 17
// fit this one sprite; another image needs them chosen again.
const DamagedCase kDamaged[] = {
    {"empty", [] { return Bytes{}; }},
    {"seven_bytes", [] { return Truncated(7); }},
    {"signature_only", [] { return Truncated(8); }},
    {"wrong_signature", [] { return Flipped(1, 0x20); }},        // "PNG" -> "pNG"
    {"line_ends_converted", [] { return WithoutByte(4); }},      // "\r\n" -> "\n", a text-mode copy
    {"cut_in_ihdr_length", [] { return Truncated(10); }},
    {"cut_in_ihdr_data", [] { return Truncated(21); }},
    {"cut_after_ihdr", [] { return Truncated(33); }},
    {"cut_in_idat_header", [] { return Truncated(ChunkOf(Sprite(), "IDAT").offset + 6); }},
    {"cut_in_idat_data", [] { return Truncated(ChunkOf(Sprite(), "IDAT").DataOffset() + 100); }},
    {"cut_before_idat_crc", [] { return Truncated(ChunkOf(Sprite(), "IDAT").CrcOffset()); }},
    {"no_iend", [] { return Truncated(ChunkOf(Sprite(), "IEND").offset); }},
    {"cut_in_iend_crc", [] { return Truncated(ChunkOf(Sprite(), "IEND").End() - 2); }},
    {"no_idat", [] { return WithoutChunk("IDAT"); }},
    {"bad_crc_ihdr", [] { return Corrupted("IHDR", 12, false); }},
    {"bad_crc_idat", [] { return Corrupted("IDAT", 150, false); }},
    {"bad_crc_text", [] { return Corrupted("tEXt", 10, false); }},  // ancillary: still refused
    {"bad_crc_iend", [] { return Flipped(-1, 0x01); }},
    {"idat_zlib_header", [] { return Corrupted("IDAT", 0, true); }},
    {"idat_deflate_data", [] { return Corrupted("IDAT", 150, true); }},
    {"idat_last_deflate_byte", [] { return Corrupted("IDAT", 281, true); }},
    {"idat_adler_checksum", [] { return Corrupted("IDAT", 285, true); }},  // pixels intact, checksum wrong
    {"height_one_row_more", [] { return WithIhdrField(kHeightField, 17); }},  // data runs out
    {"height_one_row_less", [] { return WithIhdrField(kHeightField, 15); }},  // data left over
    {"width_zero", [] { return WithIhdrField(kWidthField, 0); }},
    {"width_just_over_limit", [] { return WithIhdrField(kWidthField, 16385); }},
    {"width_huge", [] { return WithIhdrField(kWidthField, 0x7FFFFFFF); }},
    {"height_huge", [] { return WithIhdrField(kHeightField, 0x7FFFFFFF); }},
    {"width_over_png_range", [] { return WithIhdrField(kWidthField, 0xFFFFFFFF); }},
};

// gtest finds this overload by argument-dependent lookup; without it, a parameter would be printed
// as raw object bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedPng : public ::testing::TestWithParam<DamagedCase> {
 protected:
  // All cases register under the same name, so an entry left from the previous case would make the
  // next registration fail.
  void SetUp() override { gfx::ClearEmbeddedForTests(); }
  void TearDown() override { gfx::ClearEmbeddedForTests(); }
};

TEST_P(DamagedPng, GivesAnEmptyImageQuietly) {
  // Registered bytes must outlive the table entry: keep them for the whole test.
  const Bytes bytes = GetParam().make();
  // Even the `empty` case must register, since the table accepts zero bytes; the refusal then has
  // to come from the loader.
  ASSERT_TRUE(gfx::RegisterEmbedded("damaged.png", bytes.data(), static_cast<std::int32_t>(bytes.size())));
  // Redirects the stderr file descriptor, so text written by C library code is caught too.
  // GetCapturedStderr ends the capture right after the load.
  testing::internal::CaptureStderr();
  const gfx::ImageRef image = gfx::LoadImageResource("damaged.png");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(image);
  EXPECT_EQ(printed, "") << "damaged data must not print anything";
}

// gtest requires these suffixes to be unique and made of letters, digits and underscores, which is
// why the case names look as they do.
INSTANTIATE_TEST_SUITE_P(Loader, DamagedPng, ::testing::ValuesIn(kDamaged),
                         [](const auto& param) { return std::string(param.param.name); });

// The control for the damaged cases: if the sprite itself did not load, they would all pass
// without proving anything.
TEST(LoaderGuards, TheUndamagedSpriteLoadsWhereTheDamagedOnesFail) {
  gfx::ClearEmbeddedForTests();
  const Bytes bytes = Sprite();
  ASSERT_TRUE(gfx::RegisterEmbedded("sprite.png", bytes.data(), static_cast<std::int32_t>(bytes.size())));
  const gfx::ImageRef image = gfx::LoadImageResource("sprite.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16);
  gfx::ClearEmbeddedForTests();
}

// Small images of other layouts, built from raw scanlines (filter byte 0 per row).
Bytes Rows(std::initializer_list<Bytes> rows) {
  std::size_t total = 0;
  for (const Bytes& row : rows) total += 1 + row.size();
  // Zero-filling sets the filter bytes in advance; the copy below only skips over them.
  Bytes out(total, 0);
  auto at = out.begin();
  // `at + 1` steps over the row's filter byte, and std::copy returns the start of the next row.
  // Rows {0, 1, 1} and {1, 0, 0} become 0 0 1 1 0 1 0 0.
  for (const Bytes& row : rows) at = std::copy(row.begin(), row.end(), at + 1);
  return out;
}

// Refused layouts leave width and height at 0, because the test returns before comparing them.
struct LayoutCase {
  const char* name;
  std::function<Bytes()> make;
  bool loads;
  Bytes expectedPixels;  // rows of RGBA, only when `loads`
  int width = 0, height = 0;
};

const Bytes kPalette = {10, 20, 30, 200, 100, 50};  // two entries

// The header values are width, height, bit depth and PNG colour type: 0 grey, 2 RGB, 3 palette, 4
// grey with alpha, 6 RGBA. A layout loads here only if it ends up with both colour and alpha.
const LayoutCase kLayouts[] = {
    {"grey8", [] { return pngbytes::MakePng({2, 1, 8, 0}, Rows({{7, 9}})); }, false, {}},
    {"grey1", [] { return pngbytes::MakePng({8, 1, 1, 0}, Rows({{0xA5}})); }, false, {}},
    {"grey16", [] { return pngbytes::MakePng({1, 1, 16, 0}, Rows({{1, 2}})); }, false, {}},
    {"grey_alpha8", [] { return pngbytes::MakePng({1, 1, 8, 4}, Rows({{7, 9}})); }, false, {}},
    {"grey8_with_trns", [] {  // expands to grey + alpha, still not RGBA
       // A grey tRNS value is one 16-bit number, here 7, which matches the first pixel.
       return pngbytes::MakePng({2, 1, 8, 0}, Rows({{7, 9}}), {{"tRNS", {0, 7}}});
     }, false, {}},
    {"rgb8", [] { return pngbytes::MakePng({1, 1, 8, 2}, Rows({{1, 2, 3}})); }, false, {}},
    {"rgb16", [] { return pngbytes::MakePng({1, 1, 16, 2}, Rows({{1, 2, 3, 4, 5, 6}})); }, false, {}},
    {"palette_opaque", [] {  // expands to RGB without alpha
       return pngbytes::MakePng({2, 1, 8, 3}, Rows({{0, 1}}), {{"PLTE", kPalette}});
     }, false, {}},
    {"palette_with_trns", [] {
       // tRNS has one alpha for two palette entries: index 0 gets 128, and index 1 defaults to
       // 255.
       return pngbytes::MakePng({3, 2, 8, 3}, Rows({{0, 1, 1}, {1, 0, 0}}), {{"PLTE", kPalette}, {"tRNS", {128}}});
     }, true, {10, 20, 30, 128, 200, 100, 50, 255, 200, 100, 50, 255,
               200, 100, 50, 255, 10, 20, 30, 128, 10, 20, 30, 128}, 3, 2},
    {"rgb8_with_trns", [] {
       // For RGB, tRNS names one transparent colour as three 16-bit values, here (4, 5, 6). The
       // second pixel matches and gets alpha 0; the first gets 255.
       return pngbytes::MakePng({2, 1, 8, 2}, Rows({{1, 2, 3, 4, 5, 6}}), {{"tRNS", {0, 4, 0, 5, 0, 6}}});
     }, true, {1, 2, 3, 255, 4, 5, 6, 0}, 2, 1},
    {"rgba16_stripped", [] {
       // The high byte of each sample is kept without rounding: 0x1234 gives 0x12, and 0x00FF
       // gives 0x00 where scaling to the nearest value would give 1.
       return pngbytes::MakePng({1, 2, 16, 6}, Rows({{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
                                                     {0xFF, 0x01, 0x00, 0xFF, 0x80, 0x7F, 0x01, 0x00}}));
     }, true, {0x12, 0x56, 0x9A, 0xDE, 0xFF, 0x00, 0x80, 0x01}, 1, 2},
    {"rgba8_odd_width", [] {
       return pngbytes::MakePng({3, 1, 8, 6}, Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));
     }, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, 1},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PngLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override { gfx::ClearEmbeddedForTests(); }
  void TearDown() override { gfx::ClearEmbeddedForTests(); }
};

TEST_P(PngLayout, LoadsOnlyWhenExpandedTo8BitRgba) {
  const LayoutCase& c = GetParam();
  const Bytes bytes = c.make();
  ASSERT_TRUE(gfx::RegisterEmbedded("layout.png", bytes.data(), static_cast<std::int32_t>(bytes.size())));
  const gfx::ImageRef image = gfx::LoadImageResource("layout.png");
  if (!c.loads) {
    EXPECT_FALSE(image);
    return;
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  // Rows are packed without padding, so the whole pixel buffer can be compared in one step below.
  EXPECT_EQ(image->pitch, c.width * 4);
  EXPECT_EQ(image->pixels, c.expectedPixels);
}

INSTANTIATE_TEST_SUITE_P(Loader, PngLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LoaderGuards, SidesAbove16384AreRefused) {
  struct Case {
    std::uint32_t width, height;
    bool loads;
  };
  // Each side is tried at the limit and one past it, with the other side at 1 to keep the data
  // small.
  for (const Case& c : {Case{16384, 1, true}, Case{16385, 1, false}, Case{1, 16384, true}, Case{1, 16385, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Each row is a filter byte plus four bytes per pixel: 16384 x 1 needs 65537 bytes, and 1 x
    // 16384 needs 81920.
    const Bytes scanlines(static_cast<std::size_t>(c.height) * (1 + 4 * c.width), 0);  // filter 0, all zero
    const Bytes bytes = pngbytes::MakePng({c.width, c.height, 8, 6}, scanlines);
    // The name is reused on each pass, and the previous pass's bytes are already gone.
    gfx::ClearEmbeddedForTests();
    ASSERT_TRUE(gfx::RegisterEmbedded("wide.png", bytes.data(), static_cast<std::int32_t>(bytes.size())));
    const gfx::ImageRef image = gfx::LoadImageResource("wide.png");
    EXPECT_EQ(image != nullptr, c.loads);
    if (image) {
      // Both accepted shapes hold 16384 pixels, so one size, 65536 bytes, fits either.
      EXPECT_EQ(image->pixels.size(), std::size_t{16384} * 4);
    }
  }
  gfx::ClearEmbeddedForTests();
}

// Saved damaged files (they also seed the fuzzer's corpus).
Bytes ReadFixture(const std::filesystem::path& path) {
  // Binary mode prevents line-end translation, which would damage the input in a way the fixture
  // does not intend. A file that cannot be opened gives empty Bytes.
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kFixtures = std::filesystem::path(LUMORA_SOURCE_DIR) / "tests/gfx/fixtures";

TEST(LoaderFixtures, SavedDamagedFilesGiveEmptyImages) {
  for (const char* name : {"bad-signature.png", "truncated.png", "bad-crc.png", "bad-adler.png", "grey.png",
                           "palette.png", "huge-width.png"}) {
    SCOPED_TRACE(name);
    gfx::ClearEmbeddedForTests();
    const Bytes bytes = ReadFixture(kFixtures / name);
    // Empty bytes would be refused as well, so without this check a missing file would pass as a
    // damaged one.
    ASSERT_FALSE(bytes.empty()) << "missing fixture";
    ASSERT_TRUE(gfx::RegisterEmbedded(name, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_FALSE(gfx::LoadImageResource(name));
  }
  gfx::ClearEmbeddedForTests();
}

// Every file kept there, including inputs the fuzzer once found, loads without fault:
// either nothing or a consistent image.
TEST(LoaderFixtures, EveryKeptInputLoadsSafely) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".png" && entry.path().extension() != ".bin") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    gfx::ClearEmbeddedForTests();
    const Bytes bytes = ReadFixture(entry.path());
    ASSERT_TRUE(gfx::RegisterEmbedded("input", bytes.data(), static_cast<std::int32_t>(bytes.size())));
    const gfx::ImageRef image = gfx::LoadImageResource("input");
    // A null image is a valid outcome here. When there is one, its sides must be positive and its
    // buffer must hold exactly pitch times height bytes.
    if (image) {
      EXPECT_GT(image->width, 0);
      EXPECT_GT(image->height, 0);
      EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->pitch) * static_cast<std::size_t>(image->height));
    }
  }
  // Guards against a directory with no matching files, where the loop would check nothing and
  // still pass. A missing directory fails earlier, because directory_iterator throws.
  EXPECT_GT(files, 0) << "no fixtures found in " << kFixtures;
  gfx::ClearEmbeddedForTests();
}

}  // namespace
