// lumora-soak: runs the animation headless for many frames, with Space toggled at
// pseudo-random frames, and checks after every frame that the trail bookkeeping, the
// walkers and memory stay as they must. Exit status 0 when every check held.
//
//   lumora-soak [--frames N] [--seed S] [--degenerate-walkers N]
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "gfx/backends/null.h"
#include "gfx/graphics.h"

namespace {

constexpr int kWalkers = 6;
constexpr int kDrawsPerPoint = 51;
constexpr int kMaxDrawn = kWalkers * kDrawsPerPoint;        // 306
constexpr int kMaxLive = kWalkers * (kDrawsPerPoint - 1);   // 300
constexpr std::int64_t kMemorySlackKiB = 512;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

bool Finite(float v) { return std::isfinite(v); }

bool WalkerFinite(const TDrawer& d) {
  return Finite(d.startX) && Finite(d.startY) && Finite(d.controlX) && Finite(d.controlY) &&
         Finite(d.endX) && Finite(d.endY) && Finite(d.lastX) && Finite(d.lastY) && d.step >= 0 &&
         d.step <= 199;
}

void Complain(std::int64_t frame, const char* what) {
  std::fprintf(stderr, "lumora-soak: frame %lld: %s\n", static_cast<long long>(frame), what);
}

int Fail(std::int64_t frame, const char* what) {
  Complain(frame, what);
  return 1;
}

// Feeds a walker draws that land each new segment's end on the control point it is about
// to get, whenever that point has whole-number coordinates inside the end-point range:
// the one case where the direction at the next join is undefined. A fresh walker's first
// real segment heads along (0.8, 0.6), so with k a multiple of 5 the case comes at once.
class DegenerateSource final : public RandomSource {
 public:
  const TDrawer* walker = nullptr;
  std::mt19937 mix{7};
  std::int64_t forced = 0;

  std::int32_t Range(std::int32_t low, std::int32_t high) override {
    if (phase_ == 0) PlanSegment();
    const int which = phase_;
    phase_ = (phase_ + 1) % 3;
    if (which == 2) return k_;
    if (planned_) return which == 0 ? endX_ : endY_;
    return low + static_cast<std::int32_t>(mix() % static_cast<std::uint32_t>(high - low + 1));
  }

 private:
  // Works out, as the walker will, where the control point of the segment being begun
  // lands for a k that is a multiple of 5.
  void PlanSegment() {
    k_ = 200 + 5 * static_cast<std::int32_t>(mix() % 27);  // 200-330: keeps (400,300)+k(0.8,0.6) in range
    const float dx = walker->controlX - walker->startX;
    const float dy = walker->controlY - walker->startY;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    planned_ = false;
    if (!(len > 0.0f)) return;
    const float k = static_cast<float>(k_);
    const float cx = walker->startX - k * (dx / len);
    const float cy = walker->startY - k * (dy / len);
    if (cx != std::floor(cx) || cy != std::floor(cy)) return;
    if (cx < 100.0f || cx > 700.0f || cy < 100.0f || cy > 500.0f) return;
    endX_ = static_cast<std::int32_t>(cx);
    endY_ = static_cast<std::int32_t>(cy);
    planned_ = true;
    ++forced;
  }

  int phase_ = 0;  // 0: endX, 1: endY, 2: k
  bool planned_ = false;
  std::int32_t endX_ = 0, endY_ = 0, k_ = 200;
};

// Many fresh walkers, each driven into the undefined direction and on for a while after.
int RunDegenerateWalks(std::int64_t walkers) {
  constexpr int kUpdatesPerWalker = 120;
  DegenerateSource source;
  for (std::int64_t w = 0; w < walkers; ++w) {
    TDrawer walker(source);
    source.walker = &walker;
    for (int i = 0; i < kUpdatesPerWalker; ++i) {
      const std::size_t before = points.size();
      walker.Update();
      if (points.size() != before + 1) return Fail(w, "degenerate walk: Update did not drop one point");
      if (!WalkerFinite(walker) || !Finite(points.back()->x) || !Finite(points.back()->y))
        return Fail(w, "degenerate walk: a coordinate is not finite");
    }
    points.clear();
  }
  std::printf("degenerate walks: %lld walkers, %lld segments ended on their own control point\n",
              static_cast<long long>(walkers), static_cast<long long>(source.forced));
  return source.forced >= walkers ? 0 : Fail(walkers, "degenerate walk: the case did not come each time");
}

struct Options {
  std::int64_t frames = 1000000;
  std::uint32_t seed = 12345;
  std::int64_t degenerateWalkers = 2000;
};

constexpr const char* kUsage = "usage: lumora-soak [--frames N] [--seed S] [--degenerate-walkers N]";

// The whole of `text` as a number in [low, high]; a sign, spaces, junk or a value out of
// range give nothing.
std::optional<std::int64_t> ParseWhole(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

// The options, or nothing after one line on stderr saying what is wrong.
std::optional<Options> ParseOptions(int argc, char** argv) {
  struct Field {
    const char* name;
    std::int64_t low, high;
    void (*set)(Options&, std::int64_t);
  };
  const Field fields[] = {
      {"--frames", 0, std::numeric_limits<std::int64_t>::max(),
       [](Options& o, std::int64_t v) { o.frames = v; }},
      {"--seed", 0, std::numeric_limits<std::uint32_t>::max(),
       [](Options& o, std::int64_t v) { o.seed = static_cast<std::uint32_t>(v); }},
      {"--degenerate-walkers", 0, std::numeric_limits<std::int64_t>::max(),
       [](Options& o, std::int64_t v) { o.degenerateWalkers = v; }},
  };
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const auto field = std::find_if(std::begin(fields), std::end(fields),
                                    [&](const Field& f) { return std::strcmp(argv[i], f.name) == 0; });
    if (field == std::end(fields) || i + 1 >= argc) {
      std::fprintf(stderr, "%s\n", kUsage);
      return std::nullopt;
    }
    const auto value = ParseWhole(argv[i + 1], field->low, field->high);
    if (!value) {
      std::fprintf(stderr, "lumora-soak: %s wants a whole number from %lld to %lld, not '%s'\n", field->name,
                   static_cast<long long>(field->low), static_cast<long long>(field->high), argv[i + 1]);
      return std::nullopt;
    }
    field->set(options, *value);
  }
  return options;
}

// The counts the trail rule gives: every point is drawn 51 times, in the frame that made
// it and the 50 after, and kept until its last draw.
class TrailRule {
 public:
  void Made(std::int64_t frame, int created) { createdIn_[Slot(frame)] = created; }
  int Drawn() const {
    int drawn = 0;
    for (int n : createdIn_) drawn += n;
    return drawn;
  }
  // The points made 50 frames ago had their last draw in this frame.
  int Live(std::int64_t frame) const { return Drawn() - createdIn_[Slot(frame + 1)]; }

