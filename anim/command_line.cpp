// The command-line reader and how refusals quote what was typed.
#include "anim/command_line.h"

#include <cstdint>
#include <optional>

namespace {

// The rules whose name is `name`, or else begins with it.
std::vector<const OptionRule*> Matches(std::span<const OptionRule> rules, std::string_view name) {
  std::vector<const OptionRule*> found;
  for (const OptionRule& rule : rules) {
    // An exact name wins at once and drops any longer names already collected, so an option stays
    // reachable when its name begins another's: with "fps-log" and "fps" both known, "--fps" is
    // not ambiguous.
    if (rule.name == name) return {&rule};
    if (rule.name.starts_with(name)) found.push_back(&rule);
  }
  return found;
}

// The pointer goes into the caller's rules, as those from Matches do; Take relies on that to find
// the rule's index.
const OptionRule* RuleOfLetter(std::span<const OptionRule> rules, char letter) {
  for (const OptionRule& rule : rules) {
    if (rule.letter != 0 && rule.letter == letter) return &rule;
  }
  return nullptr;
}

std::string Candidates(const std::vector<const OptionRule*>& matches) {
  std::string text;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    // Two names read "--a or --b", three read "--a, --b or --c".
    if (i > 0) text.append(i + 1 == matches.size() ? " or " : ", ");
    text.append("--").append(matches[i]->name);
  }
  return text;
}

// One argument at a time, each option to its rule.
class Reader {
 public:
  // The rules and arguments are viewed, not copied, so both must outlive the reader; `taken_`
  // holds one flag per rule at the same index.
  Reader(int argc, const char* const* argv, std::span<const OptionRule> rules, DashForms forms)
      : argc_(argc), argv_(argv), rules_(rules), forms_(forms), taken_(rules.size(), false) {}

  std::string Run() {
    // Index 0 is the program's name. Take also moves `index_` when it uses the next argument as a
    // value, so that argument is not read again as an option.
    for (index_ = 1; index_ < argc_; ++index_) {
      const std::string_view arg = argv_[index_];
      if (arg == "--") {
        if (index_ + 1 < argc_) return "unexpected argument " + QuotedValue(argv_[index_ + 1]);
        return {};
      }
      // An empty argument and a lone "-" are refused here too.
      if (arg.size() < 2 || arg[0] != '-') return "unexpected argument " + QuotedValue(arg);
      const Found found = Find(arg);
      if (!found.error.empty()) return found.error;
      std::string error = Take(*found.rule, found.inlineValue);
      // A stopping rule returns with an empty error, so whatever follows "--help" goes unread,
      // while a mistake before it is still reported.
      if (!error.empty() || found.rule->stops) return error;
    }
    return {};
  }

 private:
  // Either `rule` is set and `error` is empty, or the reverse; Run tests `error` before it
  // dereferences `rule`.
  struct Found {
    const OptionRule* rule = nullptr;
    // Unset means no '=' was written, while "--name=" gives a set but empty value; Take treats the
    // two differently.
    std::optional<std::string_view> inlineValue;  // after '='
    std::string error;
  };

  // The rule `arg` names: "-h" by its letter, "--name[=value]" (and with SingleToo
  // "-name[=value]") by its name or a beginning of it that fits no other.
  Found Find(std::string_view arg) const {
    const bool twoDashes = arg.starts_with("--");
    if (!twoDashes && arg.size() == 2) {
      // With no such letter the search goes on, since under SingleToo "-r" may still be the
      // beginning of a long name.
      if (const OptionRule* rule = RuleOfLetter(rules_, arg[1])) return {rule, std::nullopt, {}};
    }
    if (!twoDashes && forms_ == DashForms::DoubleOnly) return UnknownSingleDash(arg);
    std::string_view name = arg.substr(twoDashes ? 2 : 1);
    std::optional<std::string_view> inlineValue;
    // Only the first '=' splits, so "--out=a=b" gives the name "out" and the value "a=b".
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const std::size_t dashes = twoDashes ? 2 : 1;
    // An empty name, as in "--=5", would be a beginning of every rule's name, so it must be
    // stopped before Matches.
    if (name.empty() || name.starts_with('-')) return Unknown(arg);
    const std::vector<const OptionRule*> matches = Matches(rules_, name);
    if (matches.empty()) return Unknown(arg.substr(0, dashes + name.size()));
    if (matches.size() > 1) {
      return {nullptr, std::nullopt,
              "ambiguous option " + QuotedValue(arg.substr(0, dashes + name.size())) + ": " + Candidates(matches) +
                  "?"};
    }
    return {matches.front(), inlineValue, {}};
  }

  static Found Unknown(std::string_view written) {
    return {nullptr, std::nullopt, "unknown option " + QuotedValue(written)};
  }

  // "-comets" where only "--comets" is known: says so.
  Found UnknownSingleDash(std::string_view arg) const {
    Found unknown = Unknown(arg);
    // In "-comets=5" the '=' is at index 7, so the name is the 6 characters after the dash.
    const std::string_view name = arg.substr(1, arg.find('=') == std::string_view::npos ? arg.npos : arg.find('=') - 1);
    const std::vector<const OptionRule*> matches = Matches(rules_, name);
    // Beginnings count here too, so "-com" can suggest "--comets"; with several matches nothing is
    // suggested.
    if (!name.empty() && matches.size() == 1) unknown.error.append(" (did you mean --" + matches.front()->name + "?)");
    return unknown;
  }

