// The command-line reader every program's parser is built on: GNU's forms of long
// options, abbreviations and their ambiguity, "--", values and their absence, repeats,
// the screensaver's single-dash forms; and what refusals show of a value.
#include "anim/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A small program's options; each taken option is logged as "name=value".
class Program {
 public:
  // The names are chosen to collide: comets and colour share "co", frames, frames-dir and fps
  // share "f", and frames is itself the beginning of frames-dir. That lets the tables below tell a
  // unique beginning, an ambiguous one and an exact name apart.
  Program() {
    Add("comets", "number");
    Add("colour", "");
    Add("frames", "number");
    Add("frames-dir", "folder name");
    Add("fps", "");
    Add("help", "");
    rules_.back().letter = 'h';
    // Marks help as ending the reading, which is why "-h --bogus" succeeds below while "--bogus
    // --help" is refused.
    rules_.back().stops = true;
    Add("root", "window");
    // Without this flag a bare --root would be refused for its missing value.
    rules_.back().valueOptional = true;
    // Just the two frames options refuse a repeat, and each counts its own uses.
    for (OptionRule& rule : rules_) rule.once = rule.name.starts_with("frames");
  }

  // Puts a program name in front, because the reader starts at argv[1]. Returns the reader's
  // error, empty when the whole line was accepted.
  std::string Read(std::vector<const char*> args, DashForms forms = DashForms::DoubleOnly) {
    args.insert(args.begin(), "program");
    return ReadCommandLine(static_cast<int>(args.size()), args.data(), rules_, forms);
  }
  // Fills up in the order the options are taken, and keeps those taken before an error.
  std::vector<std::string> taken;

 private:
  // The callback captures this, so a Program must not be copied or moved once it is built; the
  // tests make each one in place.
  void Add(const char* name, const char* value) {
    OptionRule rule;
    rule.name = name;
    rule.value = value;
    rule.take = [this, name](std::string_view given) {
      // The value "bad" stands for any value an option's own check refuses. It returns before the
      // logging line, so a refused option does not appear in taken.
      if (given == "bad") return std::string("--") + name + ": 'bad' is bad";
      taken.push_back(std::string(name) + "=" + std::string(given));
      return std::string();
    };
    rules_.push_back(std::move(rule));
  }
  std::vector<OptionRule> rules_;
};

// One command line without its program name, the error expected, empty for success, and the
// options expected to have been taken by then.
struct Case {
  std::vector<const char*> args;
  std::string error;
  std::vector<std::string> taken;
  DashForms forms = DashForms::DoubleOnly;
};

// Each row pairs a spelling with the full name it must resolve to: "--com=12" has to be logged as
// "comets=12". The rows with errors show that options before the stray argument were still taken.
TEST(CommandLine, ReadsGnuForms) {
  const Case cases[] = {
      {{}, "", {}},
      {{"--comets", "12", "--colour"}, "", {"comets=12", "colour="}},
      {{"--comets=12"}, "", {"comets=12"}},
      {{"--comets="}, "", {"comets="}},
      {{"--comets", "-5"}, "", {"comets=-5"}},  // one dash: a value like any other
      {{"--comets", "-"}, "", {"comets=-"}},
      {{"--com", "12", "--col"}, "", {"comets=12", "colour="}},  // unique beginnings
      {{"--com=12"}, "", {"comets=12"}},
      {{"--frames", "3"}, "", {"frames=3"}},  // the whole name wins over a longer one
      {{"--frames-", "d"}, "", {"frames-dir=d"}},
      {{"--comets", "1", "--", "--colour"}, "unexpected argument '--colour'", {"comets=1"}},
      {{"--comets", "1", "--"}, "", {"comets=1"}},
      {{"-h", "--bogus"}, "", {"help="}},  // help ends the reading where it stands
      {{"--he"}, "", {"help="}},
      {{"--root"}, "", {"root="}},  // a value only after '='
      {{"--root=x", "y"}, "unexpected argument 'y'", {"root=x"}},
      {{"-comets", "3", "-fps"}, "", {"comets=3", "fps="}, DashForms::SingleToo},
      {{"-com=3", "-h"}, "", {"comets=3", "help="}, DashForms::SingleToo},
  };
  for (const Case& c : cases) {
    // A new Program for each case, since the log of taken options would otherwise run on from the
    // case before.
    Program program;
    // The first row has no arguments, and front() on an empty vector is undefined.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    EXPECT_EQ(program.Read(c.args, c.forms), c.error);
    EXPECT_EQ(program.taken, c.taken);
  }
}

