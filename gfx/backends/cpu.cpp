// The CPU back-end. On one thread, as long as frames are small, it draws each sprite
// whole into the frame as it comes, after the clear, touching only the tiles that were
// drawn. Once a frame is large enough to share, with more threads to share it, the next
// frames' sprites are kept as they come and drawn when the frame is finished or read:
// binned into bands, each band drawn by one of the drawing threads in a buffer of its own
// that starts as the clear colour and goes out once. The changed area is tracked in
// 32-pixel marks, so that clearing and presenting touch only what was drawn.
#include "gfx/backends/cpu.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "gfx/backends/drawing_threads.h"
#include "gfx/raster/raster.h"

namespace gfx {
namespace {

constexpr int kTileSize = 32;  // pixels; granularity of clearing and of dirty rectangles

// A drawing tile: a band of whole marks as wide as the frame, up to kMostTileMarksAcross,
// so that few sprites are cut at its sides (each piece of a sprite sets up its own taps
// and h-table rows, some 50 ns), and kDrawTileMarksDown high: taller bands cut fewer
// sprites but give a frame fewer tiles to share out; 128 rows of a 1920-pixel frame
// (1 MB) still stay in a processor's own cache.
constexpr int kMostTileMarksAcross = 64;
constexpr int kDrawTileMarksDown = 4;
constexpr int kDrawTileHeight = kDrawTileMarksDown * kTileSize;  // pixels
constexpr std::size_t kCacheLine = 64;  // bytes; a tile buffer starts on one

// Sprites kept for drawing at once: a caller drawing many more without finishing a
// frame has the earlier ones drawn, so memory stays bounded.
constexpr std::size_t kMaxPendingSprites = 1 << 16;

std::atomic<int> drawingThreads{1};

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
  bool Empty() const { return empty_; }
  // Whether mark (tx, ty) is set; false past the map's edges.
  bool Marked(int tx, int ty) const { return tx < columns_ && ty < rows_ && marks_[Index(tx, ty)] != 0; }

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

// A sprite waiting to be drawn: its quad and texture, the pixels it covers in its
// viewport's coordinates, and where that viewport's top-left pixel lies in the frame. One
// cache line: the drawing threads read what the caller's thread wrote. Its multipliers
// are worked out again on a drawing thread, from the quad.
struct PendingSprite {
  SpriteQuad quad;
  const raster::Texture* texture = nullptr;
  raster::PixelRect rect;
  int left = 0, top = 0;

