// The CPU back-end's frames on an X11 window through MIT-SHM: the back-end draws straight
// into one shared image, whose changed rectangles are put with XShmPutImage, without
// SDL's window surface, a copy, a pixel conversion or an XSync after every update. A
// frame of another size gets a new image. Supports local displays with MIT-SHM and a
// visual whose pixels are XRGB8888 (24 bits deep, TrueColor or SDL's DirectColor), and
// 30-bit visuals of 10 bits a colour, whose image the changed rectangles are converted
// into (SDL's window surface knows no such pixels); not remote displays, servers without
// MIT-SHM or other visuals (a 32-bit visual, whose top byte is alpha), where the other
// presenters serve.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/display/presenters.h"

namespace platform {
namespace {

constexpr unsigned long kRedMask = 0xff0000, kGreenMask = 0x00ff00, kBlueMask = 0x0000ff;  // XRGB8888
constexpr int kBitsPerPixel = 32;
constexpr int kOpaqueDepth = 24;  // bits of colour in each 32-bit pixel, no alpha
constexpr int kDeepDepth = 30;    // 10 bits a colour in each 32-bit pixel
constexpr int kDeepChannelBits = 10;
constexpr int kShmMode = 0600;  // only this user may attach the segment

// The serial of the one request checked for errors (XShmAttach) and whether it failed;
// every other error goes on to the handler that was there before.
unsigned long checkedSerial = 0;
bool checkedRequestFailed = false;
XErrorHandler previousErrorHandler = nullptr;

int NoteCheckedRequestError(Display* display, XErrorEvent* error) {
  if (error->serial == checkedSerial) {
    checkedRequestFailed = true;
    return 0;
  }
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// A shared segment is only the same memory on this machine: a display reached over the
// network would attach a segment of that id on its own machine.
bool LocalDisplay(Display* display) {
  const char* name = DisplayString(display);
  return name != nullptr && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
}

// TrueColor, or DirectColor (an OpenGL-capable window often gets one), to which SDL gives
// a colormap of straight ramps: either way a pixel's bytes are its colour. Only 24 bits
// deep: in a 32-bit window the frame's unused top byte would be its alpha, and the
// frame's zero would make the window transparent under a compositor. SDL's window
// surface converts into such a window with an opaque alpha.
bool XrgbVisual(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
         attributes.depth == kOpaqueDepth &&
         visual->red_mask == kRedMask && visual->green_mask == kGreenMask && visual->blue_mask == kBlueMask;
}

// A visual of 10 bits a colour, in any order: its pixels are the frame's converted.
bool DeepVisual(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      attributes.depth != kDeepDepth) {
    return false;
  }
  for (const unsigned long mask : {visual->red_mask, visual->green_mask, visual->blue_mask}) {
    if (std::popcount(mask) != kDeepChannelBits || std::popcount(mask + (mask & -mask)) != 1) return false;  // one run
  }
  return true;
}

// The frame's 8-bit channels as a deep visual's pixels: each channel's 256 values widened
// to the visual's bits (the top bits repeated below, so white stays white) and placed by
// its mask.
class DeepPixels {
 public:
  explicit DeepPixels(const Visual& visual) {
    const unsigned long masks[] = {visual.red_mask, visual.green_mask, visual.blue_mask};
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int shift = std::countr_zero(masks[channel]);
      for (std::uint32_t value = 0; value < 256; ++value) {
        const std::uint32_t wide = (value << 2) | (value >> 6);
        tables_[channel][value] = wide << shift;
      }
    }
  }

  // The rectangle `rect` of `frame` into `pixels`, rows of `width` pixels.
  void Convert(const gfx::CpuFrame& frame, const gfx::Rect& rect, std::uint32_t* pixels, int width) const {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const std::uint32_t* from = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + rect.x;
      std::uint32_t* to = pixels + static_cast<std::ptrdiff_t>(y) * width + rect.x;
      for (int x = 0; x < rect.width; ++x) {
        const std::uint32_t xrgb = from[x];
        to[x] = tables_[0][(xrgb >> 16) & 0xff] | tables_[1][(xrgb >> 8) & 0xff] | tables_[2][xrgb & 0xff];
      }
    }
  }

 private:
  std::array<std::array<std::uint32_t, 256>, 3> tables_{};
};

// An image laid out as the CPU back-end's frame: 32-bit pixels in this machine's byte
// order, rows exactly as wide as the frame.
bool LaidOutAsCpuFrame(const XImage& image) {
  const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  return image.bits_per_pixel == kBitsPerPixel && image.byte_order == nativeOrder &&
         image.bytes_per_line == image.width * static_cast<int>(sizeof(std::uint32_t));
}