 private:
  static std::size_t Slot(std::int64_t frame) { return static_cast<std::size_t>(frame % kDrawsPerPoint); }
  std::array<int, kDrawsPerPoint> createdIn_{};  // points made in each of the last 51 frames
};

// What is wrong with frame `frame`'s counts and points, or nullptr.
const char* FrameFault(std::int64_t frame, const FrameCounts& c, const Animation& animation, const TrailRule& rule) {
  if (c.created != (animation.moving ? kWalkers : 0)) return "wrong number of new points";
  if (c.drawn > kMaxDrawn || c.live > kMaxLive) return "too many points";
  if (c.drawn != rule.Drawn() || c.live != rule.Live(frame)) return "counts break the 51-draw rule";
  if (static_cast<int>(points.size()) != c.live) return "list size differs from the count";
  for (const auto& d : animation.drawers)
    if (!WalkerFinite(*d)) return "a walker coordinate is not finite";
  for (int i = 0; i < c.created; ++i) {
    const auto& p = *std::prev(points.end(), c.created - i);
    if (!Finite(p->x) || !Finite(p->y)) return "a trail point is not finite";
  }
  return nullptr;
}

struct SoakResult {
  bool ok = true;
  std::int64_t pauses = 0;
  std::int64_t emptied = 0;  // paused frames with an empty list
  long residentAfterWarmUp = -1;
};

// Resident memory is first read after this many frames (the list and the allocator have
// settled by then); a run too short to have one is not checked for growth.
std::int64_t WarmUpFrames(std::int64_t frames) { return std::min<std::int64_t>(frames / 10, 10000); }

SoakResult RunFrames(Animation& animation, std::int64_t frames, std::uint32_t seed) {
  std::mt19937 spaceBar(seed);
  TrailRule rule;
  SoakResult result;
  const std::int64_t warmUp = WarmUpFrames(frames);
  for (std::int64_t f = 1; f <= frames; ++f) {
    const FrameCounts c = RunFrameBody(animation);
    rule.Made(f, c.created);
    if (const char* fault = FrameFault(f, c, animation, rule)) {
      Complain(f, fault);
      result.ok = false;
      return result;
    }
    if (c.live == 0 && !animation.moving) ++result.emptied;

    // Space: about one toggle in 150 frames, so pauses both shorter and longer than a trail.
    if (spaceBar() % 150 == 0) {
      animation.moving = !animation.moving;
      if (!animation.moving) ++result.pauses;
    }
    if (f == warmUp) result.residentAfterWarmUp = ResidentKiB();
  }
  return result;
}

// Whether resident memory stayed put from the end of the warm-up to the end; says so when
// it could not be measured (a run without warm-up, or no /proc).
bool MemoryHeld(std::int64_t frames, long before, long after) {
  if (WarmUpFrames(frames) == 0) {
    std::printf("memory check: not made, %lld frames leave no warm-up (it needs at least 10)\n",
                static_cast<long long>(frames));
    return true;
  }
  if (before < 0 || after < 0) {
    std::printf("memory check: not made, resident memory cannot be read from /proc/self/status\n");
    return true;
  }
  std::printf("memory check: resident %ld KiB after warm-up, %ld KiB at the end\n", before, after);
  if (after - before > kMemorySlackKiB) {
    Complain(frames, "resident memory grew");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return 2;

  gfx::NullBackend backend;
  gfx::SetRenderBackend(&backend);
  Animation animation;
  StartAnimation(animation, options->seed);
  if (int rc = RunDegenerateWalks(options->degenerateWalkers)) return rc;

  const SoakResult result = RunFrames(animation, options->frames, options->seed);
  if (!result.ok) return 1;
  const long residentAtEnd = ResidentKiB();
  std::printf("soak: %lld frames, %lld pauses, %lld paused frames with an empty list, %llu sprites drawn\n",
              static_cast<long long>(options->frames), static_cast<long long>(result.pauses),
              static_cast<long long>(result.emptied), static_cast<unsigned long long>(backend.sprites));
  points.clear();
  return MemoryHeld(options->frames, result.residentAfterWarmUp, residentAtEnd) ? 0 : 1;
}