  raster::PixelRect InFrame() const {
    return {rect.left + left, rect.top + top, rect.right + left, rect.bottom + top};
  }
  raster::SpritePlan Plan() const { return raster::PlanSprite(*texture, quad, raster::CoverAgain(*texture, quad, rect)); }
};

// Sprites planned at once by one drawing thread before a frame's tiles are drawn.
constexpr int kPlanBatch = 256;

raster::PixelRect Intersection(const raster::PixelRect& a, const raster::PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// What one drawing thread draws a tile with: a buffer of kDrawTileHeight rows `pitch`
// pixels apart, and the rasteriser's scratch. On cache lines of its own: its scratch's
// sizes change with every piece of a sprite, and another thread's beside it would pay.
class alignas(kCacheLine) TileWorkspace {
 public:
  explicit TileWorkspace(int pitch) : bytes_(static_cast<std::size_t>(pitch) * kDrawTileHeight * sizeof(std::uint32_t)) {}
  // Made when first drawn in: a back-end drawing on one thread never needs it.
  std::uint32_t* Buffer() {
    if (memory_.empty()) memory_.resize(bytes_ / sizeof(std::uint32_t) + kCacheLine / sizeof(std::uint32_t));
    void* start = memory_.data();
    std::size_t space = memory_.size() * sizeof(std::uint32_t);
    return static_cast<std::uint32_t*>(std::align(kCacheLine, bytes_, start, space));
  }
  raster::Scratch scratch;

 private:
  std::size_t bytes_;
  std::vector<std::uint32_t> memory_;
};

class RasterBackend final : public CpuBackend {
 public:
  RasterBackend(int width, int height, raster::Kernel kernel, const CpuDrawing& drawing,
                std::uint32_t* memory = nullptr)
      : width_(width), height_(height), kernel_(kernel), drawing_(drawing), generation_(NewContextGeneration()),
        ownPixels_(memory != nullptr ? 0 : CpuFrameMemoryPixels(width, height), 0),
        pixels_(memory != nullptr ? memory : ownPixels_.data()), viewport_{0, 0, width, height},
        drawn_(width, height), changed_(width, height), toClear_(width, height),
        tileMarksAcross_(std::min((width + kTileSize - 1) / kTileSize, kMostTileMarksAcross)),
        tileWidth_(tileMarksAcross_ * kTileSize), bufferPitch_(tileWidth_ + raster::kRowSlack),
        tileColumns_((width + tileWidth_ - 1) / tileWidth_), tileRows_((height + kDrawTileHeight - 1) / kDrawTileHeight),
        bins_(static_cast<std::size_t>(tileColumns_) * tileRows_), tileCost_(bins_.size(), 0) {
    workspaces_.emplace_back(bufferPitch_);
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

  // The tiles drawn since the last clear are marked to be cleared, and the sprites drawn
  // since then are covered by it. A frame is kept for tiles when the threads would draw
  // it, as the last one was large enough for them; otherwise the clear goes into the
  // frame at once and so do the sprites, one by one, as they come.
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override {
    DropPending();
    const std::uint32_t colour = PackXrgb(red, green, blue);
    if (colour != clearColour_) {
      clearColour_ = colour;
      toClear_.MarkAll();
      changed_.MarkAll();
    } else {
      // Only drawn tiles can differ from the clear colour.
      toClear_.MarkUnion(drawn_);
      changed_.MarkUnion(drawn_);
    }
    drawn_.Reset();
    clearPending_ = true;
    keeping_ = drawing_.threads > 1 && lastFramePixels_ >= drawing_.parallelPixels;
    framePixels_ = 0;
    if (!keeping_) DrawPending();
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
    // The viewport as a frame of its own: the sprite is clipped to it, and the quad keeps
    // its coordinates (a whole-pixel offset moves the pixels, not the numbers).
    const raster::SpriteCover cover =
        raster::CoverSprite(viewport_.width, viewport_.height, *texture, quad, blend, image.bilinear);
    if (cover.rect.Empty()) return;
    const PendingSprite sprite{quad, texture, cover.rect, viewport_.left, viewport_.top};
    const raster::PixelRect rect = sprite.InFrame();
    drawn_.Mark(rect);
    changed_.Mark(rect);
    const long long pixels = static_cast<long long>(rect.right - rect.left) * (rect.bottom - rect.top);
    framePixels_ += pixels;
    if (!keeping_) {
      raster::DrawSpritePiece(raster::PlanSprite(*texture, quad, cover), cover.rect, FramePixel(rect.left, rect.top),
                              width_, kernel_, workspaces_.front().scratch);
      return;
    }
    if (sprites_.size() == kMaxPendingSprites) DrawPending();
    pendingPixels_ += pixels;
    sprites_.push_back(sprite);
  }

  // Finishes the frame: what was kept of it drawn, the changed marks become its rectangles.
  void FinishFrame() override {
    DrawPending();
    lastFramePixels_ = framePixels_;
    rects_.clear();
    changed_.ForEachRect([&](const Rect& rect) { rects_.push_back(rect); });
    changed_.Reset();
  }

  CpuFrame FinishedFrame() const override { return CpuFrame{pixels_, width_, height_, width_, rects_}; }

  // What was drawn so far goes into the memory it was drawn for; after that, the marks
  // still describe the new memory: it holds the same frame.
  void DrawInto(std::uint32_t* memory) override {
    if (memory == nullptr || memory == pixels_) return;
    DrawPending();
    pixels_ = memory;
    std::vector<std::uint32_t>().swap(ownPixels_);  // its own frame, if it had one, is done with
  }

  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    DrawPending();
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

  // Sprite `index` into the bin of every tile its pixels touch, in drawing order, with
  // the pixels it covers there.
  void Bin(std::uint32_t index, const raster::PixelRect& rect) {
    for (int ty = rect.top / kDrawTileHeight; ty <= (rect.bottom - 1) / kDrawTileHeight; ++ty) {
      const int rows = std::min(rect.bottom, (ty + 1) * kDrawTileHeight) - std::max(rect.top, ty * kDrawTileHeight);
      for (int tx = rect.left / tileWidth_; tx <= (rect.right - 1) / tileWidth_; ++tx) {
        const std::size_t tile = static_cast<std::size_t>(ty) * tileColumns_ + tx;
        if (bins_[tile].empty()) binned_.push_back(static_cast<int>(tile));
        bins_[tile].push_back(index);
        const int columns = std::min(rect.right, (tx + 1) * tileWidth_) - std::max(rect.left, tx * tileWidth_);
        tileCost_[tile] += static_cast<long long>(rows) * columns;
      }
    }
  }

  void DropPending() {
    sprites_.swap(spareSprites_);
    sprites_.clear();
    pendingPixels_ = 0;
  }

  // Whether any mark of tile `tile` is set in `map`.
  bool AnyMarked(const TileMap& map, int tile) const {
    if (map.Empty()) return false;
    const int tx = tile % tileColumns_ * tileMarksAcross_, ty = tile / tileColumns_ * kDrawTileMarksDown;
    for (int y = ty; y < ty + kDrawTileMarksDown; ++y) {
      for (int x = tx; x < tx + tileMarksAcross_; ++x) {
        if (map.Marked(x, y)) return true;
      }
    }
    return false;
  }

  // Draws what the clear and the sprites kept since the last drawing left to draw, then
  // forgets them: on one thread, each sprite whole into the frame, as they came; on
  // several, tile by tile.
  void DrawPending() {
    if (sprites_.empty() && toClear_.Empty()) {
      clearPending_ = false;
      return;
    }
    const int threads = pendingPixels_ >= drawing_.parallelPixels ? drawing_.threads : 1;
    try {
      if (threads > 1) {
        DrawTiles(threads);
      } else {
        DrawInPlace();
      }
    } catch (...) {
      drawn_.MarkUnion(toClear_);  // marks perhaps not cleared: the next clear sees to them
      ForgetPending();
      throw;
    }
    ForgetPending();
  }

  void DrawInPlace() {
    toClear_.ForEachRect([&](const Rect& rect) { FillRect(rect, clearColour_); });
    raster::Scratch& scratch = workspaces_.front().scratch;
    for (const PendingSprite& sprite : sprites_) {
      const raster::PixelRect rect = sprite.InFrame();
      raster::DrawSpritePiece(sprite.Plan(), sprite.rect, FramePixel(rect.left, rect.top), width_, kernel_, scratch);
    }
  }

  // Each tile is drawn from its own sprites alone, into its own pixels, so the frame is
  // the same whichever thread draws which tile, and in whatever order.
  void DrawTiles(int threads) {
    if (pool_ == nullptr) pool_ = std::make_unique<DrawingThreads>(drawing_.threads);
    while (workspaces_.size() < static_cast<std::size_t>(pool_->Count())) workspaces_.emplace_back(bufferPitch_);
    const int count = static_cast<int>(sprites_.size());
    plans_.resize(sprites_.size());
    pool_->Run((count + kPlanBatch - 1) / kPlanBatch, threads, [&](int, int batch) {
      for (int index = batch * kPlanBatch; index < std::min(count, (batch + 1) * kPlanBatch); ++index) {
        plans_[index] = sprites_[index].Plan();
      }
    });
    for (int index = 0; index < count; ++index) Bin(static_cast<std::uint32_t>(index), sprites_[index].InFrame());
    tiles_.clear();
    for (int tile = 0; tile < tileColumns_ * tileRows_; ++tile) {
      if (!bins_[tile].empty() || AnyMarked(toClear_, tile)) tiles_.push_back(tile);
    }
    if (drawing_.shuffleSeed != 0) {
      std::shuffle(tiles_.begin(), tiles_.end(), std::mt19937(drawing_.shuffleSeed));
    } else {
      // The costliest first: the cheap ones left fill in the threads' ends evenly.
      std::stable_sort(tiles_.begin(), tiles_.end(), [&](int a, int b) { return tileCost_[a] > tileCost_[b]; });
    }
    pool_->Run(static_cast<int>(tiles_.size()), threads,
               [&](int thread, int item) { DrawTile(tiles_[item], workspaces_[thread]); });
  }

  void ForgetPending() {
    DropPending();
    for (int tile : binned_) {
      bins_[tile].clear();
      tileCost_[tile] = 0;
    }
    binned_.clear();
    toClear_.Reset();
    clearPending_ = false;
  }

  // The frame's part of tile `tile`.
  Rect TileBox(int tile) const {
    const int x = tile % tileColumns_ * tileWidth_, y = tile / tileColumns_ * kDrawTileHeight;
    return Rect{x, y, std::min(tileWidth_, width_ - x), std::min(kDrawTileHeight, height_ - y)};
  }

  // Calls fn(rect) for each run of marks across tile `tile` that `wanted(mark x, mark y)`
  // picks, in pixels clipped to the frame.
  template <typename Wanted, typename Fn>
  void ForEachMarkRun(int tile, Wanted wanted, Fn fn) const {
    const Rect box = TileBox(tile);
    const int firstX = box.x / kTileSize, firstY = box.y / kTileSize;
    for (int my = firstY; my < firstY + kDrawTileMarksDown && my * kTileSize < height_; ++my) {
      for (int mx = firstX; mx < firstX + tileMarksAcross_;) {
        if (!wanted(mx, my)) {
          ++mx;
          continue;
        }
        const int start = mx;
        while (mx < firstX + tileMarksAcross_ && wanted(mx, my)) ++mx;
        const int x = start * kTileSize, y = my * kTileSize;
        const int right = std::min(mx * kTileSize, width_), bottom = std::min(y + kTileSize, height_);
        if (x < right) fn(Rect{x, y, right - x, bottom - y});
      }
    }
  }

  // Only the marks drawn since the last clear can hold this drawing's sprites: they go
  // through the buffer; the other marks the clear still has to fill are filled in place.
  void DrawTile(int tile, TileWorkspace& workspace) {
    const auto drawn = [&](int x, int y) { return drawn_.Marked(x, y); };
    const auto clearedOnly = [&](int x, int y) { return toClear_.Marked(x, y) && !drawn_.Marked(x, y); };
    ForEachMarkRun(tile, clearedOnly, [&](const Rect& rect) { FillRect(rect, clearColour_); });
    const std::vector<std::uint32_t>& bin = bins_[tile];
    if (bin.empty()) {
      ForEachMarkRun(tile, drawn, [&](const Rect& rect) {
        if (toClear_.Marked(rect.x / kTileSize, rect.y / kTileSize)) FillRect(rect, clearColour_);
      });
      return;
    }
    const Rect box = TileBox(tile);
    std::uint32_t* buffer = workspace.Buffer();
    const auto inBuffer = [&](int x, int y) { return buffer + static_cast<std::ptrdiff_t>(y - box.y) * bufferPitch_ + (x - box.x); };
    ForEachMarkRun(tile, drawn, [&](const Rect& rect) { StartBuffer(rect, inBuffer(rect.x, rect.y)); });
    const raster::PixelRect tileRect{box.x, box.y, box.x + box.width, box.y + box.height};
    for (std::uint32_t index : bin) {
      const PendingSprite& sprite = sprites_[index];
      const raster::PixelRect piece = Intersection(sprite.InFrame(), tileRect);
      const raster::PixelRect inViewport{piece.left - sprite.left, piece.top - sprite.top, piece.right - sprite.left,
                                         piece.bottom - sprite.top};
      raster::DrawSpritePiece(plans_[index], inViewport, inBuffer(piece.left, piece.top), bufferPitch_, kernel_,
                              workspace.scratch);
    }
    ForEachMarkRun(tile, drawn, [&](const Rect& rect) {
      const std::uint32_t* from = inBuffer(rect.x, rect.y);
      for (int row = 0; row < rect.height; ++row, from += bufferPitch_) {
        std::memcpy(FramePixel(rect.x, rect.y + row), from, rect.width * sizeof(std::uint32_t));
      }
    });
  }

  // Where sprites will be added in the buffer, `to` on for `rect`: the clear colour after
  // a clear, else the frame's pixels.
  void StartBuffer(const Rect& rect, std::uint32_t* to) const {
    for (int row = 0; row < rect.height; ++row, to += bufferPitch_) {
      if (!clearPending_) {
        std::memcpy(to, FramePixel(rect.x, rect.y + row), rect.width * sizeof(std::uint32_t));
      } else if (clearColour_ == 0) {
        std::memset(to, 0, rect.width * sizeof(std::uint32_t));
      } else {
        std::fill(to, to + rect.width, clearColour_);
      }
    }
  }

  std::uint32_t* FramePixel(int x, int y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * width_ + x; }

  // Black, the usual clear, goes through memset: the C library's widest stores.
  void FillRect(const Rect& rect, std::uint32_t colour) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      std::uint32_t* start = FramePixel(rect.x, row);
      if (colour == 0) {
        std::memset(start, 0, static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
      } else {
        std::fill(start, start + rect.width, colour);
      }
    }
  }

  int width_, height_;
  raster::Kernel kernel_;
  CpuDrawing drawing_;
  std::uint32_t generation_;
  std::vector<std::uint32_t> ownPixels_;  // the frame, unless drawn into the caller's memory
  std::uint32_t* pixels_;                 // width x height, pitch = width, then kRowSlack spare pixels
  std::uint32_t clearColour_ = 0;      // the colour of every pixel outside drawn_, once drawn
  PixelViewport viewport_;             // where sprites go; inside the frame
  TileMap drawn_;                      // marks drawn since the last clear
  TileMap changed_;                    // marks changed since the last finished frame
  TileMap toClear_;                    // marks a clear since the last drawing has yet to fill
  bool clearPending_ = false;          // a clear since the last drawing: tiles start as its colour
  bool keeping_ = false;               // this frame's sprites kept for the drawing threads, not drawn at once
  long long framePixels_ = 0;          // pixels this frame's sprites cover, so far
  long long lastFramePixels_ = 0;      // those of the frame finished last
  std::vector<Rect> rects_;            // the finished frame's changed rectangles
  std::vector<std::unique_ptr<raster::Texture>> textures_;
  // The drawing tiles: their size (a buffer row has slack after it), their number.
  int tileMarksAcross_, tileWidth_, bufferPitch_;
  int tileColumns_, tileRows_;
  // Sprites since the last drawing, the tiles' bins of their indices, the tiles with any.
  std::vector<PendingSprite> sprites_;
  std::vector<PendingSprite> spareSprites_;
  std::vector<raster::SpritePlan> plans_;  // theirs, made by the drawing threads
  std::vector<std::vector<std::uint32_t>> bins_;
  std::vector<long long> tileCost_;    // per tile, the pixels its sprites cover there
  std::vector<int> binned_;
  long long pendingPixels_ = 0;        // their covered pixels
  std::vector<int> tiles_;             // the tiles the drawing hands out
  std::unique_ptr<DrawingThreads> pool_;  // made for the first frame large enough
  std::vector<TileWorkspace> workspaces_;  // one a drawing thread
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

void SetCpuDrawingThreads(int threads) { drawingThreads.store(std::max(threads, 1)); }

int CpuDrawingThreads() { return drawingThreads.load(); }

std::unique_ptr<CpuBackend> CreateCpuBackend(int width, int height) {
  return CreateCpuBackendWithKernel(width, height, raster::BestKernel());
}

std::unique_ptr<CpuBackend> CreateCpuBackendInMemory(std::uint32_t* memory, int width, int height) {
  if (memory == nullptr || width <= 0 || height <= 0) return nullptr;
  return std::make_unique<RasterBackend>(width, height, raster::BestKernel(), CpuDrawing{CpuDrawingThreads()}, memory);
}

std::unique_ptr<CpuBackend> CreateCpuBackendWithKernel(int width, int height, raster::Kernel kernel) {
  return CreateCpuBackendWithDrawing(width, height, kernel, CpuDrawing{CpuDrawingThreads()});
}

std::unique_ptr<CpuBackend> CreateCpuBackendWithDrawing(int width, int height, raster::Kernel kernel,
                                                        const CpuDrawing& drawing) {
  if (width <= 0 || height <= 0 || !raster::KernelAvailable(kernel)) return nullptr;
  CpuDrawing chosen = drawing;
  chosen.threads = ThreadsThisBuildRuns(drawing.threads);
  return std::make_unique<RasterBackend>(width, height, kernel, chosen);
}

}  // namespace gfx
