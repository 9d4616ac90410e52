// The CPU back-end's frames on a Wayland window of SDL's: the back-end draws straight
// into one of two to four wl_shm buffers of ours (more only while the compositor holds
// the others), which is then attached to the window's surface with the changed rectangles as
// its damage and committed, without waiting for the compositor's frame callback or a
// release; a frame that finds every buffer held is not drawn. Supports XRGB8888 buffers,
// at the window's pixel size with the buffer scale that makes them fill it; not other
// formats, nor a compositor without wl_shm, where the other presenters serve. The window
// itself (title, decorations, keys, close) stays SDL's.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/display/buffer_ring.h"
#include "platform/display/presenters.h"

namespace platform {
namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kFirstBuffers = 2;  // one shown, one drawn into
// When the compositor still holds the others. Sway holds a new window's first two
// buffers for a while: with three, its second frame found none free and was skipped,
// and a program then held on it (by the tests' probe) showed an older frame for good.
constexpr int kMostBuffers = 4;
constexpr std::uint32_t kShmVersion = 1;

class WaylandPresenter;
struct Slot;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
void OnFormat(void* data, wl_shm* shm, std::uint32_t format);
void OnRelease(void* data, wl_buffer* buffer);
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};
constexpr wl_shm_listener kShmListener{OnFormat};
constexpr wl_buffer_listener kBufferListener{OnRelease};

// One wl_shm buffer and the memory it shares with the compositor.
struct Slot {
  WaylandPresenter* owner = nullptr;
  wl_buffer* buffer = nullptr;
  void* memory = MAP_FAILED;
  std::size_t mapped = 0;
  bool retired = false;  // of a size no longer drawn: goes once released

  ~Slot() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (memory != MAP_FAILED) munmap(memory, mapped);
  }
  std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(memory); }
};

// Frame buffers in this machine's byte order are XRGB8888 only on a little-endian machine:
// wl_shm's formats are little-endian.
constexpr bool kFrameIsXrgb8888 = std::endian::native == std::endian::little;

