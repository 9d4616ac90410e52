// A slow, plain double-precision rasteriser written straight from the drawing rules, used
// by tests and benchmarks to judge the CPU back-end. Not part of the program.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/backend.h"
#include "gfx/image.h"

namespace reference {

struct RgbFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // tightly packed rows, top row first
  RgbFrame(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
  std::uint8_t* At(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Pixel indices worth testing along one axis for an edge pair, clipped to [0, size).
struct Range {
  int begin, end;
};
inline Range Candidates(double a, double b, int size) {
  const double low = std::max(0.0, std::floor(std::min(a, b)) - 1), high = std::min(double(size), std::ceil(std::max(a, b)) + 1);
  if (!(low < high)) return {0, 0};
  return {static_cast<int>(low), static_cast<int>(high)};
}

// Whether pixel centre (cx, cy) is inside the quad: corners snapped to 1/256 pixel, then
// x0 <= cx < x1 and y0 < cy <= y1 (left and bottom edges in, right and top edges out).
inline double Snap(double v) { return std::nearbyint(v * 256.0) / 256.0; }
inline bool Covers(const gfx::SpriteQuad& q, double cx, double cy) {
  const double x0 = Snap(std::min(q.x0, q.x1)), x1 = Snap(std::max(q.x0, q.x1));
  const double y0 = Snap(std::min(q.y0, q.y1)), y1 = Snap(std::max(q.y0, q.y1));
  return x0 <= cx && cx < x1 && y0 < cy && cy <= y1;
}

// Texel (x, y) of the image's power-of-two texture, clamped to its edges; transparent
// black where the texture extends past the image.
inline void Texel(const gfx::Image& image, int x, int y, double out[4]) {
  const int textureWidth = gfx::TextureSide(image.width), textureHeight = gfx::TextureSide(image.height);
  x = std::clamp(x, 0, textureWidth - 1);
  y = std::clamp(y, 0, textureHeight - 1);
  for (int c = 0; c < 4; ++c) {
    out[c] = (x < image.width && y < image.height)
                 ? image.pixels[static_cast<std::size_t>(y) * image.pitch + static_cast<std::size_t>(x) * 4 + c]
                 : 0.0;
  }
}

// Bilinear (or nearest) sample at texture coordinates (u, v), 0..1 across the texture.
inline void Sample(const gfx::Image& image, double u, double v, bool bilinear, double out[4]) {
  const int textureWidth = gfx::TextureSide(image.width), textureHeight = gfx::TextureSide(image.height);
  const double s = u * textureWidth, t = v * textureHeight;
  if (!bilinear) {
    Texel(image, static_cast<int>(std::floor(s)), static_cast<int>(std::floor(t)), out);
    return;
  }
  const double x = s - 0.5, y = t - 0.5;
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = x - i, fy = y - j;
  double a[4], b[4], c[4], d[4];
  Texel(image, i, j, a);
  Texel(image, i + 1, j, b);
  Texel(image, i, j + 1, c);
  Texel(image, i + 1, j + 1, d);
  for (int k = 0; k < 4; ++k) {
    out[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
  }
}

// Adds one quad: every pixel whose centre it covers (see Covers) takes
// min(255, round(dst + colour * alpha)), colour and alpha being the tinted sample.
inline void DrawAdditive(RgbFrame& frame, const gfx::Image& image, const gfx::SpriteQuad& q) {
  const int textureWidth = gfx::TextureSide(image.width), textureHeight = gfx::TextureSide(image.height);
  const double u1 = static_cast<double>(image.width) / textureWidth, v1 = static_cast<double>(image.height) / textureHeight;
  const bool bilinear = image.bilinear;
  const double tint[3] = {double(q.red), double(q.green), double(q.blue)};
  const Range rows = Candidates(q.y0, q.y1, frame.height), columns = Candidates(q.x0, q.x1, frame.width);
  for (int y = rows.begin; y < rows.end; ++y) {
    const double cy = y + 0.5;
    for (int x = columns.begin; x < columns.end; ++x) {
      const double cx = x + 0.5;
      if (!Covers(q, cx, cy)) continue;
      double texel[4];
      Sample(image, (cx - q.x0) / (double(q.x1) - q.x0) * u1, (cy - q.y0) / (double(q.y1) - q.y0) * v1, bilinear,
             texel);
      const double alpha = texel[3] / 255.0 * q.alpha / 255.0;
      std::uint8_t* px = frame.At(x, y);
      for (int c = 0; c < 3; ++c) {
        const double value = px[c] + texel[c] * tint[c] / 255.0 * alpha;
        px[c] = static_cast<std::uint8_t>(std::min(255.0, std::floor(value + 0.5)));
      }
    }
  }
}

// Differences of a frame from the reference, over every channel of `mask`ed pixels.
struct Difference {
  int largest = 0;
  double meanAbsolute = 0.0;
  double meanSigned = 0.0;  // positive: brighter than the reference
  long samples = 0;
};

inline Difference Compare(const std::vector<std::uint8_t>& rgb, const RgbFrame& ref, const std::vector<bool>& mask) {
  Difference d;
  double sumAbs = 0.0, sum = 0.0;
  for (std::size_t p = 0; p < mask.size(); ++p) {
    if (!mask[p]) continue;
    for (int c = 0; c < 3; ++c) {
      const int delta = int(rgb[p * 3 + c]) - int(ref.rgb[p * 3 + c]);
      d.largest = std::max(d.largest, std::abs(delta));
      sumAbs += std::abs(delta);
      sum += delta;
      ++d.samples;
    }
  }
  if (d.samples > 0) {
    d.meanAbsolute = sumAbs / d.samples;
    d.meanSigned = sum / d.samples;
  }
  return d;
}

// Pixels whose centre lies inside some quad.
inline std::vector<bool> CoveredMask(int width, int height, const std::vector<gfx::SpriteQuad>& quads) {
  std::vector<bool> mask(static_cast<std::size_t>(width) * height, false);
  for (const auto& q : quads) {
    const Range rows = Candidates(q.y0, q.y1, height), columns = Candidates(q.x0, q.x1, width);
    for (int y = rows.begin; y < rows.end; ++y) {
      for (int x = columns.begin; x < columns.end; ++x) {
        if (Covers(q, x + 0.5, y + 0.5)) mask[static_cast<std::size_t>(y) * width + x] = true;
      }
    }
  }
  return mask;
}

}  // namespace reference
