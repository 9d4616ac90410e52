// Parsing and checking of lumora-render's command line.
#include "tools/render_options.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "anim/command_line.h"
#include "platform/core/processors.h"

namespace {

// ParseSeed's message and the --help text both spell this bound out as a literal, so the three
// have to change together.
constexpr std::uint64_t kMaxSeed = 4294967295u;  // the millisecond clock is 32 bits wide

// Thrown by the parsing helpers with the complete message, option name included. The rules built
// in Rules catch this type alone and hand its text back as the option's error, so a
// std::bad_alloc, for example, is not mistaken for a bad command line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decimal digits only (no sign, no spaces); values beyond 64 bits saturate so that they
// are reported as out of range rather than malformed.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  // Without this an empty text would fall through the loop and count as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test is made before multiplying, because unsigned arithmetic would wrap silently. With
    // 1844674407370955161 read so far, a next digit 5 gives exactly the 64-bit maximum, while 6
    // saturates. Once saturated the value stays there, since the maximum exceeds every later
    // bound, yet the loop goes on so that a stray letter further along still makes the text
    // malformed.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// Turns a malformed number into a UsageError that starts with `option`. Range checks are left to
// the callers, which see a saturated value as merely too large.
std::uint64_t RequireDecimal(std::string_view option, std::string_view text) {
  const auto value = ParseDecimal(text);
  if (!value) throw UsageError(std::string(option) + ": " + QuotedValue(text) + " is not a decimal number");
  return *value;
}

// Matches names exactly, so case counts. "best" is resolved here to a concrete kernel, and the
// options never hold a separate value for it. A further kernel needs an entry in the loop's list
// as well as in the message.
gfx::raster::Kernel ParseKernel(std::string_view text) {
  using gfx::raster::Kernel;
  if (text == "best") return gfx::raster::BestKernel();
  for (const Kernel kernel : {Kernel::Scalar, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512}) {
    if (text == gfx::raster::KernelName(kernel)) return kernel;
  }
  throw UsageError("--kernel: " + QuotedValue(text) + " is not one of best, scalar, sse2, avx2, avx512");
}

std::uint32_t ParseSeed(std::string_view text) {
  const std::uint64_t value = RequireDecimal("--seed", text);
  if (value > kMaxSeed) throw UsageError("--seed: " + QuotedValue(text) + " is outside 0-4294967295");
  // The range check above is what keeps this narrowing from dropping bits.
  return static_cast<std::uint32_t>(value);
}

// `option` is only the beginning of the message. It may be a plain "--frames" or, for a toggle
// file, a longer prefix that also names the file and line.
std::int32_t ParseFrameNumber(std::string_view option, std::string_view text) {
  const std::uint64_t value = RequireDecimal(option, text);
  if (value < 1) throw UsageError(std::string(option) + ": " + QuotedValue(text) + " is below 1");
  // Compared in 64 bits, before the cast: 2147483648 is refused here, whereas a cast done first
  // would have made it negative.
  if (value > static_cast<std::uint64_t>(kMaxFrames)) {
    throw UsageError(std::string(option) + ": " + QuotedValue(text) + " is above " + std::to_string(kMaxFrames));
  }
  return static_cast<std::int32_t>(value);
}

// Frame numbers separated by commas or white space, increasing. `source` names where
// they came from in messages: the option's value, or a file and line.
class ToggleList {
 public:
  // `inFile`: a line of a toggle file, where white space separates numbers too and a
  // line may be blank.
  void Add(std::string_view source, std::string_view text, bool inFile) {
    // A bad number is quoted in its own message, so for the option's value the bare option name is
    // enough. In a file the reader also needs the line, so the source goes into the prefix.
    numberPrefix_ = inFile ? "--toggle: " + std::string(source) : std::string("--toggle");
    source_ = "--toggle: " + std::string(source);
    // Only a wholly blank line is let through. A line holding just a comma goes on to the loop and
    // is refused for its empty piece.
    if (inFile && text.find_first_not_of(kSpaces) == std::string_view::npos) return;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = text.find(',', start);
      // For "5,9" the pieces are "5" and then, with no comma left, everything from index 2. After
      // a trailing comma, as in "5,", `start` equals the length, which substr accepts, and the
      // empty piece is reported.
      const std::string_view piece = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
      if (!AddPiece(piece, inFile)) {
        throw UsageError("--toggle: " + std::string(source) + " has an empty frame number");
      }
      if (comma == std::string_view::npos) return;
      start = comma + 1;
    }
  }
  // Moves the numbers out, so it is called once, after the last Add.
  std::vector<std::int32_t> Take() { return std::move(frames_); }

