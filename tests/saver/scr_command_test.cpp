// lumora.scr's command line as Windows and people give it: every form of each letter, the
// handle after ':' or apart, --help and --version, and one line for each mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/scr_command.h"

namespace {

// The program name takes index 0, so argc is one more than the number of arguments in the case. No
// null pointer closes the array, so the parser has to go by argc.
ParsedScrCommand Parse(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"lumora.scr"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseScrCommand(static_cast<int>(argv.size()), argv.data());
}

// Labels a failure with the whole command line, since many rows differ only in a later argument.
std::string Joined(const std::vector<const char*>& args) {
  std::string text;
  for (const char* arg : args) text += std::string(text.empty() ? "" : " ") + arg;
  return text.empty() ? "(none)" : text;
}

// A window of 0 means that no handle was given.
struct GoodCase {
  std::vector<const char*> args;
  ScrMode mode;
  std::uint64_t window;
};

TEST(ScrCommand, ReadsEveryFormWindowsAndPeopleUse) {
  // The letter's case and the choice of '/' or '-' make no difference. 18446744073709551615 is the
  // largest 64-bit value and still a handle; one more is refused in the next test.
  const GoodCase cases[] = {
      {{}, ScrMode::Settings, 0},  // double-clicked in Explorer
      {{"/s"}, ScrMode::FullScreen, 0},
      {{"/S"}, ScrMode::FullScreen, 0},
      {{"-s"}, ScrMode::FullScreen, 0},
      {{"/p", "1443872"}, ScrMode::Preview, 1443872},  // the settings' preview
      {{"/P", "1443872"}, ScrMode::Preview, 1443872},
      {{"-p:65548"}, ScrMode::Preview, 65548},
      {{"/p", "0x2a0044"}, ScrMode::Preview, 0x2a0044},
      {{"/p", "18446744073709551615"}, ScrMode::Preview, UINT64_MAX},
      {{"/c"}, ScrMode::Settings, 0},
      {{"/c:3081230"}, ScrMode::Settings, 3081230},  // Settings... in the control panel
      {{"/C", "3081230"}, ScrMode::Settings, 3081230},
      {{"-c"}, ScrMode::Settings, 0},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const ParsedScrCommand parsed = Parse(c.args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.command.mode, c.mode);
    EXPECT_EQ(parsed.command.window, c.window);
  }
}

TEST(ScrCommand, RefusesWithOneLineNamingWhatIsWrong) {
  // An empty message means the line is accepted. The letter is repeated as typed, so /P: is
  // reported as /P. A handle left out and one left empty after ':' get different messages. /?
  // followed by another argument is refused, although by itself it asks for help.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"/p"}, "/p: missing the handle of the window to preview in"},
      {{"/P:"}, "/P: '' is not a window handle"},
      {{"/p", "0"}, "/p: '0' is not a window handle"},
      {{"/p", "abc"}, "/p: 'abc' is not a window handle"},
      {{"/p", "-5"}, "/p: '-5' is not a window handle"},
      {{"/p", "18446744073709551616"}, "/p: '18446744073709551616' is not a window handle"},
      {{"/p", "\x1b[2J"}, "/p: '\\x1b[2J' is not a window handle"},
      {{"/x"}, "unknown option '/x'"},
      {{"/a"}, "unknown option '/a'"},
      {{"/x", "12"}, "unknown option '/x'"},
      {{"/save"}, "unknown option '/save'"},
      {{"--s"}, "unknown option '--s'"},
      {{"--help=1"}, "--help: takes no value"},
      {{"--help", "/s"}, ""},  // help ends the reading
      {{"/?", "/s"}, "unknown option '/?'"},
      {{"/"}, "unexpected argument '/'"},
      {{"s"}, "unexpected argument 's'"},
      {{"/s", "12"}, "/s: takes no window handle"},
      {{"/s:12"}, "/s: takes no window handle"},
      {{"/p", "12", "extra"}, "unexpected argument 'extra'"},
      {{"/c:12", "extra"}, "unexpected argument 'extra'"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(Joined(args));
    EXPECT_EQ(Parse(args).error, line);
  }
}

TEST(ScrCommand, HelpAndVersionAsTheOtherProgramsTakeThem) {
  // Only the first row spells out its type; the bare braces after it take theirs from it, so
  // whichever row comes first must name std::pair. --he shows that a shortened --help is accepted.
  for (const auto& [args, mode] : {std::pair{std::vector<const char*>{"--help"}, ScrMode::Help},
                                   {{"-h"}, ScrMode::Help},
                                   {{"--he"}, ScrMode::Help},
                                   {{"/?"}, ScrMode::Help},
                                   {{"--version"}, ScrMode::Version}}) {
    SCOPED_TRACE(Joined(args));
    const ParsedScrCommand parsed = Parse(args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.command.mode, mode);
  }
  // Only the opening is fixed, so the rest of the usage text can change freely.
  EXPECT_TRUE(ScrUsage().starts_with("Usage: lumora.scr "));
}

}  // namespace
