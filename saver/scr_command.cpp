// Parsing of lumora.scr's command line.
#include "saver/scr_command.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "anim/command_line.h"
#include "saver/scr_settings.h"

namespace {

// A window handle as Windows passes it (decimal) or as people write it (0x hex): nonzero.
std::optional<std::uint64_t> ParseHandle(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // Twenty characters are enough for the largest 64-bit value in decimal. Empty text, such as what
  // is left of "0x", is refused here too.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    const int lower = std::tolower(static_cast<unsigned char>(c));
    int digit = -1;
    if (lower >= '0' && lower <= '9') digit = lower - '0';
    if (base == 16 && lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
    if (digit < 0) return std::nullopt;
    // Tests for overflow before multiplying, because an unsigned product would wrap silently. In
    // decimal, 1844674407370955161 may be followed by a 5 but not by a 6.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (value == 0) return std::nullopt;
  return value;
}

// A refusal carries the default command, Settings with no window, so callers must test error
// before using the command.
ParsedScrCommand Error(std::string line) {
  ParsedScrCommand parsed;
  parsed.error = std::move(line);
  return parsed;
}

// "--help" or "--version" (or a beginning of them), read as the other programs read them.
ParsedScrCommand ParseLongOptions(int argc, const char* const* argv) {
  ParsedScrCommand parsed;
  bool help = false;
  bool version = false;
  std::vector<OptionRule> rules;
  AddHelpAndVersion(rules, help, version);
  parsed.error = ReadCommandLine(argc, argv, rules);
  // Set even when the reading failed; the mode counts only while error is empty.
  parsed.command.mode = help ? ScrMode::Help : ScrMode::Version;
  return parsed;
}

}  // namespace

// Decides on argv[1] first: long options go to ParseLongOptions, the rest is a slash or dash, one
// letter and perhaps a handle. The handle is found and checked before the switch, so the cases
// there just decide whether it is required.
ParsedScrCommand ParseScrCommand(int argc, const char* const* argv) {
  ParsedScrCommand parsed;
  if (argc < 2) return parsed;  // opened from Explorer: the settings
  const std::string_view option = argv[1];
  // Comes before the one-letter forms, which would otherwise take the second dash of "--help" for
  // the letter.
  if (option.starts_with("--") || option == "-h") return ParseLongOptions(argc, argv);
  if ((option == "/?" || option == "-?") && argc == 2) return {{ScrMode::Help, 0}, {}};
  if (option.size() < 2 || (option[0] != '/' && option[0] != '-')) {
    return Error("unexpected argument " + QuotedValue(option));
  }
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(option[1])));
  // Keeps the user's own spelling for messages: "/P:12" is reported as "/P", though letter is 'p'.
  const std::string_view name = option.substr(0, 2);
  const std::string_view attached = option.substr(2);
  // After the letter, nothing or a colon may follow, so "/s:" passes this test and "/sx" is
  // unknown.
  if (std::string_view("spc").find(letter) == std::string_view::npos || (!attached.empty() && attached[0] != ':')) {
    return Error("unknown option " + QuotedValue(option));
  }

  // The handle: after ':' or as the next argument.
  int used = 2;
  std::optional<std::string_view> handleText;
  if (!attached.empty()) {
    // Drops the colon. "/p:" leaves an empty text, which counts as a handle given and is refused
    // by ParseHandle.
    handleText = attached.substr(1);
  } else if (argc > 2) {
    handleText = argv[2];
    used = 3;
  }
  // used is the number of arguments consumed: "/p:12 x" stops at argv[2], "/p 12 x" at argv[3].
  if (argc > used) return Error("unexpected argument " + QuotedValue(argv[used]));
  std::optional<std::uint64_t> handle;
  if (handleText) {
    if (letter == 's') return Error(std::string(name) + ": takes no window handle");
    handle = ParseHandle(*handleText);
    if (!handle) return Error(std::string(name) + ": " + QuotedValue(*handleText) + " is not a window handle");
  }

  switch (letter) {
    case 's':
      parsed.command.mode = ScrMode::FullScreen;
      break;
    case 'p':
      if (!handle) return Error(std::string(name) + ": missing the handle of the window to preview in");
      parsed.command = {ScrMode::Preview, *handle};
      break;
    default:  // 'c'
      // Zero can stand for no owner because ParseHandle refuses a zero handle.
      parsed.command = {ScrMode::Settings, handle.value_or(0)};
      break;
  }
  return parsed;
}

std::string ScrUsage() {
  return R"(Usage: lumora.scr [/s | /p HWND | /c [HWND]]
The Lumora screensaver: glowing comets travel on black, each leaving a fading
trail of additive glow. Windows starts it with one of these:

  /s                the screensaver itself, over every monitor, each its own
                    scene at its own pixels; a key, a mouse button or moving
                    the mouse over any of them ends it
  /p HWND           inside window HWND: the settings' little preview
  /c [HWND]         its settings dialog, owned by window HWND (also with no
                    argument at all, as a double-click in Explorer starts it)
  -h, --help, /?    this text
  --version         the version

Letters in either case, with / or -; HWND, a decimal or 0x hex handle, after a
colon or a space.

The dialog's settings, kept for each user as numbers of these names under
HKEY_CURRENT_USER\Software\Lumora:
)" + ScrSettingsUsage() +
         R"(
Exit status: 0 ended, 1 it could not run (or this text not written), 2 bad
command line.
)";
}