 private:
  // The carriage return lets lines ending in CR LF be read, since ParseToggles cuts at the line
  // feed alone.
  static constexpr std::string_view kSpaces = " \t\r";

  // What lies between two commas: one number, or in a file several separated by white
  // space. False when there is none.
  bool AddPiece(std::string_view piece, bool inFile) {
    // Nothing is trimmed from the option's value: in "5, 9" the second piece is " 9", which
    // ParseDecimal rejects for its space.
    if (!inFile) {
      if (piece.empty()) return false;
      Push(piece);
      return true;
    }
    bool any = false;
    std::size_t start = piece.find_first_not_of(kSpaces);
    // Each turn takes one number and then skips the white space after it. For " 7 8" the items
    // start at indexes 1 and 3, and the search for the end of "8" finds nothing, which ends the
    // loop.
    while (start != std::string_view::npos) {
      const std::size_t end = piece.find_first_of(kSpaces, start);
      Push(piece.substr(start, end == std::string_view::npos ? end : end - start));
      any = true;
      start = end == std::string_view::npos ? end : piece.find_first_not_of(kSpaces, end);
    }
    return any;
  }

  // Keeps `frames_` strictly increasing, which Warnings relies on. The comparison is with the last
  // number of the whole list, so the order also holds from one line of a file to the next, and a
  // repeated number is refused: "5,5" fails with "5 after 5".
  void Push(std::string_view item) {
    const std::int32_t frame = ParseFrameNumber(numberPrefix_, item);
    if (!frames_.empty() && frame <= frames_.back()) {
      throw UsageError(source_ + " is not increasing (" + std::to_string(frame) +
                       " after " + std::to_string(frames_.back()) + ")");
    }
    frames_.push_back(frame);
  }
  std::vector<std::int32_t> frames_;
  std::string numberPrefix_;  // what a message about one bad number starts with
  std::string source_;        // "--toggle: " and where the numbers come from
};

// Far more than any schedule of frames needs; what is larger (/dev/zero, a file named
// by mistake) is refused before it fills the memory.
constexpr std::size_t kMaxToggleFileBytes = 16 * 1024 * 1024;

// The whole of a --toggle @FILE, read up to kMaxToggleFileBytes.
std::string ReadToggleFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("--toggle: cannot read " + QuotedValue(path) + ": " + std::strerror(errno));
  constexpr std::size_t kChunk = 64 * 1024;
  std::string text;
  // Reading in chunks with a check between them bounds the memory for endless input: the text
  // never grows past the limit by more than one chunk. The limit itself passes the test, so a file
  // of exactly 16 MiB gets one more read, which finds its end, and is accepted.
  while (file && text.size() <= kMaxToggleFileBytes) {
    const std::size_t had = text.size();
    text.resize(had + kChunk);
    file.read(text.data() + had, kChunk);
    // Cuts off the part of the chunk that was not filled. Without it a short last read would leave
    // zero bytes behind the contents, and they would be parsed as text.
    text.resize(had + static_cast<std::size_t>(file.gcount()));
  }
  // Reaching the end of the file sets the stream's eof and fail bits but not its bad bit, so this
  // singles out real read errors.
  if (file.bad()) throw UsageError("--toggle: cannot read " + QuotedValue(path) + ": " + std::strerror(errno));
  if (text.size() > kMaxToggleFileBytes) throw UsageError("--toggle: " + QuotedValue(path) + " is larger than 16 MiB");
  return text;
}

// "--toggle 5,9" or "--toggle @FILE": a file holds one or more frame numbers a line.
std::vector<std::int32_t> ParseToggles(std::string_view text) {
  ToggleList list;
  if (!text.starts_with('@')) {
    list.Add(QuotedValue(text), text, false);
    return list.Take();
  }
  const std::string path(text.substr(1));
  const std::string contents = ReadToggleFile(path);
  const std::string_view rest(contents);
  std::size_t start = 0;
  for (int number = 1; start < rest.size(); ++number) {
    // The last line may lack a line feed. find then returns npos, which min turns into the end of
    // the text.
    const std::size_t end = std::min(rest.find('\n', start), rest.size());
    list.Add(QuotedValue(path) + " line " + std::to_string(number), rest.substr(start, end - start), true);
    // May step one past the end, where the loop's condition stops it. A final line feed therefore
    // does not begin another line.
    start = end + 1;
  }
  return list.Take();
}

