// lumora-saver's command line: the framework's single- and double-dash forms, which
// window wins, window ids, and the errors; the --fps meter.
#include <gtest/gtest.h>

#include <vector>

#include "anim/frame_rate.h"
#include "saver/saver_options.h"

namespace {

// The array holds the program name and up to seven arguments, so a case may give no more than
// seven; the longest one below gives exactly that many.
ParsedSaverOptions Parse(const std::vector<const char*>& args) {
  const char* argv[8] = {"lumora-saver"};
  for (std::size_t i = 0; i < args.size() && i + 1 < std::size(argv); ++i) argv[i + 1] = args[i];
  return ParseSaverOptions(static_cast<int>(args.size()) + 1, argv);
}

// One command line and what it must give; a windowId of 0 means that no id was named, which is why
// 0 is refused as an id.
struct TargetCase {
  std::vector<const char*> args;
  SaverTarget target;
  std::uint64_t windowId;
  bool fps;
};

TEST(SaverOptions, ChoosesTheWindowAsTheScreensaverFrameworkDoes) {
  // With no arguments the saver opens its own window, just as with -window. 0x1a00007 and 27262983
  // are the same id in hex and decimal, and 0xffffffff is the largest one taken. --full is
  // accepted as a shortened --fullscreen because no other option begins that way.
  const TargetCase cases[] = {
      {{}, SaverTarget::OwnWindow, 0, false},
      {{"--root"}, SaverTarget::Root, 0, false},
      {{"-root"}, SaverTarget::Root, 0, false},
      {{"-window"}, SaverTarget::OwnWindow, 0, false},
      {{"--fullscreen", "-fps"}, SaverTarget::FullScreen, 0, true},
      {{"--window-id", "0x1a00007"}, SaverTarget::WindowId, 0x1a00007, false},
      {{"-window-id", "27262983"}, SaverTarget::WindowId, 27262983, false},
      {{"--window-id=0XABC"}, SaverTarget::WindowId, 0xabc, false},
      // The settings preview: --root and the id, in either order; the id wins.
      {{"--root", "--window-id", "0x400005"}, SaverTarget::WindowId, 0x400005, false},
      {{"-window-id", "0x400005", "-root", "--fps"}, SaverTarget::WindowId, 0x400005, true},
      {{"--full"}, SaverTarget::FullScreen, 0, false},
      {{"--window-id", "0xffffffff"}, SaverTarget::WindowId, 0xffffffff, false},
  };
  for (const TargetCase& c : cases) {
    const ParsedSaverOptions parsed = Parse(c.args);
    // The empty case needs its own label, since front() on an empty vector is undefined.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.target, c.target);
    EXPECT_EQ(parsed.options.windowId, c.windowId);
    EXPECT_EQ(parsed.options.settings.fps, c.fps);
  }
}

TEST(SaverOptions, RefusesWithOneLineNamingWhatIsWrong) {
  // Messages are compared whole. A known option is named in its two-dash form however it was
  // typed, so -comets is reported as --comets, while an unknown one is quoted as given.
  // 0x100000000 is one past the 32-bit limit, and the row of nines doesn't fit 64 bits either, so
  // it must be refused and not wrapped. Control characters come back as visible text such as \x1b.
  // -win fits two options and is ambiguous, though --window in full is not. After a bare -- even
  // -root is a plain argument.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--speedy", "3"}, "unknown option '--speedy'"},
      {{"-comets", "0"}, "--comets: '0' is not a whole number from 1 to 60"},
      {{"--trail=256"}, "--trail: '256' is not a whole number from 2 to 255"},
      {{"--fps", "-fps"}, "--fps: given more than once"},
      {{"--fps=1"}, "--fps: takes no value"},
      {{"-root", "-install"}, "unknown option '-install'"},
      {{"--", "-root"}, "unexpected argument '-root'"},
      {{"---root"}, "unknown option '---root'"},
      {{"root"}, "unexpected argument 'root'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--window-id"}, "--window-id: missing window id"},
      {{"--window-id", "0"}, "--window-id: '0' is not a window id (0x hex or decimal, nonzero)"},
      {{"--window-id", "0x"}, "--window-id: '0x' is not a window id (0x hex or decimal, nonzero)"},
      {{"--window-id", "12ab"}, "--window-id: '12ab' is not a window id (0x hex or decimal, nonzero)"},
      {{"--window-id", "-5"}, "--window-id: '-5' is not a window id (0x hex or decimal, nonzero)"},
      {{"--window-id", "0x100000000"}, "--window-id: '0x100000000' is not a window id (0x hex or decimal, nonzero)"},
      {{"--window-id", "99999999999999999999999"},
       "--window-id: '99999999999999999999999' is not a window id (0x hex or decimal, nonzero)"},
      {{"--root=yes"}, "--root: takes no value"},
      // The window options: each once, one at a time, but for the preview's --root with
      // the window it names.
      {{"--window-id", "0x1", "--window-id", "0x2"}, "--window-id: given more than once"},
      {{"-root", "--root"}, "--root: given more than once"},
      {{"--fullscreen", "--window"}, "--window: not together with --fullscreen (one window at a time)"},
      {{"--window-id", "0x1", "--fullscreen"}, "--fullscreen: not together with --window-id (one window at a time)"},
      {{"--root", "--window-id", "0x1", "--window"}, "--window: not together with --window-id (one window at a time)"},
      {{"--window", "--root"}, "--root: not together with --window (one window at a time)"},
      {{"-win"}, "ambiguous option '-win': --window-id or --window?"},
      {{"--window-id", "\x1b]0;owned\x07"}, "--window-id: '\\x1b]0;owned\\x07' is not a window id (0x hex or decimal, nonzero)"},
      {{"-threads", "0"}, "--threads: '0' is not a whole number from 1 to 64"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(Parse(args).error, message);
  }
}

