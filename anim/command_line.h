// Command lines read by GNU's rules, the one reader under every program's parser:
// "--name value" and "--name=value", any unique beginning of a name ("--com 12"), "--"
// ending the options, one-letter forms such as "-h"; for the screensaver, whose framework
// writes "-root" and "-window-id", long names after one dash as well. Also how a refusal
// shows what was typed, and the two lines a refused command line gives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "anim/settings.h"

// One option a program takes.
struct OptionRule {
  std::string name;  // without dashes: "comets"
  // What its value is called when it is missing ("file name"); empty: it takes none.
  std::string value;
  bool valueOptional = false;  // a value only after '=' ("--name=value"), never the next argument
  char letter = 0;             // a one-letter form ("-h"), or 0
  bool once = false;           // a second one is refused
  bool stops = false;          // reading ends once it is taken: --help, --version
  // Takes the value ("" for an option without one): "" when taken, else the line saying
  // what is wrong with it, without the program's name.
  std::function<std::string(std::string_view value)> take;
};

// Whether long names may follow one dash as well as two ("-root" as "--root").
enum class DashForms { DoubleOnly, SingleToo };

// Reads argv[1..argc-1], handing each option and its value to its rule's `take`, in
// order, until one stops the reading. A value is what follows '=', else the next
// argument, unless that starts with "--" (so "--png --trace t.csv" names no file
// "--trace"; "--png=--trace" still does). Returns "" or the first line saying what is
// wrong: an unknown, ambiguous or repeated option, a missing or unwanted value, an
// argument that is no option (the programs take none), or what `take` said.
std::string ReadCommandLine(int argc, const char* const* argv, std::span<const OptionRule> rules,
                            DashForms forms = DashForms::DoubleOnly);

// One rule for each of the animation's settings, read into `settings`: each at most once,
// its value checked against its range.
void AddSettingRules(std::vector<OptionRule>& rules, AnimationSettings& settings);

// A rule for an option whose value is a whole number from `low` to `high` ("--threads
// 4"), read into `target`, at most once.
void AddWholeNumberRule(std::vector<OptionRule>& rules, const std::string& name, std::int64_t low,
                        std::int64_t high, std::optional<int>& target);

// "-h, --help" and "--version", which set `help` or `version` and end the reading there.
void AddHelpAndVersion(std::vector<OptionRule>& rules, bool& help, bool& version);

// What a refusal shows of a value it quotes: in single quotes, every character that does
// not print (control characters, bytes that are not UTF-8) as \xHH, and at most
// kShownValueWidth characters: a longer value keeps its beginning and its end, with "..."
// between them.
inline constexpr std::size_t kShownValueWidth = 80;
std::string QuotedValue(std::string_view value);

// The two lines a refused command line gives on standard error:
// "PROGRAM: LINE" and "Try 'PROGRAM --help' for more information."
std::string UsageErrorText(std::string_view program, std::string_view line);
