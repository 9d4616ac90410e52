// The page's query: what a link may ask for, and one clear line for what it may not.
#include "web/page_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(PageQuery, GoodQueriesGiveTheirOptions) {
  // The optionals keep "not given" apart from a given value, so seed=0 must come back as 0 and not
  // as nullopt. Toggles need no such split: an empty list is simply no toggles.
  struct Case {
    const char* query;
    std::optional<std::uint32_t> seed;
    std::optional<std::int32_t> frames;
    std::vector<std::int32_t> toggles;
  };
  // Both upper limits are accepted exactly: 4294967295 is the largest 32-bit unsigned value and
  // 2147483647 the largest signed one. Each row with toggles also gives frames, since toggles
  // without frames are refused.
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
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed query
  // tells which row failed.
  for (const Case& c : cases) {
    const ParsedPageOptions parsed = ParsePageQuery(c.query);
    EXPECT_EQ(parsed.error, "") << c.query;
    EXPECT_EQ(parsed.options.seed, c.seed) << c.query;
    EXPECT_EQ(parsed.options.frames, c.frames) << c.query;
    EXPECT_EQ(parsed.options.toggles, c.toggles) << c.query;
  }
}

// One bad value refuses the whole query: in "?seed=6&frames=abc&toggle=1" the seed is good, yet it
// must not come back either.
TEST(PageQuery, BadQueriesGiveOneLineAndNoOptions) {
  struct Case {
    const char* query;
    const char* error;
  };
  // The values sit just outside the limits or are malformed. 4294967296 is one past the largest
  // seed and must be refused, not wrapped to 0. "%2B6" is quoted in the message as "+6", so values
  // are unescaped before they are checked. A trailing comma leaves an empty last toggle, which
  // fails as a number.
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
      // Given twice, as a setting given twice: which one the link means is not known.
      {"?seed=1&seed=2", "seed: given more than once"},
      {"?frames=3&seed=1&frames=3", "frames: given more than once"},
      {"?frames=9&toggle=2&toggle=4", "toggle: given more than once"},
  };
  for (const Case& c : cases) {
    const ParsedPageOptions parsed = ParsePageQuery(c.query);
    // The whole text is compared, so rewording a message or changing a range means changing this
    // table too.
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
  // 1.5 has an exact binary form, so comparing floats for equality is sound here.
  EXPECT_EQ(parsed.options.settings.speed, 1.5f);
  EXPECT_EQ(parsed.options.settings.trail, 80);
  EXPECT_TRUE(parsed.options.settings.fps);
  EXPECT_FALSE(ParsePageQuery("?fps=0").options.settings.fps);
  // A bare name switches fps on, whereas a bare "frames" is refused as an empty number.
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
    // 6 is the comet count when none is asked for. In the last row both values are 3, so neither
    // the first nor the repeat may survive the refusal.
    EXPECT_EQ(refused.options.settings.comets, 6) << query;
  }
}

// Names the page does not know run the animation as if they were not there, and are told
// once each in the status line, bounded and printable.
TEST(PageQuery, UnknownNamesAreLeftAloneAndNamed) {
  const ParsedPageOptions parsed = ParsePageQuery("?comet=12&utm_source=mail&seed=6&comet=13&flag");
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.seed, 6u);
  EXPECT_EQ(parsed.options.settings.comets, 6);
  // Names keep the order of first appearance, and the second "comet" adds nothing; unlike a known
  // name, a repeat here is no error.
  EXPECT_EQ(parsed.unknown, (std::vector<std::string>{"comet", "utm_source", "flag"}));
  EXPECT_EQ(UnknownNamesNote(parsed.unknown), "Left alone in the address: comet, utm_source, flag");
  EXPECT_EQ(UnknownNamesNote({}), "");
  // Three names are spelled out and the rest counted: five names give three and "2 more".
  EXPECT_EQ(UnknownNamesNote({"a", "b", "c", "d", "e"}), "Left alone in the address: a, b, c and 2 more");
  // A single name is cut to 24 characters plus dots, so a 100000-character name cannot flood the
  // line.
  EXPECT_EQ(UnknownNamesNote(ParsePageQuery("?" + std::string(100000, 'x') + "=1").unknown),
            "Left alone in the address: " + std::string(24, 'x') + "...");
  // The unescaped tab and escape characters each become "?", while the printable "[2J" after them
  // stays.
  EXPECT_EQ(UnknownNamesNote(ParsePageQuery("?tab%09name%1B%5B2J=1").unknown),
            "Left alone in the address: tab?name?[2J");
}

TEST(PageQuery, TheCanvasLabelCountsTheComets) {
  // Counts are spelled out up to twelve and written as digits from 13, with the singular for one.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Lumora: six glowing comets"},
      {"?comets=1", "Lumora: one glowing comet"},
      {"?comets=12", "Lumora: twelve glowing comets"},
      {"?comets=13", "Lumora: 13 glowing comets"},
      {"?comets=60&speed=2", "Lumora: 60 glowing comets"},
  };
  for (const auto& [query, label] : cases) {
    EXPECT_EQ(CanvasLabel(ParsePageQuery(query).options.settings), label) << query;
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
  // Matching is exact: upper case, a missing value and a trailing space, escaped as %20, are all
  // refused.
  for (const char* query : {"?draw=GPU", "?draw=webgl", "?draw", "?draw=cpu%20"}) {
    const ParsedPageOptions refused = ParsePageQuery(query);
    // Only the start and end of the message are checked, so one pair of checks serves all four
    // values.
    EXPECT_NE(refused.error.find("draw: '"), std::string::npos) << query;
    EXPECT_NE(refused.error.find("' is not cpu or gpu"), std::string::npos) << query;
    // A refused query leaves the same choice as an empty one, so only the error tells them apart.
    EXPECT_EQ(refused.options.draw, DrawRequest::Best) << query;
  }
}

}  // namespace
