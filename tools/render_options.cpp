// Parsing and checking of lumora-render's command line.
#include "tools/render_options.h"

#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::uint64_t kMaxSeed = 4294967295u;  // the millisecond clock is 32 bits wide

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Decimal digits only (no sign, no spaces); values beyond 64 bits saturate so that they
// are reported as out of range rather than malformed.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::uint64_t RequireDecimal(std::string_view option, std::string_view text) {
  const auto value = ParseDecimal(text);
  if (!value) throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a decimal number");
  return *value;
}

std::uint32_t ParseSeed(std::string_view text) {
  const std::uint64_t value = RequireDecimal("--seed", text);
  if (value > kMaxSeed) throw UsageError("--seed: " + Quoted(text) + " is outside 0-4294967295");
  return static_cast<std::uint32_t>(value);
}

std::int32_t ParseFrameNumber(std::string_view option, std::string_view text) {
  const std::uint64_t value = RequireDecimal(option, text);
  if (value < 1) throw UsageError(std::string(option) + ": " + Quoted(text) + " is below 1");
  if (value > static_cast<std::uint64_t>(kMaxFrames)) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is above " + std::to_string(kMaxFrames));
  }
  return static_cast<std::int32_t>(value);
}

std::vector<std::int32_t> ParseToggles(std::string_view text) {
  std::vector<std::int32_t> frames;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (item.empty()) throw UsageError("--toggle: " + Quoted(text) + " has an empty frame number");
    const std::int32_t frame = ParseFrameNumber("--toggle", item);
    if (!frames.empty() && frame <= frames.back()) {
      throw UsageError("--toggle: " + Quoted(text) + " is not increasing (" + std::to_string(frame) +
                       " after " + std::to_string(frames.back()) + ")");
    }
    frames.push_back(frame);
    if (comma == std::string_view::npos) return frames;
    start = comma + 1;
  }
}

std::string ParsePath(std::string_view option, std::string_view text) {
  if (text.empty()) throw UsageError(std::string(option) + ": missing file name");
  return std::string(text);
}

// Walks argv, handing each option and its value to Apply.
class Parser {
 public:
  Parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  RenderOptions Run() {
    for (index_ = 1; index_ < argc_ && !options_.help && !options_.version; ++index_) {
      const std::string_view arg = argv_[index_];
      if (!arg.starts_with("--")) throw UsageError("unexpected argument " + Quoted(arg) + " (see --help)");
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      if (equals == std::string_view::npos) {
        Apply(name, std::nullopt);
      } else {
        Apply(name, arg.substr(equals + 1));
      }
    }
    return options_;
  }

 private:
  void Apply(std::string_view name, std::optional<std::string_view> inlineValue) {
    if (name == "--help" || name == "--version") {
      if (inlineValue) throw UsageError(std::string(name) + ": takes no value");
      (name == "--help" ? options_.help : options_.version) = true;
    } else if (name == "--seed") {
      options_.seed = ParseSeed(Value(name, inlineValue, "number"));
    } else if (name == "--frames") {
      options_.frames = ParseFrameNumber(name, Value(name, inlineValue, "number"));
    } else if (name == "--toggle") {
      options_.toggles = ParseToggles(Value(name, inlineValue, "frame list"));
    } else if (name == "--png") {
      options_.pngPath = ParsePath(name, Value(name, inlineValue, "file name"));
    } else if (name == "--frames-dir") {
      options_.framesDir = ParsePath(name, Value(name, inlineValue, "folder name"));
    } else if (name == "--trace") {
      options_.tracePath = ParsePath(name, Value(name, inlineValue, "file name"));
    } else if (name == "--counts") {
      options_.countsPath = ParsePath(name, Value(name, inlineValue, "file name"));
    } else {
      throw UsageError("unknown option " + Quoted(name) + " (see --help)");
    }
  }

  // The option's value: after '=', or the next argument unless that is an option itself
  // (a value that starts with "--" can still be given as --opt=--value).
  std::string_view Value(std::string_view name, std::optional<std::string_view> inlineValue, const char* what) {
    if (!seen_.insert(std::string(name)).second) throw UsageError(std::string(name) + ": given more than once");
    if (inlineValue) return *inlineValue;
    const bool hasNext = index_ + 1 < argc_;
    if (!hasNext || std::string_view(argv_[index_ + 1]).starts_with("--")) {
      throw UsageError(std::string(name) + ": missing " + what);
    }
    return argv_[++index_];
  }

  int argc_;
  const char* const* argv_;
  int index_ = 1;
  RenderOptions options_;
  std::set<std::string> seen_;
};

}  // namespace

ParsedOptions ParseRenderOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  try {
    parsed.options = Parser(argc, argv).Run();
  } catch (const UsageError& error) {
    parsed.error = error.what();
  }
  if (parsed.options.tracePath == "-" && parsed.options.countsPath == "-") {
    parsed.error = "--counts: standard output is taken by --trace already";
  }
  return parsed;
}

std::string RenderUsage() {
  return R"(Usage: lumora-render [OPTION]...
Runs the Lumora animation without a window, frame for frame as the program would
with the same seed and the same Space presses, and writes what is asked for.

  --seed N          the millisecond clock's value at start-up, 0-4294967295
                    (default: the clock itself, so every run differs)
  --frames N        frames to run, frame 1 first (default 120)
  --toggle F[,F...] Space is noticed at the end of these frames: the comets stop
                    or go on from the next frame; increasing frame numbers
  --png FILE        the last frame as an 800 x 600 RGB PNG
  --frames-dir DIR  every frame as DIR/frame-00001.png, DIR/frame-00002.png, ...
                    (the folder is made if it does not exist)
  --trace FILE      CSV frame,walker,x,y: every trail point made, in order of
                    creation, each coordinate exact to the bit; - for stdout
  --counts FILE     CSV frame,drawn,live: points drawn in each frame and left
                    after it; - for stdout
  --help            this text
  --version         the version

Options take their value as "--opt value" or "--opt=value". Files are written
whole or not at all. Without --png or --frames-dir no pixels are computed; the
drawing calls, the points and the counts are the same either way.
Exit status: 0 done, 1 internal failure, 2 bad command line or unwritable output.

Example: lumora-render --seed 1 --frames 200 --png lumora.png --trace -
)";
}