// One image in memory shared with the X server, laid out as the CPU back-end's frame.
class SharedImage {
 public:
  explicit SharedImage(Display* display) : display_(display) {}
  ~SharedImage() {
    if (attached_) XShmDetach(display_, &segment_);  // after any put still queued
    if (image_ != nullptr) {
      image_->data = nullptr;  // the segment is not XDestroyImage's to free
      XDestroyImage(image_);
    }
    if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // A black image of width x height for `visual`; false, with the reason in `why`, when
  // the server's images are laid out otherwise or the memory cannot be shared.
  bool Make(Visual* visual, int depth, int width, int height, std::string& why) {
    image_ = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image_ == nullptr || !LaidOutAsCpuFrame(*image_)) {
      why = "the X server's images are not laid out as the CPU back-end's frame";
      return false;
    }
    const std::size_t bytes = gfx::CpuFrameMemoryPixels(width, height) * sizeof(std::uint32_t);
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | kShmMode);
    if (segment_.shmid < 0) {
      why = std::string("no shared memory for the window's image: ") + std::strerror(errno);
      return false;
    }
    void* memory = shmat(segment_.shmid, nullptr, 0);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // freed once the server and we let go of it
    if (memory == reinterpret_cast<void*>(-1)) {
      why = std::string("cannot map the window's shared image: ") + std::strerror(errno);
      return false;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(memory);
    segment_.readOnly = True;  // the server only reads it
    attached_ = AttachToServer();
    if (!attached_) why = "the X server cannot attach this program's shared memory";
    return attached_;
  }

  XImage* Image() const { return image_; }
  std::uint32_t* Pixels() const { return reinterpret_cast<std::uint32_t*>(image_->data); }
  bool HasSize(int width, int height) const { return image_->width == width && image_->height == height; }

 private:
  // XShmAttach's failure comes back as an error of that request: a round trip, once.
  bool AttachToServer() {
    XSync(display_, False);  // errors of earlier requests go to their own handler first
    checkedRequestFailed = false;
    checkedSerial = NextRequest(display_);
    previousErrorHandler = XSetErrorHandler(NoteCheckedRequestError);
    const bool sent = XShmAttach(display_, &segment_) != 0;
    XSync(display_, False);
    XSetErrorHandler(previousErrorHandler);
    return sent && !checkedRequestFailed;
  }

  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

class X11Presenter final : public Presenter {
 public:
  X11Presenter(Display* display, Window window, const XWindowAttributes& attributes)
      : display_(display), window_(window), visual_(attributes.visual), depth_(attributes.depth),
        completionType_(XShmGetEventBase(display) + ShmCompletion) {
    if (DeepVisual(attributes)) deep_.emplace(*attributes.visual);
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  }

  ~X11Presenter() override {
    if (watcher_ != nullptr) XCloseDisplay(watcher_);
    image_.reset();
    XFreeGC(display_, gc_);
    XFlush(display_);
  }

  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // A new image of width x height in place of the current one, which is kept when the
  // new one cannot be made.
  bool MakeImage(int width, int height, std::string& why) {
    auto image = std::make_unique<SharedImage>(display_);
    if (!image->Make(visual_, depth_, width, height, why)) return false;
    image_ = std::move(image);
    putPending_ = false;  // puts still queued read the old image, detached after them
    repaintOwed_ = true;
    return true;
  }

  // Visibility comes on a connection of its own: on SDL's, the events would reach us only
  // as SDL system events, which copies every X event into SDL's queue (4 % of a frame).
  // Without it, a covered window is simply drawn on.
  void WatchCoverage() {
    watcher_ = XOpenDisplay(DisplayString(display_));
    if (watcher_ == nullptr) return;
    XSelectInput(watcher_, window_, VisibilityChangeMask | ExposureMask);
    XFlush(watcher_);
  }

  // The frame's own pixels are the image's, unless they are converted into it.
  bool OwnsFrameMemory() const override { return !deep_.has_value(); }

  std::uint32_t* FrameMemory(int width, int height) override {
    std::string why;  // the frame is not drawn when there is no new image; the next asks again
    if (image_->HasSize(width, height)) return image_->Pixels();
    if (!MakeImage(width, height, why)) return nullptr;
    return image_->Pixels();
  }

  // Nothing is drawn while no part of the window can be seen; otherwise the image is
  // drawn into once the X server has read what the last present put. Nearly always that
  // is known at once (its completion event came during the frame wait); otherwise it
  // takes one round trip.
  bool ReadyForFrame() override {
    if (FullyCovered()) return false;
    if (ServerReadsImage()) {
      XSync(display_, False);  // the server is a whole frame behind: wait for it this once
      putPending_ = false;
    }
    return true;
  }

