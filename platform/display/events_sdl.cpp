// SDL's event queue as the loop thread's event source: key, focus and close events
// translated, everything else dropped. SDL is asked for window events only by Pump and
// WaitForEvent; Poll takes from its queue without asking.
#include "platform/display/events_sdl.h"

#include <SDL.h>

namespace platform {
namespace {

// Windows virtual-key codes of keys that are not letters or digits.
struct KeyName {
  SDL_Keycode sdl;
  std::int32_t virtualKey;
};
constexpr KeyName kNamedKeys[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},           {SDLK_RETURN, 13},      {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},       {SDLK_LCTRL, 17},       {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},         {SDLK_RALT, 18},         {SDLK_PAUSE, 19},       {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},       {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},      {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},          {SDLK_HOME, 36},         {SDLK_LEFT, 37},        {SDLK_UP, 38},
    {SDLK_RIGHT, 39},        {SDLK_DOWN, 40},         {SDLK_PRINTSCREEN, 44}, {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},       {SDLK_LGUI, 91},         {SDLK_RGUI, 92},        {SDLK_APPLICATION, 93},
    {SDLK_KP_0, 96},         {SDLK_KP_1, 97},         {SDLK_KP_2, 98},        {SDLK_KP_3, 99},
    {SDLK_KP_4, 100},        {SDLK_KP_5, 101},        {SDLK_KP_6, 102},       {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},        {SDLK_KP_9, 105},        {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},    {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},  {SDLK_F1, 112},
    {SDLK_F2, 113},          {SDLK_F3, 114},          {SDLK_F4, 115},         {SDLK_F5, 116},
    {SDLK_F6, 117},          {SDLK_F7, 118},          {SDLK_F8, 119},         {SDLK_F9, 120},
    {SDLK_F10, 121},         {SDLK_F11, 122},         {SDLK_F12, 123},        {SDLK_F13, 124},
    {SDLK_F14, 125},         {SDLK_F15, 126},         {SDLK_F16, 127},        {SDLK_F17, 128},
    {SDLK_F18, 129},         {SDLK_F19, 130},         {SDLK_F20, 131},        {SDLK_F21, 132},
    {SDLK_F22, 133},         {SDLK_F23, 134},         {SDLK_F24, 135},        {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},  {SDLK_SEMICOLON, 186},   {SDLK_EQUALS, 187},     {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},       {SDLK_PERIOD, 190},      {SDLK_SLASH, 191},      {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},   {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
};

// Letters and the digit row by position, for layouts whose keys give no Latin letter.
std::int32_t VirtualKeyFromScancode(std::int32_t scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

class SdlEventSource final : public WindowEventSource {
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

  void SetWindowHandlers(WindowHandlers handlers) override { handlers_ = std::move(handlers); }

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
      case SDL_QUIT:  // SIGINT, SIGTERM, or the last window's close
        event = InputEvent{InputKind::CloseRequest, 0};
        return true;
      case SDL_WINDOWEVENT:
        return TranslateWindowEvent(sdlEvent.window, event);
      case SDL_RENDER_DEVICE_RESET:
        if (handlers_.deviceReset) handlers_.deviceReset();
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
        if (handlers_.exposed) handlers_.exposed();
        return false;
      default:
        return false;
    }
  }

  static std::int32_t KeyOf(const SDL_Keysym& keysym) { return VirtualKeyFromSdl(keysym.sym, keysym.scancode); }

  WindowHandlers handlers_;
};

}  // namespace

std::int32_t VirtualKeyFromSdl(std::int32_t keycode, std::int32_t scancode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return keycode;  // '0'-'9' in both
  for (const KeyName& key : kNamedKeys) {
    if (key.sdl == keycode) return key.virtualKey;
  }
  return VirtualKeyFromScancode(scancode);
}

std::unique_ptr<WindowEventSource> CreateSdlEventSource() {
  // The mouse has no effect and nothing reads text: keep those events out of the queue.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                      SDL_TEXTINPUT, SDL_TEXTEDITING}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StopTextInput();
  return std::make_unique<SdlEventSource>();
}

}  // namespace platform
