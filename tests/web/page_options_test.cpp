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

// The settings under their own names, refused as the programs refuse them.
TEST(PageQuery, SettingsUnderTheirOwnNames) {
  const ParsedPageOptions parsed = ParsePageQuery("?comets=12&speed=1.5&trail=80&fps=1&frames=3");
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.settings.comets, 12);
  EXPECT_EQ(parsed.options.settings.speed, 1.5f);
  EXPECT_EQ(parsed.options.settings.trail, 80);
  EXPECT_TRUE(parsed.options.settings.fps);
  EXPECT_FALSE(ParsePageQuery("?fps=0").options.settings.fps);
  EXPECT_TRUE(ParsePageQuery("?fps").options.settings.fps);
  const std::pair<const char*, const char*> bad[] = {
      {"?comets=0", "comets: '0' is not a whole number from 1 to 60"},
      {"?speed=4.5", "speed: '4.5' is not a number from 0.25 to 4"},
      {"?trail=%2B9", "trail: '+9' is not a whole number from 2 to 255"},
      {"?fps=yes", "fps: 'yes' is not 0 or 1"},
      {"?comets=3&comets=3", "comets: given more than once"},
  };
  for (const auto& [query, error] : bad) {
    const ParsedPageOptions refused = ParsePageQuery(query);
    EXPECT_EQ(refused.error, error) << query;
    EXPECT_EQ(refused.options.settings.comets, 6) << query;
  }
}

// Who draws: the best the browser offers unless the address forces one; a word the page
// does not know is refused, so a mistyped address does not quietly draw with the other.
TEST(PageQuery, DrawChoosesTheProcessorOrTheGraphicsCard) {
  const std::pair<const char*, DrawRequest> good[] = {
      {"", DrawRequest::Best},
      {"?draw=cpu", DrawRequest::Cpu},
      {"?draw=gpu&seed=6", DrawRequest::Gpu},
  };
  for (const auto& [query, draw] : good) {
    const ParsedPageOptions parsed = ParsePageQuery(query);
    EXPECT_EQ(parsed.error, "") << query;
    EXPECT_EQ(parsed.options.draw, draw) << query;
  }
  for (const char* query : {"?draw=GPU", "?draw=webgl", "?draw", "?draw=cpu%20"}) {
    const ParsedPageOptions refused = ParsePageQuery(query);
    EXPECT_NE(refused.error.find("draw: '"), std::string::npos) << query;
    EXPECT_NE(refused.error.find("' is not cpu or gpu"), std::string::npos) << query;
    EXPECT_EQ(refused.options.draw, DrawRequest::Best) << query;
  }
}

}  // namespace
