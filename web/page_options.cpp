// Reading the page's query: seed, frames, toggle and the settings, checked as strictly as
// lumora-render checks its command line, so that a link means exactly one animation.
// No exceptions: the browser build does not catch them.
#include "web/page_options.h"

#include <charconv>
#include <limits>

namespace {

constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();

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
  if (text.empty() || status != std::errc() || stop != end || value < low || value > high) {
    error = std::string(name) + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<std::int32_t>> ParseToggles(const std::string& text, std::string& error) {
  std::vector<std::int32_t> toggles;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto frame = ParseNumber<std::int32_t>("toggle", item, 1, kMaxFrames, error);
    if (!frame) return std::nullopt;
    if (!toggles.empty() && *frame <= toggles.back()) {
      error = "toggle: '" + text + "' is not increasing";
      return std::nullopt;
    }
    toggles.push_back(*frame);
    if (comma == std::string::npos) return toggles;
    start = comma + 1;
  }
}

// Reads one name=value pair into `options`; false, with `error` set, when it is wrong.
bool ReadParameter(const std::string& name, const std::string& value, PageOptions& options, SettingsSeen& seen,
                   std::string& error) {
  if (const SettingInfo* setting = FindSetting(name)) {
    error = seen.Mark(*setting) ? ApplySetting(options.settings, *setting, value, "") : name + ": given more than once";
    return error.empty();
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
  SettingsSeen seen;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty() && parsed.error.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    const std::string name = Unescape(pair.substr(0, equals));
    const std::string value = equals == std::string_view::npos ? std::string() : Unescape(pair.substr(equals + 1));
    ReadParameter(name, value, parsed.options, seen, parsed.error);
  }
  if (parsed.error.empty() && !parsed.options.toggles.empty() && !parsed.options.frames) {
    parsed.error = "toggle: needs frames (the frames at whose end Space is noticed)";
  }
  if (!parsed.error.empty()) parsed.options = {};
  return parsed;
}
