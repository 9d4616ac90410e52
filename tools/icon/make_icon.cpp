// lumora-make-icon: draws Lumora's application icon, one glowing comet on a dark rounded
// tile, with the program's own glow sprite and CPU back-end, and writes it as a PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "tools/png_writer.h"

namespace {

// The comet: a trail of dots that fade and shrink towards the tail, as the program's
// trails do, but sparser so that the fading shows at icon size; a white core on the head.
constexpr int kTrailDots = 26;
constexpr float kAlphaStep = 1.0f / kTrailDots;  // opacity lost per dot towards the tail
constexpr float kSizeStep = 0.02f;               // share of the head's width lost per dot
constexpr double kDotSpacingShare = 0.2;         // dot spacing, in head widths
constexpr double kHeadDotShare = 0.36;           // the head dot's width, in icon widths
constexpr float kCoreScale = 0.55f;              // the white core's width, in head widths
constexpr int kCoreDots = 3;
constexpr float kCoreAlpha = 0.6f;
// The program's cyan walker.
constexpr int kCometRed = 32, kCometGreen = 128, kCometBlue = 128;
constexpr int kSpriteSide = 16;  // blend.png's width, pixels
// The tile: corner radius as a share of the icon's width, and its colour (the program's black).
constexpr double kCornerShare = 0.18;
constexpr int kTileSamples = 4;  // per axis, for anti-aliased corners
constexpr int kMinSize = 16, kMaxSize = 1024;

struct Point {
  double x, y;
};

// The comet's path in icon units (0..1, y down): from the tail at the lower left to the
// head at the upper right, bowed towards the upper left.
Point PathAt(double t) {
  const Point from{0.10, 0.86}, control{0.18, 0.22}, to{0.70, 0.32};
  const double u = 1.0 - t;
  return {u * u * from.x + 2 * u * t * control.x + t * t * to.x,
          u * u * from.y + 2 * u * t * control.y + t * t * to.y};
}

// Dot centres from the head backwards along the path, `spacing` apart (icon units).
std::vector<Point> DotCentres(double spacing) {
  constexpr int kSamples = 4096;
  std::vector<Point> centres{PathAt(1.0)};
  Point last = centres.back();
  for (int i = kSamples - 1; i >= 0 && static_cast<int>(centres.size()) < kTrailDots; --i) {
    const Point p = PathAt(static_cast<double>(i) / kSamples);
    if (std::hypot(p.x - last.x, p.y - last.y) >= spacing) {
      centres.push_back(p);
      last = p;
    }
  }
  return centres;
}

// Draws the comet, oldest dot first as the program does, into the active back-end.
void DrawComet(gfx::Image& sprite, int size) {
  const double headWidth = kHeadDotShare * size;
  const float headScale = static_cast<float>(headWidth / kSpriteSide);
  const std::vector<Point> centres = DotCentres(kDotSpacingShare * kHeadDotShare);
  gfx::ClearScreen();
  gfx::SetBlend(gfx::BlendMode::Additive);
  gfx::SetColor(kCometRed, kCometGreen, kCometBlue);
  for (int age = static_cast<int>(centres.size()) - 1; age >= 0; --age) {
    const float scale = headScale * (1.0f - kSizeStep * age);
    gfx::SetAlpha(1.0f - kAlphaStep * age);
    gfx::SetScale(scale, scale);
    gfx::DrawImage(sprite, static_cast<float>(centres[age].x * size), static_cast<float>(centres[age].y * size));
  }
  gfx::SetColor(255, 255, 255);
  gfx::SetAlpha(kCoreAlpha);
  gfx::SetScale(headScale * kCoreScale, headScale * kCoreScale);
  const Point head = centres.front();
  for (int i = 0; i < kCoreDots; ++i) {
    gfx::DrawImage(sprite, static_cast<float>(head.x * size), static_cast<float>(head.y * size));
  }
}

// Share of pixel (x, y) inside the rounded tile, 0..1.
double TileCoverage(int x, int y, int size) {
  const double radius = kCornerShare * size;
  int inside = 0;
  for (int sy = 0; sy < kTileSamples; ++sy) {
    for (int sx = 0; sx < kTileSamples; ++sx) {
      const double px = x + (sx + 0.5) / kTileSamples, py = y + (sy + 0.5) / kTileSamples;
      const double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
      if (std::hypot(px - cx, py - cy) <= radius) ++inside;
    }
  }
  return static_cast<double>(inside) / (kTileSamples * kTileSamples);
}

// The frame's RGB pixels on the tile: RGBA, transparent outside the rounded corners.
std::vector<std::uint8_t> OnTile(const std::vector<std::uint8_t>& rgb, int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      std::copy_n(&rgb[3 * i], 3, &rgba[4 * i]);
      rgba[4 * i + 3] = static_cast<std::uint8_t>(std::lround(255.0 * TileCoverage(x, y, size)));
    }
  }
  return rgba;
}

bool WriteIcon(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string error;
  const bool written = WritePngRgba(file, rgba, size, size, error);
  return std::fclose(file) == 0 && written;
}

int Usage() {
  std::fprintf(stderr, "usage: lumora-make-icon SIZE OUTPUT.png   (SIZE %d to %d pixels)\n", kMinSize, kMaxSize);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || size < kMinSize || size > kMaxSize) return Usage();
  const int side = static_cast<int>(size);

  RegisterGlowSprite();
  const gfx::ImageRef sprite = EnsureGlowImage();
  auto backend = gfx::CreateCpuBackend(side, side);
  if (sprite == nullptr || backend == nullptr) {
    std::fprintf(stderr, "lumora-make-icon: cannot load the glow sprite or start the CPU back-end\n");
    return 1;
  }
  gfx::SetRenderBackend(backend.get());
  DrawComet(*sprite, side);
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  backend->ReadPixels(rgb, width, height);
  gfx::SetRenderBackend(nullptr);
  if (!WriteIcon(argv[2], OnTile(rgb, side), side)) {
    std::fprintf(stderr, "lumora-make-icon: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
