// The naive peer: Lumora's six comets written the way one first writes them with SDL.
// SDL's default renderer, one SDL_RenderCopyExF per trail point with the glow texture
// tinted by colour and alpha modulation and added to the picture, an SDL_AddTimer tick
// every 16 ms posted into the event queue, and SDL_RenderPresent every frame. Space stops
// and restarts the comets, Escape or the close box ends it. Its cost is the yardstick
// of the whole-program measurements, so it stays the plain version on purpose.
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <list>
#include <vector>

extern const std::uint8_t peer_sprite_png[];
extern const std::int32_t peer_sprite_png_size;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr Uint32 kTickMs = 16;
constexpr int kSamplesPerSegment = 200;
constexpr float kMinGapSquared = 49.0f;  // pixels squared: a new dot lies more than 7 px on
constexpr float kFadePerDraw = 0.02f;
constexpr float kShrinkPerDraw = 0.01f;
constexpr float kSpriteHalf = 8.0f;  // pixels: half the 16 x 16 sprite, its centre handle

// The minimal-standard generator (multiplier 48271) and its range draw.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed % 2147483647u ? seed % 2147483647u : 1u) {}
  int Between(int low, int high) {
    const std::uint64_t a = (Next() >> 2) & ((1u << 27) - 1);
    const std::uint64_t b = (Next() >> 3) & ((1u << 26) - 1);
    const double u = static_cast<double>((a << 26) + b) / 9007199254740992.0;
    return low + static_cast<int>(std::floor(u * (high - low + 1)));
  }

 private:
  std::uint32_t Next() { return state_ = static_cast<std::uint32_t>(std::uint64_t{state_} * 48271u % 2147483647u); }
  std::uint32_t state_;
};

struct Dot {
  float x, y;
  float alpha = 1.0f;
  float size = 4.0f;
  Uint8 r, g, b;
};

struct Walker {
  Uint8 r, g, b;
  float startX = 0, startY = 240, controlX = 0, controlY = 0, endX = 400, endY = 300;
  int step = 1000;
  float lastX = 0, lastY = 0;

  void Update(std::list<Dot>& dots, Random& random) {
    float x = 0, y = 0;
    float d2 = 0;
    do {
      ++step;
      const float t = static_cast<float>(step) / kSamplesPerSegment;
      x = (1 - t) * (1 - t) * startX + 2 * t * (1 - t) * controlX + t * t * endX;
      y = (1 - t) * (1 - t) * startY + 2 * t * (1 - t) * controlY + t * t * endY;
      d2 = (lastX - x) * (lastX - x) + (lastY - y) * (lastY - y);
    } while (!(d2 > kMinGapSquared || step >= kSamplesPerSegment));
    dots.push_back(Dot{x, y, 1.0f, 4.0f, r, g, b});
    lastX = x;
    lastY = y;
    if (step >= kSamplesPerSegment) NextSegment(random);
  }

  void NextSegment(Random& random) {
    startX = endX;
    startY = endY;
    endX = static_cast<float>(random.Between(100, 700));
    endY = static_cast<float>(random.Between(100, 500));
    float dx = controlX - startX, dy = controlY - startY;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (len > 0) {
      dx /= len;
      dy /= len;
    }
    const float k = static_cast<float>(random.Between(200, 350));
    controlX = startX - k * dx;
    controlY = startY - k * dy;
    step = 0;
  }
};

SDL_Texture* LoadGlowTexture(SDL_Renderer* renderer) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, peer_sprite_png, static_cast<size_t>(peer_sprite_png_size))) return nullptr;
  image.format = PNG_FORMAT_RGBA;
  std::vector<Uint8> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return nullptr;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           static_cast<int>(image.width), static_cast<int>(image.height));
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)));
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
  return texture;
}

Uint32 PostTick(Uint32 interval, void*) {
  SDL_Event tick{};
  tick.type = SDL_USEREVENT;
  SDL_PushEvent(&tick);
  return interval;
}

void DrawDots(SDL_Renderer* renderer, SDL_Texture* glow, std::list<Dot>& dots) {
  for (auto it = dots.begin(); it != dots.end();) {
    Dot& dot = *it;
    const float half = kSpriteHalf * dot.size;
    const SDL_FRect where{dot.x - half, dot.y - half, 2 * half, 2 * half};
    SDL_SetTextureColorMod(glow, dot.r, dot.g, dot.b);
    SDL_SetTextureAlphaMod(glow, static_cast<Uint8>(255.0 * std::clamp(dot.alpha, 0.0f, 1.0f)));
    SDL_RenderCopyExF(renderer, glow, nullptr, &where, 0.0, nullptr, SDL_FLIP_NONE);
    dot.size -= kShrinkPerDraw;
    dot.alpha -= kFadePerDraw;
    it = dot.alpha >= 0 ? std::next(it) : dots.erase(it);
  }
}

// Waits for the next tick; false once the program should end.
bool WaitForTick(bool& moving) {
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    switch (event.type) {
      case SDL_USEREVENT:
        return true;
      case SDL_QUIT:
        return false;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) return false;
        if (event.key.keysym.sym == SDLK_SPACE && !event.key.repeat) moving = !moving;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "lumora_naive_peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Lumora naive peer", 32, 32, kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* glow = renderer ? LoadGlowTexture(renderer) : nullptr;
  if (!glow) {
    std::fprintf(stderr, "lumora_naive_peer: %s\n", SDL_GetError());
    return 1;
  }
  Random random(SDL_GetTicks());
  const Uint8 colours[6][3] = {{32, 128, 32}, {32, 32, 128}, {128, 32, 32}, {128, 128, 32}, {32, 128, 128}, {128, 32, 128}};
  std::vector<Walker> walkers;
  for (const auto& c : colours) walkers.push_back(Walker{c[0], c[1], c[2]});
  std::list<Dot> dots;
  bool moving = true;
  SDL_AddTimer(kTickMs, PostTick, nullptr);
  do {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (moving) {
      for (Walker& walker : walkers) walker.Update(dots, random);
    }
    DrawDots(renderer, glow, dots);
    SDL_RenderPresent(renderer);
  } while (WaitForTick(moving));
  SDL_Quit();
  return 0;
}