// WIDTHxHEIGHT, each 1 to kMaxPictureSide.
void ParseSize(RenderOptions& options, std::string_view text) {
  // Splits at the first lower-case x. In "640x480x2" the height's text is "480x2", which is not a
  // number, so the whole value is refused.
  const std::size_t x = text.find('x');
  const auto width = x == std::string_view::npos ? std::nullopt : ParseDecimal(text.substr(0, x));
  const auto height = x == std::string_view::npos ? std::nullopt : ParseDecimal(text.substr(x + 1));
  if (!width || !height) throw UsageError("--size: " + QuotedValue(text) + " is not WIDTHxHEIGHT (e.g. 1920x1080)");
  // Saturated numbers arrive here as well, so an absurdly long side is reported as out of range
  // and not as badly written.
  for (const std::uint64_t side : {*width, *height}) {
    if (side < 1 || side > static_cast<std::uint64_t>(kMaxPictureSide)) {
      throw UsageError("--size: " + QuotedValue(text) + " has a side outside 1-" + std::to_string(kMaxPictureSide));
    }
  }
  // Both sides have passed by now, so a refused value leaves the earlier size untouched and the
  // casts cannot overflow.
  options.width = static_cast<std::int32_t>(*width);
  options.height = static_cast<std::int32_t>(*height);
}

// An empty path in RenderOptions means the output was not asked for, so "--png=" must fail here or
// it would be ignored without a word. "-" is passed on as it is.
std::string ParsePath(std::string_view option, std::string_view text) {
  if (text.empty()) throw UsageError(std::string(option) + ": missing file name");
  return std::string(text);
}

// One option of the tool's own: its name, what its value is called (empty: it takes
// none) and where the value goes.
struct OptionSpec {
  const char* name;
  const char* value;
  // Receives the name with its leading dashes, ready for messages, and reports a bad value by
  // throwing UsageError. A plain function pointer is enough because the table's lambdas capture
  // nothing, which also lets the table be constexpr.
  void (*apply)(RenderOptions& options, std::string_view name, std::string_view value);
};

// A new row is all that parsing a further option takes, as Rules turns each row into a rule. The
// text in RenderUsage is written by hand and needs its own entry.
constexpr OptionSpec kOptions[] = {
    {"seed", "number", [](RenderOptions& o, std::string_view, std::string_view v) { o.seed = ParseSeed(v); }},
    {"frames", "number",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.frames = ParseFrameNumber(n, v); }},
    {"toggle", "frame list", [](RenderOptions& o, std::string_view, std::string_view v) { o.toggles = ParseToggles(v); }},
    {"size", "size", [](RenderOptions& o, std::string_view, std::string_view v) { ParseSize(o, v); }},
    {"png", "file name", [](RenderOptions& o, std::string_view n, std::string_view v) { o.pngPath = ParsePath(n, v); }},
    {"video", "file name",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.videoPath = ParsePath(n, v); }},
    {"frames-dir", "folder name",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.framesDir = ParsePath(n, v); }},
    {"trace", "file name",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.tracePath = ParsePath(n, v); }},
    {"counts", "file name",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.countsPath = ParsePath(n, v); }},
    {"kernel", "kernel name", [](RenderOptions& o, std::string_view, std::string_view v) { o.kernel = ParseKernel(v); }},
};

// The rules of the whole command line: the tool's own options, each at most once, the
// settings, --help and --version.
std::vector<OptionRule> Rules(RenderOptions& options) {
  std::vector<OptionRule> rules;
  for (const OptionSpec& spec : kOptions) {
    OptionRule rule;
    rule.name = spec.name;
    rule.value = spec.value;
    rule.once = true;
    // Capturing `spec` by reference is sound because it refers to an element of kOptions, which
    // lives as long as the program, and not to a copy local to the loop. The result is the error
    // text, empty when the value was taken.
    rule.take = [&options, &spec](std::string_view value) {
      try {
        spec.apply(options, "--" + std::string(spec.name), value);
      } catch (const UsageError& error) {
        return std::string(error.what());
      }
      return std::string();
    };
    rules.push_back(std::move(rule));
  }
  AddWholeNumberRule(rules, "threads", 1, platform::kMostDrawingThreads, options.threads);
  AddSettingRules(rules, options.settings);
  AddHelpAndVersion(rules, options.help, options.version);
  return rules;
}