// Checks the exact wording as well as the refusal. Candidates are listed in the order the rules
// were added, and reading stops at the first error: in "--comets bad --bogus" the bad value is
// reported and the unknown option is not.
TEST(CommandLine, RefusesWithOneLineInTheOrderGiven) {
  const Case cases[] = {
      {{"--co"}, "ambiguous option '--co': --comets or --colour?", {}},
      {{"--fr", "3"}, "ambiguous option '--fr': --frames or --frames-dir?", {}},
      {{"--f=3"}, "ambiguous option '--f': --frames, --frames-dir or --fps?", {}},
      {{"-co"}, "ambiguous option '-co': --comets or --colour?", {}, DashForms::SingleToo},
      {{"--bogus"}, "unknown option '--bogus'", {}},
      {{"--bogus=1"}, "unknown option '--bogus'", {}},
      {{"---comets"}, "unknown option '---comets'", {}},
      {{"--=3"}, "unknown option '--=3'", {}},
      {{"-x"}, "unknown option '-x'", {}},
      {{"-comets", "3"}, "unknown option '-comets' (did you mean --comets?)", {}},
      {{"-c"}, "unknown option '-c'", {}},
      {{"stray"}, "unexpected argument 'stray'", {}},
      {{"-"}, "unexpected argument '-'", {}},
      {{"--colour=1"}, "--colour: takes no value", {}},
      {{"--comets"}, "--comets: missing number", {}},
      {{"--comets", "--colour"}, "--comets: missing number", {}},
      {{"--frames", "1", "--frames=2"}, "--frames: given more than once", {"frames=1"}},
      {{"--frames-dir", "1", "--frames-", "2"}, "--frames-dir: given more than once", {"frames-dir=1"}},
      {{"--comets", "bad", "--bogus"}, "--comets: 'bad' is bad", {}},
      {{"--bogus", "--help"}, "unknown option '--bogus'", {}},
  };
  for (const Case& c : cases) {
    Program program;
    // Needs no guard for an empty list, because each row here has at least one argument.
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(program.Read(c.args, c.forms), c.error);
    EXPECT_EQ(program.taken, c.taken);
  }
}

// Runs the real settings rules instead of Program's, to check that values arrive in
// AnimationSettings. The abbreviation, the '=' form and the bare switch are mixed in one line.
TEST(CommandLine, TheSettingsAreOptionsOfTheirOwnNames) {
  AnimationSettings settings;
  std::vector<OptionRule> rules;
  AddSettingRules(rules, settings);
  const char* argv[] = {"lumora", "--com", "12", "--speed=1.5", "--fps"};
  // The count includes the program name: one name and four arguments.
  EXPECT_EQ(ReadCommandLine(5, argv, rules), "");
  EXPECT_EQ(settings.comets, 12);
  // Exact comparison holds because 1.5 has an exact binary form.
  EXPECT_EQ(settings.speed, 1.5f);
  EXPECT_TRUE(settings.fps);
  // The same value given twice is still a repeat, and both ways of attaching it count.
  const char* twice[] = {"lumora", "--trail", "9", "--trail=9"};
  EXPECT_EQ(ReadCommandLine(4, twice, rules), "--trail: given more than once");
  const char* missing[] = {"lumora", "--trail"};
  EXPECT_EQ(ReadCommandLine(2, missing, rules), "--trail: missing value, a whole number from 2 to 255");
}

