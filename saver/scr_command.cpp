// Parsing of lumora.scr's command line.
#include "saver/scr_command.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace {

// Reads the one option Windows starts a screensaver with, plus an optional window handle, into a
// mode and a window. ParseScrCommand checks the option's shape, then finds the handle's text, and
// only then decides by letter whether a handle is refused, required or optional. Each failure goes
// through Error, which adds the usage sentence to the message.
constexpr const char* kUsage = "Use /s to run it, /p WINDOW to preview it or /c to set it up.";

// A window handle as Windows passes it (decimal) or as people write it (0x hex): nonzero.
std::optional<std::uint64_t> ParseHandle(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // Twenty digits is the length of the largest 64-bit number in decimal; the check in the loop
  // catches those of that length that are still too large.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    int digit = -1;
    if (lower >= '0' && lower <= '9') digit = lower - '0';
    if (base == 16 && lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
    if (digit < 0) return std::nullopt;
    // Tests before multiplying, as the product could wrap. In base 10, 1844674407370955161 may
    // still take a 5, giving UINT64_MAX, but not a 6.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (value == 0) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// The command in the result keeps its defaults, which read as Settings without an owner, so only
// the error tells a failure from an empty command line.
ParsedScrCommand Error(std::string sentence) {
  ParsedScrCommand parsed;
  parsed.error = std::move(sentence);
  parsed.error.append(" ").append(kUsage);
  return parsed;
}

}  // namespace

ParsedScrCommand ParseScrCommand(int argc, const char* const* argv) {
  ParsedScrCommand parsed;
  if (argc < 2) return parsed;  // opened from Explorer: the settings
  const std::string_view option = argv[1];
  if (option.size() < 2 || (option[0] != '/' && option[0] != '-')) {
    return Error("Unexpected argument " + Quoted(option) + ".");
  }
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(option[1])));
  const std::string_view name = option.substr(0, 2);
  const std::string_view attached = option.substr(2);
  // Only ':' may follow the letter: "/p:1234" leaves ":1234" attached, while "/px" is unknown.
  if (std::string_view("spc").find(letter) == std::string_view::npos || (!attached.empty() && attached[0] != ':')) {
    return Error("Unknown option " + Quoted(option) + ".");
  }

  // The handle: after ':' or as the next argument.
  int used = 2;
  std::optional<std::string_view> handleText;
  if (!attached.empty()) {
    handleText = attached.substr(1);
  } else if (argc > 2) {
    handleText = argv[2];
    used = 3;
  }
  if (argc > used) return Error("Unexpected argument " + Quoted(argv[used]) + ".");
  std::optional<std::uint64_t> handle;
  // "/c:" counts as a handle given but empty, so it is an error and not the same as "/c".
  if (handleText) {
    if (letter == 's') return Error(Quoted(name) + " takes no window handle.");
    handle = ParseHandle(*handleText);
    if (!handle) return Error(Quoted(*handleText) + " is not a window handle (after " + Quoted(name) + ").");
  }

  switch (letter) {
    case 's':
      parsed.command.mode = ScrMode::FullScreen;
      break;
    case 'p':
      if (!handle) return Error(Quoted(name) + " needs the handle of the window to preview in.");
      parsed.command = {ScrMode::Preview, *handle};
      break;
    default:  // 'c'
      // ParseHandle refuses 0, so 0 here can only mean that no handle was given.
      parsed.command = {ScrMode::Settings, handle.value_or(0)};
      break;
  }
  return parsed;
}