  std::string Take(const OptionRule& rule, std::optional<std::string_view> inlineValue) {
    const std::string option = "--" + rule.name;
    // This subtraction needs `rule` to be an element of `rules_` itself, never a copy.
    const auto index = static_cast<std::size_t>(&rule - rules_.data());
    // Repeats are tracked by rule, not by spelling: "--com 1 --comets 2" is refused.
    if (rule.once && taken_[index]) return option + ": given more than once";
    taken_[index] = true;
    if (rule.value.empty()) {
      if (inlineValue) return option + ": takes no value";
      // A rule without a `take` is accepted silently; calling an empty std::function would throw.
      return rule.take ? rule.take({}) : std::string();
    }
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (rule.valueOptional) {
      value = {};
    } else if (index_ + 1 < argc_ && !std::string_view(argv_[index_ + 1]).starts_with("--")) {
      // A single dash does not bar a value, so "-5" reaches the rule's own check.
      value = argv_[++index_];
    } else {
      return option + ": missing " + rule.value;
    }
    return rule.take ? rule.take(value) : std::string();
  }

  int argc_;
  const char* const* argv_;
  std::span<const OptionRule> rules_;
  DashForms forms_;
  std::vector<bool> taken_;  // by rule
  int index_ = 1;
};

// The length of the UTF-8 character `text` starts with when it is one that prints, else 0.
std::size_t PrintableLength(std::string_view text) {
  // `text` must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, code = lead & 0x1fu;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, code = lead & 0x0fu;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3fu);
  }
  // Indexed by length, the smallest code that needs that many bytes. The bytes c0 af decode to
  // 0x2f, below 0x80, so this overlong form is refused.
  constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= kShortest[length] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
  const bool control = code >= 0x80 && code <= 0x9f;  // C1 controls move terminals too
  return valid && !control ? length : 0;
}

// The value cut into what is shown for each character: itself, or \xHH for each byte
// that does not print.
std::vector<std::string> ShownCharacters(std::string_view value) {
  std::vector<std::string> shown;
  while (!value.empty()) {
    const std::size_t length = PrintableLength(value);
    if (length > 0) {
      shown.emplace_back(value.substr(0, length));
      value.remove_prefix(length);
      continue;
    }
    constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(value[0]);
    shown.push_back({'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]});
    // Only one byte is dropped, so reading resumes at the very next one: a cut-off e2 82 shows as
    // \xe2\x82.
    value.remove_prefix(1);
  }
  return shown;
}

}  // namespace

std::string ReadCommandLine(int argc, const char* const* argv, std::span<const OptionRule> rules, DashForms forms) {
  return Reader(argc, argv, rules, forms).Run();
}

void AddSettingRules(std::vector<OptionRule>& rules, AnimationSettings& settings) {
  for (const SettingInfo& setting : SettingsTable()) {
    OptionRule rule;
    rule.name = setting.name;
    // A flag keeps `value` empty, which is how Take knows to refuse "=value".
    if (setting.kind != SettingKind::Flag) rule.value = "value, " + SettingRangeText(setting);
    rule.once = true;
    // `settings` is held by reference and must outlive the rules.
    rule.take = [&settings, &setting](std::string_view value) { return ApplySetting(settings, setting, value); };
    rules.push_back(std::move(rule));
  }
}

void AddWholeNumberRule(std::vector<OptionRule>& rules, const std::string& name, std::int64_t low,
                        std::int64_t high, std::optional<int>& target) {
  const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  OptionRule rule;
  rule.name = name;
  rule.value = "value, " + range;
  rule.once = true;
  // The texts and bounds are copied because the rule is used after this function returns; `target`
  // is a reference and must still exist then.
  rule.take = [&target, name, low, high, range](std::string_view value) {
    const std::optional<std::int64_t> number = ReadWholeNumber(value);
    if (!number || *number < low || *number > high) return "--" + name + ": " + QuotedValue(value) + " is not " + range;
    // The cast keeps the number only if `low` and `high` fit an int; a refused value leaves
    // `target` untouched.
    target = static_cast<int>(*number);
    return std::string();
  };
  rules.push_back(std::move(rule));
}

void AddHelpAndVersion(std::vector<OptionRule>& rules, bool& help, bool& version) {
  for (bool* wanted : {&help, &version}) {
    OptionRule rule;
    rule.name = wanted == &help ? "help" : "version";
    rule.letter = wanted == &help ? 'h' : 0;
    rule.stops = true;
    // The pointer is captured by value, so each rule keeps its own flag after the loop moves on.
    rule.take = [wanted](std::string_view) {
      *wanted = true;
      return std::string();
    };
    rules.push_back(std::move(rule));
  }
}

std::string QuotedValue(std::string_view value) {
  // Each escape is a single element, so the cut below never splits a \xHH or a UTF-8 character.
  const std::vector<std::string> shown = ShownCharacters(value);
  std::string quoted = "'";
  if (shown.size() <= kShownValueWidth) {
    for (const std::string& character : shown) quoted.append(character);
  } else {
    constexpr std::size_t kCut = 3;  // "..."
    constexpr std::size_t kHead = (kShownValueWidth - kCut) / 2;
    // With a width of 80 the head is 38 and the tail 39, which with the 3 dots makes 80. More than
    // 80 elements are present here, so head and tail cannot overlap.
    constexpr std::size_t kTail = kShownValueWidth - kCut - kHead;
    for (std::size_t i = 0; i < kHead; ++i) quoted.append(shown[i]);
    quoted.append("...");
    for (std::size_t i = shown.size() - kTail; i < shown.size(); ++i) quoted.append(shown[i]);
  }
  return quoted.append("'");
}

std::string UsageErrorText(std::string_view program, std::string_view line) {
  std::string text(program);
  text.append(": ").append(line).append("\nTry '").append(program).append(" --help' for more information.\n");
  return text;
}