// --threads and the like: a whole number in its range, once.
TEST(CommandLine, AWholeNumberOptionTakesItsRangeOnce) {
  // The expected value is empty where nothing may be stored. In the repeated row it is 2, because
  // the first --threads was taken before the second was refused.
  const struct {
    std::vector<const char*> args;
    std::string error;
    std::optional<int> value;
  } cases[] = {
      {{"--threads", "2"}, "", 2},
      {{"--threads=1"}, "", 1},
      {{"--threads", "64"}, "", 64},
      {{"--threads", "04"}, "", 4},
      {{"--thr", "3"}, "", 3},
      {{"--threads", "0"}, "--threads: '0' is not a whole number from 1 to 64", {}},
      {{"--threads", "65"}, "--threads: '65' is not a whole number from 1 to 64", {}},
      {{"--threads=-2"}, "--threads: '-2' is not a whole number from 1 to 64", {}},
      {{"--threads", "two"}, "--threads: 'two' is not a whole number from 1 to 64", {}},
      {{"--threads="}, "--threads: '' is not a whole number from 1 to 64", {}},
      {{"--threads", "1000000000"}, "--threads: '1000000000' is not a whole number from 1 to 64", {}},
      {{"--threads"}, "--threads: missing value, a whole number from 1 to 64", {}},
      {{"--threads", "2", "--threads", "2"}, "--threads: given more than once", 2},
      {{"--threadsafe"}, "unknown option '--threadsafe'", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Made anew for each case and filled through the rule, so an empty optional afterwards shows
    // that a refused value left it untouched.
    std::optional<int> threads;
    std::vector<OptionRule> rules;
    // The limits 1 and 64 are the ones quoted in the expected messages; the rows try both ends and
    // the number just beyond each.
    AddWholeNumberRule(rules, "threads", 1, 64, threads);
    std::vector<const char*> argv{"program"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(ReadCommandLine(static_cast<int>(argv.size()), argv.data(), rules), c.error);
    EXPECT_EQ(threads, c.value);
  }
}

// Covers three things: printable text passes through unchanged, control and malformed bytes turn
// into \x escapes, and long values lose their middle.
TEST(CommandLine, QuotedValuesPrintAndStayShort) {
  const std::string digits(100000, '7');
  // Exactly at the limit, so it must be shown whole; this catches a cut made one character too
  // early.
  const std::string eighty(kShownValueWidth, 'e');
  std::string wide;
  // One hundred characters in two hundred bytes, so the row for it fails if the width is counted
  // in bytes or if a cut splits a character.
  for (int i = 0; i < 100; ++i) wide += "\xc3\xa9";  // é
  // In the shortened rows 38 characters, three dots and 39 characters make 80. For the two-byte
  // letter the same counts are doubled to get byte offsets.
  const std::pair<std::string, std::string> cases[] = {
      {"12", "'12'"},
      {"", "''"},
      {"caf\xc3\xa9 \xf0\x9f\x8c\xa0", "'caf\xc3\xa9 \xf0\x9f\x8c\xa0'"},  // UTF-8 prints
      {"a\x1b[2Jb", "'a\\x1b[2Jb'"},                                      // a terminal's escape
      {"tab\there\nnew", "'tab\\x09here\\x0anew'"},
      {"del\x7f", "'del\\x7f'"},
      {"c1\xc2\x9b", "'c1\\xc2\\x9b'"},           // a C1 control in UTF-8
      {"bad\xff\xc3", "'bad\\xff\\xc3'"},          // not UTF-8, cut short
      {"long\xc0\xaf", "'long\\xc0\\xaf'"},        // an overlong '/'
      {"sur\xed\xa0\x80", "'sur\\xed\\xa0\\x80'"},  // a surrogate
      {eighty, "'" + eighty + "'"},
      {digits, "'" + std::string(38, '7') + "..." + std::string(39, '7') + "'"},
      {wide, "'" + wide.substr(0, 38 * 2) + "..." + wide.substr(wide.size() - 39 * 2) + "'"},
  };
  for (const auto& [value, shown] : cases) {
    // The label is cut to 20 bytes, since one of the values is 100000 digits long.
    EXPECT_EQ(QuotedValue(value), shown) << value.substr(0, 20);
  }
}

// The program's name appears in both lines, before the message and in the hint, and each line ends
// with a newline.
TEST(CommandLine, ARefusalIsTwoLines) {
  EXPECT_EQ(UsageErrorText("lumora", "unknown option '--x'"),
            "lumora: unknown option '--x'\nTry 'lumora --help' for more information.\n");
}

}  // namespace
