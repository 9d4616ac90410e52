// lumora-soak: runs the animation headless for many frames, with Space toggled at
// pseudo-random frames, and checks after every frame that the trail bookkeeping, the
// walkers and memory stay as they must. Exit status 0 when every check held.
//
//   lumora-soak [--frames N] [--seed S] [--degenerate-walkers N]
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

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

int Fail(std::int64_t frame, const char* what) {
  std::fprintf(stderr, "lumora-soak: frame %lld: %s\n", static_cast<long long>(frame), what);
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

}  // namespace

int main(int argc, char** argv) {
  std::int64_t frames = 1000000;
  std::uint32_t seed = 12345;
  std::int64_t degenerateWalkers = 2000;
  for (int i = 1; i < argc; i += 2) {
    const bool hasValue = i + 1 < argc;
    if (hasValue && !std::strcmp(argv[i], "--frames")) frames = std::atoll(argv[i + 1]);
    else if (hasValue && !std::strcmp(argv[i], "--seed")) seed = static_cast<std::uint32_t>(std::atoll(argv[i + 1]));
    else if (hasValue && !std::strcmp(argv[i], "--degenerate-walkers")) degenerateWalkers = std::atoll(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: lumora-soak [--frames N] [--seed S] [--degenerate-walkers N]\n");
      return 2;
    }
  }

  gfx::NullBackend backend;
  gfx::SetRenderBackend(&backend);
  Animation animation;
  StartAnimation(animation, seed);

  if (int rc = RunDegenerateWalks(degenerateWalkers)) return rc;
  std::mt19937 spaceBar(seed);
  std::array<int, kDrawsPerPoint> createdRing{};  // points made in each of the last 51 frames
  std::int64_t pauses = 0, emptied = 0;
  long rssStart = -1;
  const std::int64_t warmup = std::min<std::int64_t>(frames / 10, 10000);

  for (std::int64_t f = 1; f <= frames; ++f) {
    const FrameCounts c = RunFrameBody(animation);
    createdRing[static_cast<std::size_t>(f % kDrawsPerPoint)] = c.created;
    int drawnRule = 0;
    for (int n : createdRing) drawnRule += n;
    const int liveRule = drawnRule - createdRing[static_cast<std::size_t>((f + 1) % kDrawsPerPoint)];

    if (c.created != (animation.moving ? kWalkers : 0)) return Fail(f, "wrong number of new points");
    if (c.drawn > kMaxDrawn || c.live > kMaxLive) return Fail(f, "too many points");
    if (c.drawn != drawnRule || c.live != liveRule) return Fail(f, "counts break the 51-draw rule");
    if (static_cast<int>(points.size()) != c.live) return Fail(f, "list size differs from the count");
    for (const auto& d : animation.drawers)
      if (!WalkerFinite(*d)) return Fail(f, "a walker coordinate is not finite");
    for (int i = 0; i < c.created; ++i) {
      const auto& p = *std::prev(points.end(), c.created - i);
      if (!Finite(p->x) || !Finite(p->y)) return Fail(f, "a trail point is not finite");
    }
    if (c.live == 0 && !animation.moving) ++emptied;

    // Space: about one toggle in 150 frames, so pauses both shorter and longer than a trail.
    if (spaceBar() % 150 == 0) {
      animation.moving = !animation.moving;
      if (!animation.moving) ++pauses;
    }
    if (f == warmup) rssStart = ResidentKiB();
  }

  const long rssEnd = ResidentKiB();
  std::printf("soak: %lld frames, %lld pauses, %lld paused frames with an empty list, "
              "%llu sprites drawn, resident %ld KiB after warm-up, %ld KiB at the end\n",
              static_cast<long long>(frames), static_cast<long long>(pauses),
              static_cast<long long>(emptied), static_cast<unsigned long long>(backend.sprites),
              rssStart, rssEnd);
  if (rssStart > 0 && rssEnd - rssStart > kMemorySlackKiB) return Fail(frames, "resident memory grew");
  points.clear();
  return 0;
}