  void Present(const gfx::CpuFrame& frame) override {
    std::string why;  // no image of the frame's new size: the frame is not shown
    if (deep_.has_value() && !image_->HasSize(frame.width, frame.height) && !MakeImage(frame.width, frame.height, why)) {
      return;
    }
    rects_.clear();
    if (repaintOwed_) {
      rects_.push_back(gfx::Rect{0, 0, frame.width, frame.height});
    } else {
      rects_.assign(frame.dirty.begin(), frame.dirty.end());
    }
    if (deep_.has_value()) {
      for (const gfx::Rect& rect : rects_) deep_->Convert(frame, rect, image_->Pixels(), frame.width);
    }
    Put(rects_);
    repaintOwed_ = false;
  }

  // Putting only reads the image, so it may go while an earlier put is still read.
  void ShowAgain() override { Put({gfx::Rect{0, 0, image_->Image()->width, image_->Image()->height}}); }

  void RepaintNext() override { repaintOwed_ = true; }

 private:
  // Whether the X server says no part of the window can be seen (covered by others).
  bool FullyCovered() {
    while (watcher_ != nullptr && XPending(watcher_) > 0) {  // reads without blocking
      XEvent event;
      XNextEvent(watcher_, &event);
      if (event.type == VisibilityNotify) {
        fullyCovered_ = event.xvisibility.state == VisibilityFullyObscured;
      } else if (event.type == Expose) {
        fullyCovered_ = false;  // part of it shows, whatever was missed
      }
    }
    return fullyCovered_;
  }

  // One put per rectangle; only the last asks for a completion event, which comes after
  // the server has read all of them.
  void Put(const std::vector<gfx::Rect>& rects) {
    if (rects.empty()) return;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const gfx::Rect& rect = rects[i];
      XShmPutImage(display_, window_, gc_, image_->Image(), rect.x, rect.y, rect.x, rect.y,
                   static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                   i + 1 == rects.size() ? True : False);
    }
    lastPutSerial_ = NextRequest(display_) - 1;
    putPending_ = true;
    XFlush(display_);
  }

  // Whether the server may still be reading the image for the last put. Any event or
  // reply at or after that put tells Xlib it is done; its completion event is one, and
  // whoever reads it off the connection (SDL, mostly, while the loop waits) tells Xlib.
  bool ServerReadsImage() {
    if (!putPending_) return false;
    XEvent event;
    while (XCheckTypedEvent(display_, completionType_, &event)) {
    }
    const auto ahead = static_cast<long>(LastKnownRequestProcessed(display_) - lastPutSerial_);
    putPending_ = ahead < 0;
    return putPending_;
  }

  Display* display_;
  Window window_;
  Visual* visual_;
  int depth_;
  int completionType_;
  GC gc_ = nullptr;
  std::unique_ptr<SharedImage> image_;
  bool putPending_ = false;      // a put was sent and the server may not have read it yet
  unsigned long lastPutSerial_ = 0;
  bool repaintOwed_ = true;      // the window may show anything: the next present is whole
  Display* watcher_ = nullptr;  // our own connection, for the window's visibility events
  bool fullyCovered_ = false;
  std::vector<gfx::Rect> rects_;  // this present's rectangles, kept to spare allocations
  std::optional<DeepPixels> deep_;  // a 30-bit visual's conversion, on such a visual
};

}  // namespace

std::unique_ptr<Presenter> CreateSystemPresenter(SDL_Window* window, int width, int height, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    why = "the window is not an X11 window";
    return nullptr;
  }
  Display* display = info.info.x11.display;
  const Window xWindow = info.info.x11.window;
  if (!LocalDisplay(display)) {
    why = "the X display is not on this machine";
    return nullptr;
  }
  // Asked by name first: Xlib's MIT-SHM calls complain on stderr of a server without it.
  int opcode = 0, firstEvent = 0, firstError = 0;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (XQueryExtension(display, "MIT-SHM", &opcode, &firstEvent, &firstError) == 0 ||
      XShmQueryVersion(display, &major, &minor, &pixmaps) == 0) {
    why = "the X server has no MIT-SHM";
    return nullptr;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, xWindow, &attributes) == 0 || !(XrgbVisual(attributes) || DeepVisual(attributes))) {
    why = "the window's visual takes neither XRGB8888 pixels nor 10 bits a colour";
    return nullptr;
  }
  auto presenter = std::make_unique<X11Presenter>(display, xWindow, attributes);
  if (!presenter->MakeImage(width, height, why)) return nullptr;
  presenter->WatchCoverage();
  return presenter;
}

}  // namespace platform