// Toggles after the last frame change nothing; one line says so.
std::vector<std::string> Warnings(const RenderOptions& options) {
  // The list is increasing, so everything from the first late frame on is late too, and one search
  // gives both the count and the frame to name. With --frames 120 and toggles 100,130,140 it stops
  // at 130 and counts 2.
  const auto late = std::find_if(options.toggles.begin(), options.toggles.end(),
                                 [&](std::int32_t frame) { return frame > options.frames; });
  if (late == options.toggles.end()) return {};
  const auto count = options.toggles.end() - late;
  const std::string last = " the last frame (" + std::to_string(options.frames) + ")";
  if (count == 1) return {"--toggle: frame " + std::to_string(*late) + " lies past" + last + " and changes nothing"};
  return {"--toggle: " + std::to_string(count) + " frames from " + std::to_string(*late) + " on lie past" + last +
          " and change nothing"};
}

}  // namespace

ParsedOptions ParseRenderOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  // The rules exist only for this statement, so no reference into `parsed.options` is left when
  // `parsed` is returned.
  parsed.error = ReadCommandLine(argc, argv, Rules(parsed.options));
  if (!parsed.error.empty()) return parsed;
  const RenderOptions& options = parsed.options;
  // Checked after the whole command line is read, because --size and --video may come in either
  // order. In 4:2:0 each 2 x 2 block of pixels shares one pair of chroma samples, so 801x600 is
  // refused for a video, while pictures alone may have odd sides.
  if (!options.videoPath.empty() && (options.width % 2 != 0 || options.height % 2 != 0)) {
    parsed.error = "--video: a 4:2:0 stream needs even sides, and --size " + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + " has an odd one";
    return parsed;
  }
  // Also has to wait until everything is read, since it compares the toggles with the final
  // --frames value.
  parsed.warnings = Warnings(parsed.options);
  return parsed;
}

// The limits and defaults appear here as plain text: 120 frames, 800x600, 16384 and 16 MiB do not
// follow the constants and must be edited with them. The first literal is wrapped in std::string
// so that the + signs join strings and not pointers.
std::string RenderUsage() {
  return std::string(R"(Usage: lumora-render [OPTION]...
Runs the Lumora animation without a window, frame for frame as the program would
with the same seed and the same Space presses, and writes what is asked for.

  --seed N          the millisecond clock's value at start-up, 0-4294967295
                    (default: the clock itself, so every run differs; the seed
                    taken is then printed as "lumora-render: seed N")
  --frames N        frames to run, frame 1 first (default 120)
  --toggle F[,F...] Space is noticed at the end of these frames: the comets stop
                    or go on from the next frame; increasing frame numbers
  --toggle @FILE    the same frames read from FILE (16 MiB at most), one or
                    more a line, separated by commas or spaces
  --size WxH        pictures of W x H pixels (default 800x600, 1-16384 each): the
                    scene drawn at the largest scale that fits, centred, black
                    outside it; the animation itself is the same at every size
  --png FILE        the last frame as an RGB PNG; - for stdout
  --video FILE      every frame as a YUV4MPEG2 stream, 62.5 frames/s, 4:2:0,
                    limited range (16-235), colours in the matrix players assume
                    for untagged video: BT.709 from 720 lines up, BT.601 below;
                    - for stdout
  --frames-dir DIR  every frame as DIR/frame-00001.png, DIR/frame-00002.png, ...
                    (the folder is made if it does not exist; frame-NNNNN.png
                    files an earlier run left there are removed first, and
                    nothing else)
  --trace FILE      CSV frame,walker,x,y: every trail point made, in order of
                    creation, each coordinate exact to the bit; - for stdout
  --counts FILE     CSV frame,drawn,live: points drawn in each frame and left
                    after it; - for stdout
  --kernel NAME     the rasteriser's kernel: best (default: the fastest this
                    processor runs), avx512, avx2, sse2 or scalar; all draw
                    the same pixels
)") + platform::DrawingThreadsUsage() + R"(  -h, --help        this text
  --version         the version
)" + SettingsUsage() + R"(                    (with --draw-every N, --frames-dir and --video take the
                    frames the program shows: N, 2N, ...; with --fps, the rate
                    the frames are made for: 62.5, or 62.5/N)

Options take their value as "--opt value" or "--opt=value", and may be
shortened while no other begins the same way (--fr 300); "--" ends the options.
Files are written whole or not at all; two outputs may not name the same file.
Only the frames a picture is asked of are rasterised; the drawing calls, the
points and the counts are the same either way.
Exit status: 0 done, 1 internal failure, 2 bad command line or unwritable output.

Examples:
  lumora-render --seed 1 --frames 200 --png lumora.png --trace -
  lumora-render --frames 625 --size 1920x1080 --video - | ffmpeg -i - -vf \
      setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709 \
      -c:v libx264 -pix_fmt yuv420p lumora.mp4
  (for a --size below 720 lines: colorspace=smpte170m)
)";
}
