// The CPU back-end: an XRGB8888 frame in memory drawn by the rasteriser, with the
// changed area tracked in tiles so that clearing and presenting touch only what was drawn.
#include "gfx/backends/cpu.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "gfx/raster/raster.h"

namespace gfx {
namespace {

constexpr int kTileSize = 32;  // pixels; granularity of clearing and of dirty rectangles

std::uint32_t PackXrgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// One row of XRGB8888 pixels as red, green, blue (and opaque alpha) bytes from `out` on;
// returns where the row's bytes end. Through plain pointers: the compiler then keeps them
// in registers and need not reload a vector's data on every byte (lumora-render reads
// back every video frame).
template <int kChannels>
std::uint8_t* XrgbRowToBytes(const std::uint32_t* row, int width, std::uint8_t* out) {
  constexpr std::uint8_t kOpaque = 255;
  for (int x = 0; x < width; ++x, out += kChannels) {
    const std::uint32_t pixel = row[x];
    out[0] = static_cast<std::uint8_t>(pixel >> 16);
    out[1] = static_cast<std::uint8_t>(pixel >> 8);
    out[2] = static_cast<std::uint8_t>(pixel);
    if constexpr (kChannels == 4) out[3] = kOpaque;
  }
  return out;
}

// Which tiles hold drawn pixels, and which changed since the last present.
class TileMap {
 public:
  TileMap(int width, int height)
      : width_(width), height_(height), columns_((width + kTileSize - 1) / kTileSize),
        rows_((height + kTileSize - 1) / kTileSize), marks_(static_cast<std::size_t>(columns_) * rows_, 0) {}

  void Mark(const raster::PixelRect& rect) {
    for (int ty = rect.top / kTileSize; ty <= (rect.bottom - 1) / kTileSize; ++ty) {
      for (int tx = rect.left / kTileSize; tx <= (rect.right - 1) / kTileSize; ++tx) marks_[Index(tx, ty)] = 1;
    }
    empty_ = false;
  }
  void MarkAll() {
    std::fill(marks_.begin(), marks_.end(), 1);
    empty_ = false;
  }
  // An empty map stays untouched: a paused, faded frame costs no pass over the tiles.
  void Reset() {
    if (empty_) return;
    std::fill(marks_.begin(), marks_.end(), 0);
    empty_ = true;
  }
  void MarkUnion(const TileMap& other) {
    if (other.empty_) return;
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i] |= other.marks_[i];
    empty_ = false;
  }

  // Calls fn(rect) for pixel rectangles covering every marked tile: runs along each
  // tile row, merged downwards while the run below spans the same columns.
  template <typename Fn>
  void ForEachRect(Fn fn) const {
    if (empty_) return;
    runs_.clear();  // in tiles
    for (int ty = 0; ty < rows_; ++ty) {
      for (int tx = 0; tx < columns_;) {
        if (!marks_[Index(tx, ty)]) {
          ++tx;
          continue;
        }
        const int start = tx;
        while (tx < columns_ && marks_[Index(tx, ty)]) ++tx;
        AddRun(Rect{start, ty, tx - start, 1});
      }
    }
    for (const Rect& run : runs_) {
      const int x = run.x * kTileSize, y = run.y * kTileSize;
      fn(Rect{x, y, std::min(run.width * kTileSize, width_ - x), std::min(run.height * kTileSize, height_ - y)});
    }
  }

 private:
  std::size_t Index(int tx, int ty) const { return static_cast<std::size_t>(ty) * columns_ + tx; }

  // A one-tile-high run joins the rectangle that ends just above it with the same columns.
  void AddRun(const Rect& run) const {
    for (Rect& rect : runs_) {
      if (rect.x == run.x && rect.width == run.width && rect.y + rect.height == run.y) {
        ++rect.height;
        return;
      }
    }
    runs_.push_back(run);
  }

  int width_, height_, columns_, rows_;
  std::vector<std::uint8_t> marks_;  // 1 where marked; bytes, not bits: marking is per sprite
  bool empty_ = true;  // no tile marked
  mutable std::vector<Rect> runs_;  // ForEachRect's working list, kept to spare allocations
};

class RasterBackend final : public CpuBackend {
 public:
  RasterBackend(int width, int height, raster::Kernel kernel, std::uint32_t* memory = nullptr)
      : width_(width), height_(height), kernel_(kernel), generation_(NewContextGeneration()),
        ownPixels_(memory != nullptr ? 0 : CpuFrameMemoryPixels(width, height), 0),
        pixels_(memory != nullptr ? memory : ownPixels_.data()), viewport_{0, 0, width, height},
        drawn_(width, height), changed_(width, height) {
    changed_.MarkAll();  // the first frame finished is the whole (black) frame
  }

  const char* Name() const override { return "cpu"; }
  std::uint32_t ContextGeneration() const override { return generation_; }

  bool MakeTexture(Image& image) override {
    auto texture = std::make_unique<raster::Texture>();
    try {
      if (!raster::BuildTexture(image, *texture)) return false;
    } catch (const std::bad_alloc&) {
      return false;  // too large for memory now: this draw is skipped, the next one tries again
    }
    texture->generation = generation_;
    image.texture = texture.get();
    image.textureGeneration = generation_;
    image.textureWidth = texture->width;
    image.textureHeight = texture->height;
    textures_.push_back(std::move(texture));
    return true;
  }

  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override {
    const std::uint32_t colour = PackXrgb(red, green, blue);
    if (colour != clearColour_) {
      std::fill(pixels_, pixels_ + static_cast<std::ptrdiff_t>(width_) * height_, colour);
      clearColour_ = colour;
      changed_.MarkAll();
    } else {
      // Only drawn tiles can differ from the clear colour.
      drawn_.ForEachRect([&](const Rect& rect) { FillRect(rect, colour); });
      changed_.MarkUnion(drawn_);
    }
    drawn_.Reset();
  }

