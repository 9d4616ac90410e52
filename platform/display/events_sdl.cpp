// SDL's event queue as the loop thread's event source: the program's keys, focus and close
// events translated, exposures and lost devices told to the display, everything else
// dropped. SDL is asked for window events only by Pump and WaitForEvent; Poll takes from
// its queue without asking.
#include "platform/display/events_sdl.h"

#include <SDL.h>


#include "gfx/backends/gpu.h"
#include "platform/core/keyboard.h"
#include "platform/display/connection_loss.h"
#include "platform/display/display.h"

namespace platform {
namespace {

Display* eventDisplay = nullptr;  // the open one: SDL's events name no object of ours

class SdlEventSource final : public EventSource {
 public:
  bool Poll(InputEvent& event) override {
    SDL_Event sdlEvent;
    // SDL_PeepEvents, unlike SDL_PollEvent, does not pump the window system each time.
    while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      if (Translate(sdlEvent, event)) return true;
    }
    return false;
  }

  void Pump() override { SDL_PumpEvents(); }

  bool WaitForEvent(std::string& why) override {
    // With a window, SDL blocks in the window system's own wait (poll on the X or
    // Wayland connection, MsgWaitForMultipleObjects) and leaves the event queued.
    if (SDL_WaitEvent(nullptr) != 1) {
      why = std::string("waiting for window events failed: ") + SDL_GetError();
      return false;
    }
    return true;
  }

 private:
  bool Translate(const SDL_Event& sdlEvent, InputEvent& event) {
    switch (sdlEvent.type) {
      case SDL_KEYDOWN:
        if (sdlEvent.key.repeat != 0) return false;  // auto-repeat never counts
        event = InputEvent{InputKind::KeyDown, KeyOf(sdlEvent.key.keysym)};
        return true;
      case SDL_KEYUP:
        event = InputEvent{InputKind::KeyUp, KeyOf(sdlEvent.key.keysym)};
        return true;
      case SDL_QUIT:  // SIGINT, SIGTERM, the last window's close, or a lost Wayland connection
        EndIfConnectionLost();
        event = InputEvent{InputKind::CloseRequest, 0};
        return true;
      case SDL_WINDOWEVENT:
        return TranslateWindowEvent(sdlEvent.window, event);
      case SDL_RENDER_DEVICE_RESET:
        if (eventDisplay != nullptr) gfx::GpuDeviceReset(eventDisplay->Backend());
        return false;
      default:
        return false;
    }
  }

  bool TranslateWindowEvent(const SDL_WindowEvent& windowEvent, InputEvent& event) {
    switch (windowEvent.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        event = InputEvent{InputKind::FocusChange, 0};
        return true;
      case SDL_WINDOWEVENT_CLOSE:
        event = InputEvent{InputKind::CloseRequest, 0};
        return true;
      case SDL_WINDOWEVENT_EXPOSED:
        if (eventDisplay != nullptr) eventDisplay->ShowAgain();
        return false;
      default:
        return false;
    }
  }

  static std::int32_t KeyOf(const SDL_Keysym& keysym) { return VirtualKeyFromSdl(keysym.sym); }
};

}  // namespace

void SetEventDisplay(Display* display) { eventDisplay = display; }

Display* EventDisplay() { return eventDisplay; }

std::int32_t VirtualKeyFromSdl(std::int32_t keycode) {
  switch (keycode) {
    case SDLK_SPACE:
      return kKeySpace;
    case SDLK_ESCAPE:
      return kKeyEscape;
    default:
      return 0;
  }
}

std::unique_ptr<EventSource> CreateSdlEventSource() {
  // The mouse has no effect and nothing reads text: keep those events out of the queue.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                      SDL_TEXTINPUT, SDL_TEXTEDITING}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StopTextInput();
  return std::make_unique<SdlEventSource>();
}

}  // namespace platform
