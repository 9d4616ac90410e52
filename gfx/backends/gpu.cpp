// The GPU back-end: SDL's accelerated 2D renderer draws each sprite as a textured
// rectangle with float corners through SDL_RenderGeometry; consecutive sprites of one
// texture and blend go to SDL as one call.
// Supports: additive blending (SDL_BLENDMODE_ADD: source x source alpha added, saturating)
// and solid drawing (SDL_BLENDMODE_NONE), tint and alpha byte in the vertex colour,
// bilinear or nearest sampling clamped to the edge (SDL's GL renderers use
// GL_CLAMP_TO_EDGE), clears, read-back of the hidden buffer before presenting, no vsync,
// textures made again after SDL reports a lost device.
// Threads: everything here runs on the loop thread, the one that made the renderer. The
// back-end watches no SDL events (a watch would run on whichever thread pushes one);
// the loop's event source hands it a lost device instead.
// Does not support: mip levels, colour-key masks (the sprites carry their own alpha),
// render targets, rotation.
#include "gfx/backends/gpu.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "gfx/backends/gl_names.h"
#include "gfx/backends/gpu_internal.h"

namespace gfx {
namespace {

constexpr int kVerticesPerSprite = 4;
constexpr int kIndicesPerSprite = 6;

// GL_RENDERER of the GL context current on this thread; empty when there is none.
std::string CurrentGlRendererName() {
  if (SDL_GL_GetCurrentContext() == nullptr) return {};
  using GetStringFn = const GLubyte*(APIENTRY*)(GLenum);
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return {};
  const GLubyte* name = getString(GL_RENDERER);
  return name != nullptr ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

// The index of SDL's render driver called `driver`; nothing when there is none.
std::optional<int> RenderDriverIndex(const std::string& driver) {
  const int count = SDL_GetNumRenderDrivers();
  for (int i = 0; i < count; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && driver == info.name) return i;
  }
  return std::nullopt;
}

class GpuBackend final : public RenderBackend {
 public:
  GpuBackend(SDL_Renderer* renderer, std::string rendererName, bool hardware)
      : renderer_(renderer), rendererName_(std::move(rendererName)), hardware_(hardware) {}

  ~GpuBackend() override {
    for (SDL_Texture* texture : textures_) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer_);
  }

  GpuBackend(const GpuBackend&) = delete;
  GpuBackend& operator=(const GpuBackend&) = delete;

  const char* Name() const override { return "gpu"; }
  std::uint32_t ContextGeneration() const override { return generation_; }

  bool MakeTexture(Image& image) override;
  void SetViewport(const PixelViewport& viewport) override;
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override;
  void FinishFrame() override;
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override;

  const std::string& RendererName() const { return rendererName_; }
  bool IsHardware() const { return hardware_; }
  std::uint64_t GeometryCalls() const { return geometryCalls_; }
  // SDL's renderer has lost its device and every texture with it.
  void DeviceReset() { generation_ = NewContextGeneration(); }

 private:
  void Flush();
  void ReleaseStaleTextures();
  bool OwnsTexture(const SDL_Texture* texture) const;

  SDL_Renderer* renderer_;
  std::string rendererName_;
  bool hardware_;
  std::uint32_t generation_ = NewContextGeneration();

  // Textures made by this back-end, with the generation each was made for.
  std::vector<SDL_Texture*> textures_;
  std::vector<std::uint32_t> textureGenerations_;

  // The sprites waiting to go to SDL in one geometry call.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTexture_ = nullptr;
  BlendMode batchBlend_ = BlendMode::Solid;
  std::uint64_t geometryCalls_ = 0;
};

bool GpuBackend::MakeTexture(Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) return false;
  ReleaseStaleTextures();
  image.textureWidth = TextureSide(image.width);
  image.textureHeight = TextureSide(image.height);
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           image.textureWidth, image.textureHeight);
  if (texture == nullptr) return false;
  const bool exact = image.textureWidth == image.width && image.textureHeight == image.height;
  const int uploaded = exact ? SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.pitch)
                             : SDL_UpdateTexture(texture, nullptr, TexturePixels(image).data(),
                                                 image.textureWidth * 4);
  // The scale-quality hint counts only when a texture is created, so say it outright.
  const SDL_ScaleMode scale = image.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
  if (uploaded != 0 || SDL_SetTextureScaleMode(texture, scale) != 0) {
    SDL_DestroyTexture(texture);
    return false;
  }
  textures_.push_back(texture);
  textureGenerations_.push_back(ContextGeneration());
  image.texture = texture;
  image.textureGeneration = ContextGeneration();
  return true;
}

// After a lost device the old textures are useless; free them (outside any batch).
void GpuBackend::ReleaseStaleTextures() {
  const std::uint32_t current = ContextGeneration();
  if (std::all_of(textureGenerations_.begin(), textureGenerations_.end(),
                  [current](std::uint32_t g) { return g == current; }))
    return;
  Flush();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < textures_.size(); ++i) {
    if (textureGenerations_[i] != current) {
      SDL_DestroyTexture(textures_[i]);
      continue;
    }
    textures_[kept] = textures_[i];
    textureGenerations_[kept] = textureGenerations_[i];
    ++kept;
  }
  textures_.resize(kept);
  textureGenerations_.resize(kept);
}

