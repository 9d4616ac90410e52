// The CPU back-end's frames on SDL's renderer: one streaming texture of the frame's size,
// updated where the frame changed and copied onto the whole drawable, which is the
// frame's size but for the one frame after the window's scale changed. For window systems
// that take no pixels from memory (Wayland), as SDL's own accelerated window surface
// does, but at the drawable's size instead of the window's.
#include <SDL.h>

#include <cstring>

#include "platform/display/presenters.h"

namespace platform {
namespace {

// The CPU back-end's pixel layout, 0x00RRGGBB: uploaded as it is, without conversion.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_RGB888;
constexpr int kBytesPerPixel = 4;

class TexturePresenter final : public Presenter {
 public:
  explicit TexturePresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TexturePresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  void Present(const gfx::CpuFrame& frame) override {
    const bool whole = texture_ == nullptr || frame.width != width_ || frame.height != height_;
    if (whole && !MakeTexture(frame.width, frame.height)) return;
    if (whole) {
      Upload(frame, gfx::Rect{0, 0, frame.width, frame.height});
    } else {
      for (const gfx::Rect& rect : frame.dirty) Upload(frame, rect);
    }
    ShowAgain();
  }

  void ShowAgain() override {
    if (texture_ == nullptr) return;
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  bool MakeTexture(int width, int height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, kFrameFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    width_ = width;
    height_ = height;
    return texture_ != nullptr;
  }

  void Upload(const gfx::CpuFrame& frame, const gfx::Rect& rect) {
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    const std::uint32_t* source = frame.pixels + static_cast<std::ptrdiff_t>(rect.y) * frame.pitch + rect.x;
    SDL_UpdateTexture(texture_, &target, source, frame.pitch * kBytesPerPixel);
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
};

// The first accelerated renderer SDL can make for the window, as SDL chooses one for its
// own accelerated window surface; SDL's software renderer would draw into that surface.
SDL_Renderer* AcceleratedRenderer(SDL_Window* window) {
  // Presenting must never wait for the display.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) != 0 || std::strcmp(info.name, "software") == 0) continue;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, i, 0);
    if (renderer == nullptr) continue;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0) return renderer;
    SDL_DestroyRenderer(renderer);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Presenter> CreateSdlTexturePresenter(SDL_Window* window, std::string& why) {
  SDL_ClearError();
  SDL_Renderer* renderer = AcceleratedRenderer(window);
  if (renderer == nullptr) {
    const std::string error = SDL_GetError();
    why = std::string("no surface to draw in: SDL's ") + SDL_GetCurrentVideoDriver() +
          " video could make no renderer for the window" + (error.empty() ? std::string() : ": " + error);
    return nullptr;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
  return std::make_unique<TexturePresenter>(renderer);
}

}  // namespace platform
