// lumora's command line: the settings, help and version, and one line for the rest.
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ParsedAppOptions Parse(std::vector<const char*> args) {
  // The program's name takes the place of argv[0]. Unlike the argv of main, this array has no null
  // pointer after its last entry, so the parser must stop at argc.
  args.insert(args.begin(), "lumora");
  return ParseAppOptions(static_cast<int>(args.size()), args.data());
}

// In full and by the beginnings of their names, the value apart or after '=', and "--"
// at the end: the same settings.
TEST(AppOptions, ReadsTheSettingsHelpAndVersion) {
  // Only the first list spells out its type, which is enough for the loop to deduce it for both.
  // The short forms are long enough to fit one option each: "--t" alone would fit both --trail and
  // --threads.
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--comets", "12", "--speed=1.5", "--trail", "80", "--fps", "--threads=3"},
        {"--com", "12", "--sp=1.5", "--tr", "80", "--fp", "--thr", "3", "--"}}) {
    SCOPED_TRACE(args.front());
    const ParsedAppOptions parsed = Parse(args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.settings.comets, 12);
    EXPECT_EQ(parsed.options.settings.speed, 1.5f);
    EXPECT_EQ(parsed.options.settings.trail, 80);
    EXPECT_TRUE(parsed.options.settings.fps);
    EXPECT_EQ(parsed.options.threads, 3);
  }
  // Without --threads the option holds no value at all, so a caller can tell "not given" from any
  // number.
  EXPECT_EQ(Parse({}).options.threads, std::nullopt);
  for (const char* help : {"-h", "--help", "--he"}) EXPECT_TRUE(Parse({help}).options.help) << help;
  for (const char* version : {"--version", "--vers"}) EXPECT_TRUE(Parse({version}).options.version) << version;
  EXPECT_EQ(Parse({}).error, "");
}

TEST(AppOptions, RefusesWithOneLine) {
  // A beginning that fits one option is answered with that option's full name, as "--full" is with
  // --fullscreen, while "--w" fits two and names both. After "--" nothing is read as an option, so
  // even "--fps" is a stray argument there. A single dash is refused, but the message offers the
  // double-dash name when there is one.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"-comets", "3"}, "unknown option '-comets' (did you mean --comets?)"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--fps"}, "unexpected argument '--fps'"},
      {{"--root"}, "--root is an option of the screensaver: run lumora-saver --root"},
      {{"-root"}, "unknown option '-root' (did you mean --root?)"},
      {{"--window-id=0x400005"}, "--window-id is an option of the screensaver: run lumora-saver --window-id"},
      {{"--full"}, "--fullscreen is an option of the screensaver: run lumora-saver --fullscreen"},
      {{"--w"}, "ambiguous option '--w': --window-id or --window?"},
      {{"--comets", "61"}, "--comets: '61' is not a whole number from 1 to 60"},
      {{"--speed", "fast"}, "--speed: 'fast' is not a number from 0.25 to 4"},
      {{"--trail"}, "--trail: missing value, a whole number from 2 to 255"},
      {{"--fps", "--fps"}, "--fps: given more than once"},
      {{"--help=yes"}, "--help: takes no value"},
      {{"--threads", "65"}, "--threads: '65' is not a whole number from 1 to 64"},
      {{"-threads", "2"}, "unknown option '-threads' (did you mean --threads?)"},
  };
  // The whole line is compared, so any change to the wording of a message has to be made here too.
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(Parse(args).error, message) << args.front();
  }
}

// Each system's usage names its own environment and other programs, never the other's.
TEST(AppOptions, UsageListsTheSettingsKeysAndEnvironmentOfItsSystem) {
  // The system is a parameter, not a compile-time choice, so both texts are checked wherever the
  // test runs.
  for (const UsageSystem system : {UsageSystem::Posix, UsageSystem::Windows}) {
    const bool windows = system == UsageSystem::Windows;
    const std::string usage = AppUsage(system);
    for (const char* text : {"--comets N", "--speed F", "--trail N", "--draw-every N", "--fps", "--threads N", "--version",
                             "Space", "Escape", "SDL_RENDER_DRIVER", "lumora-render",
                             windows ? "lumora.scr" : "lumora-saver", windows ? "direct3d" : "SDL_VIDEODRIVER"}) {
      EXPECT_NE(usage.find(text), std::string::npos) << text << (windows ? " on Windows" : "");
    }
    // Each text is searched for the other system's saver program and for a driver name that
    // belongs only to the other. The search is for plain substrings with case respected, so even a
    // passing mention in the usage fails.
    for (const char* other : {windows ? "lumora-saver" : "lumora.scr", windows ? "wayland" : "direct3d"}) {
      EXPECT_EQ(usage.find(other), std::string::npos) << other << (windows ? " on Windows" : "");
    }
  }
}

}  // namespace