class WaylandPresenter final : public Presenter {
 public:
  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface)
      : window_(window), display_(display), surface_(surface) {}

  ~WaylandPresenter() override {
    slots_.clear();
    retired_.clear();
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    // The destroyed buffers and objects go out with SDL's next flush.
  }

  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  // wl_shm on a queue of our own, so that its events and the buffers' releases are ours to
  // handle whenever SDL has read them; false, with the reason, when XRGB8888 is not offered.
  bool Bind(std::string& why) {
    queue_ = wl_display_create_queue(display_);
    wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (queue_ == nullptr || wrapper_ == nullptr) {
      why = "cannot make an event queue for the window's buffers";
      return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0 || shm_ == nullptr) {
      why = "the compositor offers no wl_shm";
      return false;
    }
    wl_shm_add_listener(shm_, &kShmListener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0 || !xrgb_ || !kFrameIsXrgb8888) {
      why = "the compositor's wl_shm takes no XRGB8888 buffers";
      return false;
    }
    return true;
  }

  // From now on frames are width x height: the buffers of another size go once the
  // compositor lets go of them. False, with the reason in `why`, when no buffer of that
  // size can be made.
  bool UseSize(int width, int height, std::string& why) {
    if (ring_.has_value() && width == width_ && height == height_) return true;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      // The one handed out for drawing and never presented is not the compositor's: it
      // goes now.
      const int index = static_cast<int>(i);
      if (slots_[i] != nullptr && ring_->Held(index) && index != drawing_) {
        slots_[i]->retired = true;
        retired_.push_back(std::move(slots_[i]));
      }
    }
    slots_.clear();
    width_ = width;
    height_ = height;
    ring_.emplace(width, height, kFirstBuffers, kMostBuffers);
    slots_.resize(kFirstBuffers);
    drawing_ = -1;
    newest_ = -1;
    repaintOwed_ = true;
    for (int i = 0; i < kFirstBuffers; ++i) {
      if (!MakeBuffer(i, why)) {
        ring_.reset();  // no size at all: the next size asked for is made afresh
        slots_.clear();
        return false;
      }
    }
    return true;
  }

  bool OwnsFrameMemory() const override { return true; }

  // Whether a buffer the compositor does not hold can be had for the next frame; without
  // buffers of any size, FrameMemory makes them.
  bool ReadyForFrame() override { return !ring_.has_value() || NextFrameMemory() != nullptr; }

  std::uint32_t* FrameMemory(int width, int height) override {
    std::string why;  // none of this size: the back-end keeps the size it has
    if (!UseSize(width, height, why)) return nullptr;
    return NextFrameMemory();
  }

  // The buffer the next frame is drawn into (the same one until it is presented): one the
  // compositor does not hold, brought up to date with the newest frame presented; nullptr
  // when it holds them all, never waiting for it. Present then hands that buffer to the
  // compositor with the changed rectangles as its damage.
  std::uint32_t* NextFrameMemory() {
    if (!ring_.has_value()) return nullptr;
    if (drawing_ >= 0) return Slots(drawing_).Pixels();  // drawn into, never presented
    wl_display_dispatch_queue_pending(display_, queue_);
    std::optional<BufferRing::Turn> turn = ring_->Take();
    if (!turn.has_value()) {
      ReadWithoutWaiting();  // releases SDL has not read off the connection yet
      turn = ring_->Take();
    }
    if (!turn.has_value()) return nullptr;
    if (turn->added) {
      slots_.resize(static_cast<std::size_t>(ring_->Count()));
      std::string why;  // the frame is skipped; the next one tries again
      if (!MakeBuffer(turn->buffer, why)) {
        ring_->Untake(turn->buffer);
        return nullptr;
      }
    }
    if (turn->from >= 0 && turn->from != turn->buffer) {
      CopyRects(turn->copy, Slots(turn->from).Pixels(), Slots(turn->buffer).Pixels(), width_);
    }
    drawing_ = turn->buffer;
    return Slots(drawing_).Pixels();
  }

  void Present(const gfx::CpuFrame& frame) override {
    if (drawing_ < 0 || frame.pixels != Slots(drawing_).Pixels()) return;  // not this buffer's frame
    const gfx::Rect whole{0, 0, width_, height_};
    Commit(drawing_, repaintOwed_ ? std::span<const gfx::Rect>(&whole, 1) : frame.dirty);
    ring_->Presented(drawing_, frame.dirty);
    drawing_ = -1;
    repaintOwed_ = false;
  }

  // The newest frame's buffer again, whole.
  void ShowAgain() override {
    if (newest_ < 0) return;
    const gfx::Rect whole{0, 0, width_, height_};
    Commit(newest_, std::span<const gfx::Rect>(&whole, 1));
    ring_->PresentedAgain();
  }

  void RepaintNext() override { repaintOwed_ = true; }

  // The compositor's events on our queue.
  void Global(wl_registry* registry, std::uint32_t name, const char* interface) {
    if (shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
      shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, kShmVersion));
    }
  }
  void Format(std::uint32_t format) {
    if (format == WL_SHM_FORMAT_XRGB8888) xrgb_ = true;
  }
  void Released(Slot* slot) {
    if (slot->retired) {
      std::erase_if(retired_, [slot](const std::unique_ptr<Slot>& r) { return r.get() == slot; });
      return;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].get() == slot) ring_->Released(static_cast<int>(i));
    }
  }

 private:
  Slot& Slots(int index) { return *slots_[static_cast<std::size_t>(index)]; }

  bool MakeBuffer(int index, std::string& why) {
    auto slot = std::make_unique<Slot>();
    slot->owner = this;
    const int stride = width_ * kBytesPerPixel;
    // The kernels may overrun the last row: the pool reaches past the buffer.
    slot->mapped = gfx::CpuFrameMemoryPixels(width_, height_) * sizeof(std::uint32_t);
    const int fd = memfd_create("lumora-frame", MFD_CLOEXEC);
    if (fd < 0) return Fail("no shared memory for the window's buffers", why);
    if (ftruncate(fd, static_cast<off_t>(slot->mapped)) != 0) {
      close(fd);
      return Fail("no shared memory for the window's buffers", why);
    }
    slot->memory = mmap(nullptr, slot->mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (slot->memory == MAP_FAILED) {
      close(fd);
      return Fail("cannot map the window's buffers", why);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(slot->mapped));
    slot->buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps the memory shared
    close(fd);
    wl_buffer_add_listener(slot->buffer, &kBufferListener, slot.get());
    slots_[static_cast<std::size_t>(index)] = std::move(slot);
    return true;
  }

  static bool Fail(const char* reason, std::string& why) {
    why = std::string(reason) + ": " + std::strerror(errno);
    return false;
  }

  // Attaches the buffer with `damage` (in its own pixels) and commits, at the scale that
  // makes it fill the window; sent at once, never waiting for an answer.
  void Commit(int index, std::span<const gfx::Rect> damage) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const int scale = windowWidth > 0 ? width_ / windowWidth : 1;
    if (scale >= 1 && scale * windowWidth == width_ && scale * windowHeight == height_ && scale != bufferScale_) {
      wl_surface_set_buffer_scale(surface_, scale);
      bufferScale_ = scale;
    }
    wl_surface_attach(surface_, Slots(index).buffer, 0, 0);
    const bool byBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (const gfx::Rect& rect : damage) {
      if (byBuffer) {
        wl_surface_damage_buffer(surface_, rect.x, rect.y, rect.width, rect.height);
      } else {
        // Older compositors take damage in the surface's units: cover the rectangle.
        const int unit = bufferScale_ > 0 ? bufferScale_ : 1;
        wl_surface_damage(surface_, rect.x / unit, rect.y / unit, (rect.x + rect.width + unit - 1) / unit - rect.x / unit,
                          (rect.y + rect.height + unit - 1) / unit - rect.y / unit);
      }
    }
    wl_surface_commit(surface_);
    wl_display_flush(display_);  // the one flush of a frame (the tests' probe counts it)
    newest_ = index;
  }

  // Reads what the compositor has sent, if anything, without blocking.
  void ReadWithoutWaiting() {
    while (wl_display_prepare_read_queue(display_, queue_) != 0) wl_display_dispatch_queue_pending(display_, queue_);
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&connection, 1, 0) > 0) {
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    wl_display_dispatch_queue_pending(display_, queue_);
  }

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;
  wl_display* wrapper_ = nullptr;  // the display on our queue
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  bool xrgb_ = false;
  int width_ = 0, height_ = 0;
  std::optional<BufferRing> ring_;
  std::vector<std::unique_ptr<Slot>> slots_;    // the ring's buffers, by its numbers
  std::vector<std::unique_ptr<Slot>> retired_;  // of an old size, still held by the compositor
  int drawing_ = -1;       // the buffer handed out for the frame being drawn
  int newest_ = -1;        // the buffer last committed
  int bufferScale_ = 0;    // the scale last set; 0 before any
  bool repaintOwed_ = true;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  static_cast<WaylandPresenter*>(data)->Global(registry, name, interface);
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
void OnFormat(void* data, wl_shm*, std::uint32_t format) { static_cast<WaylandPresenter*>(data)->Format(format); }
void OnRelease(void* data, wl_buffer*) {
  auto* slot = static_cast<Slot*>(data);
  slot->owner->Released(slot);
}

}  // namespace

std::unique_ptr<Presenter> CreateWaylandPresenter(SDL_Window* window, int width, int height, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    why.clear();  // not a Wayland window: nothing failed
    return nullptr;
  }
  auto presenter = std::make_unique<WaylandPresenter>(window, info.info.wl.display, info.info.wl.surface);
  if (!presenter->Bind(why) || !presenter->UseSize(width, height, why)) return nullptr;
  return presenter;
}

}  // namespace platform
