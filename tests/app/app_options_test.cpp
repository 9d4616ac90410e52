// lumora's command line: the settings, help and version, and one line for the rest.
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ParsedAppOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "lumora");
  return ParseAppOptions(static_cast<int>(args.size()), args.data());
}

TEST(AppOptions, ReadsTheSettingsHelpAndVersion) {
  const ParsedAppOptions parsed = Parse({"--comets", "12", "--speed=1.5", "--trail", "80", "--fps", "--threads=3"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.threads, 3);
  EXPECT_EQ(Parse({}).options.threads, std::nullopt);
  EXPECT_EQ(parsed.options.settings.comets, 12);
  EXPECT_EQ(parsed.options.settings.speed, 1.5f);
  EXPECT_EQ(parsed.options.settings.trail, 80);
  EXPECT_TRUE(parsed.options.settings.fps);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_EQ(Parse({}).error, "");
}

TEST(AppOptions, RefusesWithOneLine) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"-comets", "3"}, "unknown option '-comets'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--root"}, "'--root' is an option of the screensaver: run lumora-saver --root"},
      {{"-root"}, "'-root' is an option of the screensaver: run lumora-saver -root"},
      {{"--window-id=0x400005"},
       "'--window-id=0x400005' is an option of the screensaver: run lumora-saver --window-id=0x400005"},
      {{"--fullscreen"}, "'--fullscreen' is an option of the screensaver: run lumora-saver --fullscreen"},
      {{"--comets", "61"}, "--comets: '61' is not a whole number from 1 to 60"},
      {{"--speed", "fast"}, "--speed: 'fast' is not a number from 0.25 to 4"},
      {{"--trail"}, "--trail: missing value, a whole number from 2 to 255"},
      {{"--fps", "--fps"}, "--fps: given more than once"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"--threads", "65"}, "--threads: '65' is not a whole number from 1 to 64"},
      {{"-threads", "2"}, "unknown option '-threads'"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(Parse(args).error, message) << args.front();
  }
}

TEST(AppOptions, UsageListsTheSettingsKeysAndEnvironment) {
  for (const char* text : {"--comets N", "--speed F", "--trail N", "--fps", "--threads N", "--version", "Space", "Escape",
                           "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "lumora-saver", "lumora-render"}) {
    EXPECT_NE(AppUsage().find(text), std::string::npos) << text;
  }
}

}  // namespace
