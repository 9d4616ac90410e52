// Reading the page's query: seed, frames and toggle, checked as strictly as
// lumora-render checks its command line, so that a link means exactly one animation.
#include "web/page_options.h"

#include <charconv>
#include <limits>

namespace {

constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();

struct QueryError {
  std::string line;
};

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

// A whole decimal number from `low` to `high`, nothing before or after it.
template <typename Number>
Number ParseNumber(const char* name, const std::string& text, Number low, Number high) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  if (text.empty() || status != std::errc() || stop != end || value < low || value > high) {
    throw QueryError{std::string(name) + ": '" + text + "' is not a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high)};
  }
  return value;
}

std::vector<std::int32_t> ParseToggles(const std::string& text) {
  std::vector<std::int32_t> toggles;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::int32_t frame = ParseNumber<std::int32_t>("toggle", item, 1, kMaxFrames);
    if (!toggles.empty() && frame <= toggles.back()) {
      throw QueryError{"toggle: '" + text + "' is not increasing"};
    }
    toggles.push_back(frame);
    if (comma == std::string::npos) return toggles;
    start = comma + 1;
  }
}

void ReadParameter(const std::string& name, const std::string& value, PageOptions& options) {
  if (name == "seed") {
    options.seed = ParseNumber<std::uint32_t>("seed", value, 0, std::numeric_limits<std::uint32_t>::max());
  } else if (name == "frames") {
    options.frames = ParseNumber<std::int32_t>("frames", value, 1, kMaxFrames);
  } else if (name == "toggle") {
    options.toggles = ParseToggles(value);
  }
}

}  // namespace

ParsedPageOptions ParsePageQuery(std::string_view query) {
  ParsedPageOptions parsed;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  try {
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
      if (pair.empty()) continue;
      const std::size_t equals = pair.find('=');
      const std::string name = Unescape(pair.substr(0, equals));
      const std::string value = equals == std::string_view::npos ? std::string() : Unescape(pair.substr(equals + 1));
      ReadParameter(name, value, parsed.options);
    }
    if (!parsed.options.toggles.empty() && !parsed.options.frames) {
      throw QueryError{"toggle: needs frames (the frames at whose end Space is noticed)"};
    }
  } catch (const QueryError& error) {
    parsed.options = {};
    parsed.error = error.line;
  }
  return parsed;
}