  void SetViewport(const PixelViewport& viewport) override {
    // Kept inside the frame; an empty one draws nothing.
    const int left = std::clamp(viewport.left, 0, width_), top = std::clamp(viewport.top, 0, height_);
    viewport_ = PixelViewport{left, top, std::clamp(viewport.width, 0, width_ - left),
                              std::clamp(viewport.height, 0, height_ - top)};
  }

  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override {
    const raster::Texture* texture = OwnTexture(image);
    if (texture == nullptr || viewport_.width == 0 || viewport_.height == 0) return;
    // The viewport as a frame of its own: the rasteriser clips to it, and the quad keeps
    // its coordinates (a whole-pixel offset moves the pixels, not the numbers).
    const raster::Frame frame{pixels_ + static_cast<std::ptrdiff_t>(viewport_.top) * width_ + viewport_.left,
                              viewport_.width, viewport_.height, width_};
    raster::PixelRect rect = raster::DrawSprite(frame, *texture, quad, blend, image.bilinear, kernel_, scratch_);
    if (rect.Empty()) return;
    rect = raster::PixelRect{rect.left + viewport_.left, rect.top + viewport_.top, rect.right + viewport_.left,
                             rect.bottom + viewport_.top};
    drawn_.Mark(rect);
    changed_.Mark(rect);
  }

  // Finishes the frame: the changed tiles become its rectangles.
  void FinishFrame() override {
    rects_.clear();
    changed_.ForEachRect([&](const Rect& rect) { rects_.push_back(rect); });
    changed_.Reset();
  }

  CpuFrame FinishedFrame() const override { return CpuFrame{pixels_, width_, height_, width_, rects_}; }

  // The tiles drawn and changed still describe the new memory: it holds the same frame.
  void DrawInto(std::uint32_t* memory) override {
    if (memory == nullptr || memory == pixels_) return;
    pixels_ = memory;
    std::vector<std::uint32_t>().swap(ownPixels_);  // its own frame, if it had one, is done with
  }

  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    width = width_;
    height = height_;
    XrgbToBytes(pixels_, width_, height_, width_, ByteLayout::Rgb, rgb);
    return true;
  }

 private:
  // The image's texture if this back-end made it for its context; never dereferences a
  // pointer another back-end left in the image.
  const raster::Texture* OwnTexture(const Image& image) const {
    if (image.texture == nullptr || image.textureGeneration != generation_) return nullptr;
    for (const auto& texture : textures_) {
      if (texture.get() == image.texture) return texture.get();
    }
    return nullptr;
  }

  // Black, the usual clear, goes through memset: the C library's widest stores.
  void FillRect(const Rect& rect, std::uint32_t colour) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      std::uint32_t* start = pixels_ + static_cast<std::ptrdiff_t>(row) * width_ + rect.x;
      if (colour == 0) {
        std::memset(start, 0, static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
      } else {
        std::fill(start, start + rect.width, colour);
      }
    }
  }

  int width_, height_;
  raster::Kernel kernel_;
  std::uint32_t generation_;
  std::vector<std::uint32_t> ownPixels_;  // the frame, unless drawn into the caller's memory
  std::uint32_t* pixels_;                 // width x height, pitch = width, then kRowSlack spare pixels
  std::uint32_t clearColour_ = 0;      // the colour of every pixel outside drawn_
  PixelViewport viewport_;             // where sprites go; inside the frame
  TileMap drawn_;                      // tiles drawn since the last clear
  TileMap changed_;                    // tiles changed since the last present
  std::vector<Rect> rects_;            // the finished frame's changed rectangles
  std::vector<std::unique_ptr<raster::Texture>> textures_;
  raster::Scratch scratch_;
};

}  // namespace

void XrgbToBytes(const std::uint32_t* pixels, int width, int height, int pitch, ByteLayout layout,
                 std::vector<std::uint8_t>& bytes) {
  const std::size_t channels = layout == ByteLayout::Rgba ? 4 : 3;
  bytes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
  std::uint8_t* out = bytes.data();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    out = layout == ByteLayout::Rgba ? XrgbRowToBytes<4>(row, width, out) : XrgbRowToBytes<3>(row, width, out);
  }
}

std::unique_ptr<CpuBackend> CreateCpuBackend(int width, int height) {
  return CreateCpuBackendWithKernel(width, height, raster::BestKernel());
}

std::unique_ptr<CpuBackend> CreateCpuBackendInMemory(std::uint32_t* memory, int width, int height) {
  if (memory == nullptr || width <= 0 || height <= 0) return nullptr;
  return std::make_unique<RasterBackend>(width, height, raster::BestKernel(), memory);
}

std::unique_ptr<CpuBackend> CreateCpuBackendWithKernel(int width, int height, raster::Kernel kernel) {
  if (width <= 0 || height <= 0 || !raster::KernelAvailable(kernel)) return nullptr;
  return std::make_unique<RasterBackend>(width, height, kernel);
}

}  // namespace gfx
