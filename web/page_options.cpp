// Reading the page's query: seed, frames, toggle and the settings, checked as strictly as
// lumora-render checks its command line, so that a link means exactly one animation.
// No exceptions: the browser build does not catch them.
#include "web/page_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

// ParsePageQuery cuts the query at each '&', unescapes name and value, and hands the pairs it
// knows to ReadParameter, which fills the options and notes the name in NamesSeen. Errors travel
// as text: the first one ends the loop, and the options go back to their defaults, so half a query
// is not applied. Unknown names are only collected, in a form UnknownNamesNote can put into words.
// CanvasLabel stands apart and works from the settings alone.
constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();

// Gives -1 for anything but a hex digit, which is how Unescape tells an escape from a bare '%'.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the address's %XX escapes and '+' for space.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, hence i + 2 < size. "%2C" gives 2 * 16 + 12 = 44, a
    // comma; a '%' without two hex digits after it, as in "5%", stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// A whole decimal number from `low` to `high`, nothing before or after it; empty, with
// `error` set, otherwise.
template <typename Number>
std::optional<Number> ParseNumber(const char* name, const std::string& text, Number low, Number high,
                                  std::string& error) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  // from_chars skips no leading space and takes no '+'. It stops at the first character it cannot
  // use, so "12x" fails on stop != end, while a number too big for the type fails on status.
  if (text.empty() || status != std::errc() || stop != end || value < low || value > high) {
    error = std::string(name) + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return std::nullopt;
  }
  return value;
}

// Each item goes through ParseNumber, so an empty one is refused, not skipped: "3,,9" fails, and
// so does "3,", whose comma sends the loop round once more.
std::optional<std::vector<std::int32_t>> ParseToggles(const std::string& text, std::string& error) {
  std::vector<std::int32_t> toggles;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto frame = ParseNumber<std::int32_t>("toggle", item, 1, kMaxFrames, error);
    if (!frame) return std::nullopt;
    // Equal frames are refused too: "5,9" passes, "5,5" does not.
    if (!toggles.empty() && *frame <= toggles.back()) {
      error = "toggle: '" + text + "' is not increasing";
      return std::nullopt;
    }
    toggles.push_back(*frame);
    if (comma == std::string::npos) return toggles;
    start = comma + 1;
  }
}

// The page's own names that, like a setting, mean one thing once.
constexpr std::array<std::string_view, 3> kOnceNames = {"seed", "frames", "toggle"};

// Which of the names read so far mean something to the page, to refuse one given twice.
struct NamesSeen {
  SettingsSeen settings;
  // Runs parallel to kOnceNames: the flag at an index belongs to the name at that index.
  std::array<bool, kOnceNames.size()> once{};

  // False when `name`, one of kOnceNames, was given before.
  bool Mark(std::string_view name) {
    const auto found = std::find(kOnceNames.begin(), kOnceNames.end(), name);
    // From ReadParameter only draw gets here, so it may be repeated, and the last one wins.
    if (found == kOnceNames.end()) return true;
    bool& seen = once[static_cast<std::size_t>(found - kOnceNames.begin())];
    const bool before = seen;
    seen = true;
    return !before;
  }
};

// Must cover each name ReadParameter handles; one left out here would be listed as unknown and
// never read.
bool KnownName(const std::string& name) {
  return FindSetting(name) != nullptr || name == "draw" ||
         std::find(kOnceNames.begin(), kOnceNames.end(), name) != kOnceNames.end();
}

