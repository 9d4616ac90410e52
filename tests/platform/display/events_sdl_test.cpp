// SDL's event queue as the loop's event source: its wait, the window's events reaching
// the display on the loop thread, and the program's SDL keys as Windows virtual-key codes.
#include "platform/display/events_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gfx/graphics.h"
#include "platform/core/events.h"
#include "platform/core/keyboard.h"
#include "platform/display/display.h"
#include "tests/platform/display/scripted_display.h"

namespace {

// SDL's queue as the loop's event source; SDL's events alone, no window.
class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    source = platform::CreateSdlEventSource();
  }
  void TearDown() override {
    source.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  static void Push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event event{};
    event.type = type;
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
  }

  std::unique_ptr<platform::EventSource> source;
};

// The wait ends when another thread queues an event, and leaves it queued for Poll.
TEST_F(SdlEvents, AWaitEndsForAnEventQueuedMeanwhileAndLeavesItQueued) {
  std::thread pusher([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  std::string why;
  const bool waited = source->WaitForEvent(why);
  pusher.join();
  ASSERT_TRUE(waited) << why;
  platform::InputEvent event;
  ASSERT_TRUE(source->Poll(event));
  EXPECT_EQ(event.kind, platform::InputKind::CloseRequest);
  EXPECT_FALSE(source->Poll(event));
}

// Events pushed from another thread run nothing there: the display's handlers run on the
// loop thread while it processes its events.
// The window's exposure reaches the display (its presenter shows the last frame again)
// only when the loop thread processes its events; a lost device is no input event either
// (what the GPU back-end makes of it, gpu_backend_test checks).
TEST_F(SdlEvents, WindowEventsReachTheDisplayOnTheLoopThreadWhenItProcessesThem) {
  lumora_test::DisplayScript script;
  std::string why;
  auto display = platform::Display::WithPresenter(std::make_unique<lumora_test::ScriptedWindow>(script),
                                                  {800, 600},
                                                  std::make_unique<lumora_test::ScriptedPresenter>(script, false), why);
  ASSERT_NE(display, nullptr) << why;
  platform::SetEventDisplay(display.get());
  std::thread pusher([] {
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
    Push(SDL_RENDER_DEVICE_RESET);
  });
  pusher.join();
  EXPECT_EQ(script.shownAgain, 0);

  platform::InputEvent event;
  EXPECT_FALSE(source->Poll(event)) << "neither is an input event";
  EXPECT_EQ(script.shownAgain, 1);
  platform::SetEventDisplay(nullptr);
  gfx::SetRenderBackend(nullptr);
}

// With SDL's events gone the wait cannot block; it says so instead of returning as if
// an event had come, which would have the loop spin.
TEST_F(SdlEvents, AWaitThatCannotBlockFailsWithAReason) {
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  std::string reason;
  EXPECT_FALSE(source->WaitForEvent(reason));
  EXPECT_NE(reason.find("waiting for window events failed"), std::string::npos) << reason;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
}

// SDL's key codes: printable keys are their ASCII character; other keys are their
// scancode with bit 30 set.
constexpr std::int32_t SdlKeyFromScancode(std::int32_t scancode) { return scancode | (1 << 30); }

// Space and Escape have their Windows codes whatever the layout; the loop asks for no
// other key, so every other one is 0 and counts nowhere.
TEST(VirtualKeys, TheProgramsKeysFromSdlKeys) {
  struct Case {
    const char* name;
    std::int32_t keycode, virtualKey;
  };
  const Case cases[] = {
      {"space", ' ', platform::kKeySpace},
      {"escape", 27, platform::kKeyEscape},
      {"enter", '\r', 0},
      {"a", 'a', 0},
      {"keypad enter", SdlKeyFromScancode(88), 0},
      {"F1", SdlKeyFromScancode(58), 0},
      {"Cyrillic letter", 0x0444, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::VirtualKeyFromSdl(c.keycode), c.virtualKey) << c.name;
}

}  // namespace
