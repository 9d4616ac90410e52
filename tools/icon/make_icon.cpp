// lumora-make-icon: draws Lumora's application icon, one glowing comet on a dark rounded
// tile, with the program's own glow sprite and CPU back-end, and writes it as a PNG, or
// at the usual Windows sizes as one .ico file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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
// The sizes of a Windows icon file, pixels: the small ones as 32-bit bitmaps, which every
// Windows reads, the largest as PNG, as Windows expects at 256.
constexpr int kIcoSizes[] = {16, 24, 32, 48, 64, 256};
constexpr int kIcoPngFrom = 256;

using Bytes = std::vector<std::uint8_t>;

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

// The RGBA picture as PNG bytes, through the one PNG writer and a temporary file; false
// when either fails.
bool EncodePng(const Bytes& rgba, int size, Bytes& out) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return false;
  std::string error;
  bool encoded = WritePngRgba(file, rgba, size, size, error) && std::fflush(file) == 0;
  const long length = encoded ? std::ftell(file) : -1;
  if (length < 0) encoded = false;
  if (encoded) {
    std::rewind(file);
    out.resize(static_cast<std::size_t>(length));
    encoded = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  return encoded;
}

void PutLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One icon image as Windows stores it uncompressed: a bitmap header with twice the height
// (picture and mask), the BGRA rows bottom up, then the 1-bit mask, set where the picture
// is wholly transparent, rows padded to 32 bits.
Bytes IconBitmap(const Bytes& rgba, int size) {
  constexpr std::uint32_t kHeaderBytes = 40;
  const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32) * 4;
  Bytes out;
  PutLittleEndian(out, kHeaderBytes, 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(size), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(2 * size), 4);
  PutLittleEndian(out, 1, 2);   // planes
  PutLittleEndian(out, 32, 2);  // bits a pixel
  PutLittleEndian(out, 0, 4);   // uncompressed
  PutLittleEndian(out, static_cast<std::uint32_t>(size * (size * 4 + maskRow)), 4);
  for (int i = 0; i < 4; ++i) PutLittleEndian(out, 0, 4);  // resolution, palette
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < size; ++x) {
      if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The .ico file: a directory of (size, bits, length, offset) entries, then the images.
Bytes IconFile(const std::vector<std::pair<int, Bytes>>& images) {
  constexpr std::uint32_t kDirectoryBytes = 6, kEntryBytes = 16;
  Bytes out;
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = kDirectoryBytes + kEntryBytes * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, image] : images) {
    const auto side = static_cast<std::uint8_t>(size >= 256 ? 0 : size);  // 0 stands for 256
    out.insert(out.end(), {side, side, 0, 0});  // no palette
    PutLittleEndian(out, 1, 2);                // planes
    PutLittleEndian(out, 32, 2);               // bits a pixel
    PutLittleEndian(out, static_cast<std::uint32_t>(image.size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const auto& entry : images) out.insert(out.end(), entry.second.begin(), entry.second.end());
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The icon at `size` pixels, RGBA rows from the top, drawn with the CPU back-end.
bool DrawIcon(int size, Bytes& rgba) {
  const gfx::ImageRef sprite = EnsureGlowImage();
  auto backend = gfx::CreateCpuBackend(size, size);
  if (sprite == nullptr || backend == nullptr) return false;
  gfx::SetRenderBackend(backend.get());
  DrawComet(*sprite, size);
  Bytes rgb;
  int width = 0, height = 0;
  backend->ReadPixels(rgb, width, height);
  gfx::SetRenderBackend(nullptr);
  rgba = OnTile(rgb, size);
  return true;
}

// The file's bytes: the PNG at `size`, or with size 0 the .ico at every icon size.
bool MakeFile(int size, Bytes& out) {
  Bytes rgba;
  if (size != 0) return DrawIcon(size, rgba) && EncodePng(rgba, size, out);
  std::vector<std::pair<int, Bytes>> images;
  for (const int side : kIcoSizes) {
    Bytes image;
    if (!DrawIcon(side, rgba)) return false;
    if (side >= kIcoPngFrom) {
      if (!EncodePng(rgba, side, image)) return false;
    } else {
      image = IconBitmap(rgba, side);
    }
    images.emplace_back(side, std::move(image));
  }
  out = IconFile(images);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: lumora-make-icon SIZE OUTPUT.png   (SIZE %d to %d pixels)\n"
               "       lumora-make-icon --ico OUTPUT.ico  (16 to 256 pixels, for Windows)\n",
               kMinSize, kMaxSize);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  int size = 0;  // 0: the .ico
  if (std::string(argv[1]) != "--ico") {
    char* end = nullptr;
    const long asked = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || asked < kMinSize || asked > kMaxSize) return Usage();
    size = static_cast<int>(asked);
  }

  RegisterGlowSprite();
  Bytes file;
  if (!MakeFile(size, file)) {
    std::fprintf(stderr, "lumora-make-icon: cannot draw the icon\n");
    return 1;
  }
  if (!WriteFile(argv[2], file)) {
    std::fprintf(stderr, "lumora-make-icon: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