bool GpuBackend::OwnsTexture(const SDL_Texture* texture) const {
  return std::find(textures_.rbegin(), textures_.rend(), texture) != textures_.rend();
}

void GpuBackend::SetViewport(const PixelViewport& viewport) {
  Flush();  // the sprites waiting belong to the old viewport
  const SDL_Rect rect{viewport.left, viewport.top, viewport.width, viewport.height};
  SDL_RenderSetViewport(renderer_, &rect);  // offsets and clips; SDL_RenderClear ignores it
}

void GpuBackend::Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Flush();
  SDL_SetRenderDrawColor(renderer_, red, green, blue, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
}

void GpuBackend::DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) {
  auto* texture = static_cast<SDL_Texture*>(image.texture);
  if (texture == nullptr || image.textureGeneration != ContextGeneration()) return;
  if (texture != batchTexture_ || blend != batchBlend_) {
    Flush();
    if (!OwnsTexture(texture)) return;  // made by another back-end
    batchTexture_ = texture;
    batchBlend_ = blend;
  }
  const SDL_Color tint{quad.red, quad.green, quad.blue, quad.alpha};
  const int first = static_cast<int>(vertices_.size());
  vertices_.push_back({{quad.x0, quad.y0}, tint, {0.0f, 0.0f}});
  vertices_.push_back({{quad.x1, quad.y0}, tint, {quad.u1, 0.0f}});
  vertices_.push_back({{quad.x1, quad.y1}, tint, {quad.u1, quad.v1}});
  vertices_.push_back({{quad.x0, quad.y1}, tint, {0.0f, quad.v1}});
  for (int corner : {0, 1, 2, 0, 2, 3}) indices_.push_back(first + corner);
}

void GpuBackend::Flush() {
  if (indices_.empty() || batchTexture_ == nullptr) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  SDL_SetTextureBlendMode(batchTexture_, batchBlend_ == BlendMode::Additive ? SDL_BLENDMODE_ADD
                                                                            : SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
  ++geometryCalls_;
  vertices_.clear();
  indices_.clear();
}

void GpuBackend::FinishFrame() {
  Flush();
  SDL_RenderPresent(renderer_);
}

bool GpuBackend::ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) {
  Flush();
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  constexpr int kBytesPerPixel = 3;
  rgb.resize(static_cast<std::size_t>(width) * height * kBytesPerPixel);
  // SDL reads within the viewport: the whole target needs the whole viewport for a moment.
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderSetViewport(renderer_, nullptr);
  const bool read =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * kBytesPerPixel) == 0;
  SDL_RenderSetViewport(renderer_, &viewport);
  return read;
}

const GpuBackend* AsGpu(const RenderBackend& backend) { return dynamic_cast<const GpuBackend*>(&backend); }

}  // namespace

std::string RendererRefusal(const SDL_RendererInfo* info, const char* sdlError) {
  if (info == nullptr) return std::string("SDL cannot describe the renderer: ") + sdlError;
  if ((info->flags & SDL_RENDERER_ACCELERATED) == 0)
    return std::string("render driver '") + info->name + "' is not accelerated";
  return {};
}

std::unique_ptr<RenderBackend> CreateGpuBackend(SDL_Window* window, const std::string& driver,
                                                std::string& why) {
  if (window == nullptr) {
    why = "no window to draw in";
    return nullptr;
  }
  constexpr int kSdlsChoice = -1;  // SDL's index for "the first driver that works"
  int index = kSdlsChoice;
  if (!driver.empty()) {
    const std::optional<int> named = RenderDriverIndex(driver);
    if (!named) {
      why = "SDL has no render driver named '" + driver + "'";
      return nullptr;
    }
    index = *named;
  }
  // Batching lets SDL merge consecutive geometry calls; presenting must never wait.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, index, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    why = std::string("cannot create an accelerated renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info;
  const bool described = SDL_GetRendererInfo(renderer, &info) == 0;
  why = RendererRefusal(described ? &info : nullptr, SDL_GetError());
  if (!why.empty()) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  // The renderer's GL context is current right after its creation.
  std::string name = IsOpenGlDriver(info.name) ? CurrentGlRendererName() : std::string(info.name);
  const bool hardware = !name.empty() && !IsSoftwareGlRenderer(name);
  if (name.empty()) name = info.name;
  return std::make_unique<GpuBackend>(renderer, std::move(name), hardware);
}

std::string GpuRendererName(const RenderBackend& backend) {
  const GpuBackend* gpu = AsGpu(backend);
  return gpu != nullptr ? gpu->RendererName() : std::string();
}

bool GpuBackendIsHardware(const RenderBackend& backend) {
  const GpuBackend* gpu = AsGpu(backend);
  return gpu != nullptr && gpu->IsHardware();
}

void GpuDeviceReset(RenderBackend& backend) {
  if (auto* gpu = dynamic_cast<GpuBackend*>(&backend)) gpu->DeviceReset();
}

std::uint64_t GpuGeometryCallCount(const RenderBackend& backend) {
  const GpuBackend* gpu = AsGpu(backend);
  return gpu != nullptr ? gpu->GeometryCalls() : 0;
}

}  // namespace gfx
