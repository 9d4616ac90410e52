// The page's query: what a link may ask for, and one clear line for what it may not.
#include "web/page_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(PageQuery, GoodQueriesGiveTheirOptions) {
  struct Case {
    const char* query;
    std::optional<std::uint32_t> seed;
    std::optional<std::int32_t> frames;
    std::vector<std::int32_t> toggles;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, {}},
      {"?", std::nullopt, std::nullopt, {}},
      {"?seed=6", 6u, std::nullopt, {}},
      {"?seed=6&frames=300&toggle=100,160", 6u, 300, {100, 160}},
      {"seed=0&frames=1", 0u, 1, {}},
      {"?seed=4294967295&frames=2147483647", 4294967295u, 2147483647, {}},
      {"?frames=9&toggle=4", std::nullopt, 9, {4}},
      {"?toggle=1%2C2&frames=3", std::nullopt, 3, {1, 2}},           // an escaped comma
      {"?utm_source=x&seed=6&&flag&frames=2", 6u, 2, {}},            // others' parameters left alone
      {"?seed=1&seed=2", 2u, std::nullopt, {}},                      // the last one counts
  };
  for (const Case& c : cases) {
    const ParsedPageOptions parsed = ParsePageQuery(c.query);
    EXPECT_EQ(parsed.error, "") << c.query;
    EXPECT_EQ(parsed.options.seed, c.seed) << c.query;
    EXPECT_EQ(parsed.options.frames, c.frames) << c.query;
    EXPECT_EQ(parsed.options.toggles, c.toggles) << c.query;
  }
}

TEST(PageQuery, BadQueriesGiveOneLineAndNoOptions) {
  struct Case {
    const char* query;
    const char* error;
  };
  const Case cases[] = {
      {"?seed=-1", "seed: '-1' is not a whole number from 0 to 4294967295"},
      {"?seed=4294967296", "seed: '4294967296' is not a whole number from 0 to 4294967295"},
      {"?seed=", "seed: '' is not a whole number from 0 to 4294967295"},
      {"?seed=6x", "seed: '6x' is not a whole number from 0 to 4294967295"},
      {"?seed=%2B6", "seed: '+6' is not a whole number from 0 to 4294967295"},
      {"?frames=0", "frames: '0' is not a whole number from 1 to 2147483647"},
      {"?frames=2147483648", "frames: '2147483648' is not a whole number from 1 to 2147483647"},
      {"?frames", "frames: '' is not a whole number from 1 to 2147483647"},
      {"?frames=9&toggle=4,4", "toggle: '4,4' is not increasing"},
      {"?frames=9&toggle=5,3", "toggle: '5,3' is not increasing"},
      {"?frames=9&toggle=3,", "toggle: '' is not a whole number from 1 to 2147483647"},
      {"?frames=9&toggle=0", "toggle: '0' is not a whole number from 1 to 2147483647"},
      {"?toggle=5", "toggle: needs frames (the frames at whose end Space is noticed)"},
      {"?seed=6&frames=abc&toggle=1", "frames: 'abc' is not a whole number from 1 to 2147483647"},
  };
  for (const Case& c : cases) {
    const ParsedPageOptions parsed = ParsePageQuery(c.query);
    EXPECT_EQ(parsed.error, c.error) << c.query;
    EXPECT_FALSE(parsed.options.seed.has_value()) << c.query;
    EXPECT_FALSE(parsed.options.frames.has_value()) << c.query;
    EXPECT_TRUE(parsed.options.toggles.empty()) << c.query;
  }
}

}  // namespace