// The settings in the framework's forms: one dash or two, the value apart or after '='.
TEST(SaverOptions, TakesTheSettingsInEitherForm) {
  // Seven arguments mixing both dash forms with values given apart and after '=', so a value taken
  // from the wrong place would upset the settings after it.
  const ParsedSaverOptions parsed = Parse({"-comets", "12", "--speed=1.5", "-trail=80", "--root", "-fps", "-threads=2"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.threads, 2);
  // Without the option the thread count is left unset, so not given stays distinct from any number
  // given.
  EXPECT_EQ(Parse({}).options.threads, std::nullopt);
  EXPECT_EQ(parsed.options.target, SaverTarget::Root);
  EXPECT_EQ(parsed.options.settings.comets, 12);
  // 1.5 has an exact binary form, so comparing floats for equality is sound here.
  EXPECT_EQ(parsed.options.settings.speed, 1.5f);
  EXPECT_EQ(parsed.options.settings.trail, 80);
  EXPECT_TRUE(parsed.options.settings.fps);
}

// The settings dialog's speed in whole hundredths: the same float as the decimal speed,
// for every value its slider can give, and refused as --speed is refused.
TEST(SaverOptions, TakesTheSpeedInHundredthsAsTheDialogGivesIt) {
  // 133 and 307 are the telling rows: 1.33 and 3.07 have no exact binary form, so both routes must
  // round to the same float. The other speeds are exact in binary.
  const std::pair<const char*, const char*> same[] = {
      {"25", "0.25"}, {"100", "1"}, {"150", "1.5"}, {"133", "1.33"}, {"307", "3.07"}, {"400", "4"}};
  for (const auto& [percent, decimal] : same) {
    SCOPED_TRACE(percent);
    const ParsedSaverOptions hundredths = Parse({"--speed-percent", percent});
    const ParsedSaverOptions decimals = Parse({"--speed", decimal});
    EXPECT_EQ(hundredths.error, "");
    EXPECT_EQ(hundredths.options.settings.speed, decimals.options.settings.speed);
  }
  EXPECT_EQ(Parse({"-speed-percent=150"}).options.settings.speed, 1.5f);
  // 0150 would be in range as a number but is refused for its leading zero, and 1.5 because
  // hundredths are whole. Both options fill the same speed, so one after the other counts as a
  // repeat; the message names whichever came second.
  const std::pair<std::vector<const char*>, const char*> refused[] = {
      {{"--speed-percent", "24"}, "--speed-percent: '24' is not a whole number from 25 to 400"},
      {{"--speed-percent", "401"}, "--speed-percent: '401' is not a whole number from 25 to 400"},
      {{"--speed-percent", "1.5"}, "--speed-percent: '1.5' is not a whole number from 25 to 400"},
      {{"--speed-percent", "0150"}, "--speed-percent: '0150' is not a whole number from 25 to 400"},
      {{"--speed-percent"}, "--speed-percent: missing percentage"},
      {{"--speed", "2", "--speed-percent", "150"}, "--speed-percent: the speed is given more than once"},
      {{"--speed-percent", "150", "--speed", "2"}, "--speed: given more than once"},
  };
  for (const auto& [args, message] : refused) {
    EXPECT_EQ(Parse(args).error, message);
  }
}

TEST(SaverOptions, HelpAndVersionInEitherForm) {
  EXPECT_TRUE(Parse({"-help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  // The usage text has to cover the saver's own options as well as the animation's settings, hence
  // a look for one of each and for the thread count.
  EXPECT_NE(SaverUsage().find("--window-id"), std::string::npos);
  EXPECT_NE(SaverUsage().find("--comets N"), std::string::npos);
  EXPECT_NE(SaverUsage().find("--threads N"), std::string::npos);
}

TEST(FrameRateMeter, ReportsEveryTwoSecondsFromTheFramesBetween) {
  FrameRateMeter meter;
  EXPECT_FALSE(meter.Frame(1000));  // starts the count
  std::optional<double> report;
  int reports = 0;
  // 250 frames of 16 ms span 4000 ms. Frame 125 falls exactly 2000 ms after the start, and 125
  // frames in 2 s make 62.5 a second; frame 250 closes the second stretch with the same figure.
  for (std::uint32_t frame = 1; frame <= 250; ++frame) {
    report = meter.Frame(1000 + frame * 16);
    if (report) {
      ++reports;
      EXPECT_DOUBLE_EQ(*report, 62.5) << "frame " << frame;
    }
  }
  EXPECT_EQ(reports, 2);  // at 2000 ms and 4000 ms
}

TEST(FrameRateMeter, CountsAcrossTheClockWrapping) {
  FrameRateMeter meter;
  // The count starts 1000 ms before the 32-bit clock wraps. At 20 ms a frame, frame 50 lands on
  // clock value 0 and frame 100 on 1000. Unsigned subtraction still gives 2000 ms between start
  // and frame 100, so the rate is 100 frames in 2 s, or 50. A signed or widened difference would
  // break this.
  meter.Frame(0xffffffffu - 999);
  std::optional<double> report;
  // The bound on frames ends the loop when no report ever comes, leaving the assertion below to
  // fail.
  for (std::uint32_t frame = 1; !report && frame < 1000; ++frame) report = meter.Frame(0xffffffffu - 999 + frame * 20);
  ASSERT_TRUE(report);
  EXPECT_DOUBLE_EQ(*report, 50.0);
}

}  // namespace