// Reads one name=value pair into `options`; false, with `error` set, when it is wrong.
bool ReadParameter(const std::string& name, const std::string& value, PageOptions& options, NamesSeen& seen,
                   std::string& error) {
  if (const SettingInfo* setting = FindSetting(name)) {
    // An empty string from ApplySetting means the value was taken.
    error = seen.settings.Mark(*setting) ? ApplySetting(options.settings, *setting, value, "")
                                         : name + ": given more than once";
    return error.empty();
  }
  if (!seen.Mark(name)) {
    error = name + ": given more than once";
    return false;
  }
  if (name == "seed") {
    options.seed = ParseNumber<std::uint32_t>("seed", value, 0, std::numeric_limits<std::uint32_t>::max(), error);
    return options.seed.has_value();
  }
  if (name == "frames") {
    options.frames = ParseNumber<std::int32_t>("frames", value, 1, kMaxFrames, error);
    return options.frames.has_value();
  }
  if (name == "draw") {
    if (value != "cpu" && value != "gpu") {
      error = "draw: '" + value + "' is not cpu or gpu";
      return false;
    }
    options.draw = value == "cpu" ? DrawRequest::Cpu : DrawRequest::Gpu;
    return true;
  }
  if (name == "toggle") {
    auto toggles = ParseToggles(value, error);
    if (!toggles) return false;
    options.toggles = std::move(*toggles);
  }
  return true;
}

}  // namespace

ParsedPageOptions ParsePageQuery(std::string_view query) {
  ParsedPageOptions parsed;
  NamesSeen seen;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty() && parsed.error.empty()) {
    // With no '&' left, find gives npos and substr takes the whole rest, so the last pair needs no
    // case of its own.
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Splitting comes before unescaping, so an escaped '&' or '=' stays part of its text. Only the
    // first '=' splits, and a bare "seed" gets an empty value, which ParseNumber refuses.
    const std::size_t equals = pair.find('=');
    const std::string name = Unescape(pair.substr(0, equals));
    const std::string value = equals == std::string_view::npos ? std::string() : Unescape(pair.substr(equals + 1));
    if (!KnownName(name)) {
      if (std::find(parsed.unknown.begin(), parsed.unknown.end(), name) == parsed.unknown.end()) {
        parsed.unknown.push_back(name);
      }
      continue;
    }
    // The result can be dropped because the loop condition looks at parsed.error.
    ReadParameter(name, value, parsed.options, seen, parsed.error);
  }
  // Checked only after the loop, since frames may follow toggle in the address.
  if (parsed.error.empty() && !parsed.options.toggles.empty() && !parsed.options.frames) {
    parsed.error = "toggle: needs frames (the frames at whose end Space is noticed)";
  }
  if (!parsed.error.empty()) parsed.options = {};
  return parsed;
}

std::string UnknownNamesNote(const std::vector<std::string>& unknown) {
  constexpr std::size_t kNamesShown = 3;
  constexpr std::size_t kLongestName = 24;  // bytes of a name shown; a longer one ends in "..."
  if (unknown.empty()) return {};
  std::string note = "Left alone in the address: ";
  for (std::size_t i = 0; i < std::min(unknown.size(), kNamesShown); ++i) {
    if (i > 0) note += ", ";
    const std::string& name = unknown[i];
    for (std::size_t at = 0; at < std::min(name.size(), kLongestName); ++at) {
      const auto c = static_cast<unsigned char>(name[at]);
      note += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (name.size() > kLongestName) note += "...";
  }
  // Five unknown names give three and then " and 2 more".
  if (unknown.size() > kNamesShown) note += " and " + std::to_string(unknown.size() - kNamesShown) + " more";
  return note;
}

std::string CanvasLabel(const AnimationSettings& settings) {
  constexpr std::array<const char*, 13> kWords = {"no",    "one",   "two",   "three", "four",
                                                  "five",  "six",   "seven", "eight", "nine",
                                                  "ten",   "eleven", "twelve"};
  const std::int32_t comets = settings.comets;
  // The range is checked before the count becomes an index: 12 gives "twelve", 13 falls back to
  // digits.
  const std::string count = comets >= 0 && comets < static_cast<std::int32_t>(kWords.size())
                                ? std::string(kWords[static_cast<std::size_t>(comets)])
                                : std::to_string(comets);
  return "Lumora: " + count + (comets == 1 ? " glowing comet" : " glowing comets");
}
