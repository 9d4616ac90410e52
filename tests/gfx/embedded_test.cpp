// The embedded-data table: exact names, first registration wins, bounded read-only streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/embedded.h"
#include "gfx/embedded_internal.h"

namespace {

// Checks the name-to-bytes table behind RegisterEmbedded and OpenEmbedded with a ten-byte block in
// which each byte equals its own index, so a read from a wrong offset shows up as a wrong value.
// The fixture empties the shared table and registers that block before each test, then empties it
// again afterwards, so no test sees names left by another. The tests open streams by name and
// compare the counts and bytes that Read delivers.
constexpr std::array<std::uint8_t, 10> kBlock = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::int32_t kBlockLength = static_cast<std::int32_t>(kBlock.size());

class Embedded : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::ClearEmbeddedForTests();
    // A fatal failure here makes gtest skip the test body, so no test runs without its block.
    ASSERT_TRUE(gfx::RegisterEmbedded("block", kBlock.data(), kBlockLength));
  }
  void TearDown() override { gfx::ClearEmbeddedForTests(); }
};

// A read of n bytes at position p gives min(n, length - p) bytes, the right ones.
TEST_F(Embedded, ReadsStopAtTheEndOfTheBlock) {
  struct Step {
    std::size_t asked;
    std::size_t got;
  };
  // Each row is one fresh stream: {9, 9}, {100, 1}, {100, 0} takes bytes 0 to 8, then the single
  // byte left, then nothing. SIZE_MAX would turn negative if the request were narrowed to a signed
  // type.
  const std::vector<std::vector<Step>> sequences = {
      {{4, 4}, {4, 4}, {4, 2}, {4, 0}},
      {{10, 10}, {1, 0}},
      {{0, 0}, {11, 10}, {0, 0}},
      {{9, 9}, {100, 1}, {100, 0}},
      {{SIZE_MAX, 10}},
  };
  for (const auto& steps : sequences) {
    auto stream = gfx::OpenEmbedded("block");
    ASSERT_TRUE(stream.has_value());
    std::size_t position = 0;
    for (const Step& step : steps) {
      std::array<std::uint8_t, 16> out;
      // 0xEE does not occur in the block, so a stray write just past the returned bytes is
      // visible. With 16 bytes of room, out[step.got] stays in range even when step.got is 10.
      out.fill(0xEE);
      // `out` has room for the whole block, so even a huge request cannot overflow it.
      ASSERT_EQ(stream->Read(out.data(), step.asked), step.got)
          << "asked " << step.asked << " at " << position;
      for (std::size_t i = 0; i < step.got; ++i) EXPECT_EQ(out[i], kBlock[position + i]);
      EXPECT_EQ(out[step.got], 0xEE) << "wrote past what it returned";
      position += step.got;
    }
  }
}

TEST_F(Embedded, EachOpenStartsAtTheFirstByte) {
  auto first = gfx::OpenEmbedded("block");
  ASSERT_TRUE(first.has_value());
  std::uint8_t byte = 0;
  // Moves the first stream to offset 2; if streams shared a position, the second would deliver 2
  // instead of 0.
  first->Read(&byte, 1);
  first->Read(&byte, 1);
  auto second = gfx::OpenEmbedded("block");
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(second->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, kBlock[0]);
}

TEST_F(Embedded, OnlyTheExactNameOpens) {
  for (const char* name : {"Block", "BLOCK", "block ", "bloc", "blockx", ""}) {
    EXPECT_FALSE(gfx::OpenEmbedded(name).has_value()) << '"' << name << '"';
  }
}

TEST_F(Embedded, SecondRegistrationIsRefusedAndChangesNothing) {
  static const std::uint8_t other[] = {42, 43};
  // The rival block has 2 bytes, so a replaced entry would already show in the count read below,
  // which must still be 10.
  EXPECT_FALSE(gfx::RegisterEmbedded("block", other, sizeof other));
  auto stream = gfx::OpenEmbedded("block");
  ASSERT_TRUE(stream.has_value());
  std::array<std::uint8_t, 16> out{};
  ASSERT_EQ(stream->Read(out.data(), out.size()), kBlock.size());
  EXPECT_TRUE(std::equal(kBlock.begin(), kBlock.end(), out.begin()));
  // Another name is another entry.
  EXPECT_TRUE(gfx::RegisterEmbedded("Block", other, sizeof other));
}

TEST_F(Embedded, EmptyBlockOpensAndReadsNothing) {
  // A null pointer is accepted with length 0, and the entry stays distinct from an unknown name:
  // it opens, then reads 0 bytes.
  ASSERT_TRUE(gfx::RegisterEmbedded("empty", nullptr, 0));
  auto stream = gfx::OpenEmbedded("empty");
  ASSERT_TRUE(stream.has_value());
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(stream->Read(&byte, 1), 0u);
  EXPECT_EQ(byte, 0xEE);
}

TEST_F(Embedded, NegativeLengthIsRefused) {
  // The pointer is valid and the name is new, so only the length can cause the refusal.
  EXPECT_FALSE(gfx::RegisterEmbedded("negative", kBlock.data(), -1));
  EXPECT_FALSE(gfx::OpenEmbedded("negative").has_value());
}

}  // namespace
