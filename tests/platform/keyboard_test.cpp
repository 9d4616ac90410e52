// Key hits and the close request: counting rules as a table of event scripts, the
// queries on the loop's events, and the program's SDL keys as Windows virtual-key codes.
#include "platform/core/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gfx/graphics.h"
#include "platform/core/events.h"
#include "platform/display/display.h"
#include "platform/display/events_sdl.h"
#include "scripted_events.h"
#include "tests/platform/scripted_display.h"

namespace {

using lumora_test::CloseRequest;
using lumora_test::FocusChange;
using lumora_test::KeyDown;
using lumora_test::KeyUp;
using lumora_test::ScriptedEvents;

// A script of events and queries, one token each: "+32" key 32 pressed (or repeated
// while held), "-32" released, "F" focus gained or lost, "?32=2" a key-hit query for 32
// that must give 2.
struct KeyScript {
  const char* name;
  const char* script;
};

const KeyScript kKeyScripts[] = {
    {"one press", "+32 ?32=1"},
    {"the query resets the count", "+32 ?32=1 ?32=0"},
    {"release alone gives nothing", "-32 ?32=0"},
    {"two presses between queries give 2", "+32 -32 +32 -32 ?32=2"},
    {"a press is counted before its release", "+32 ?32=1 -32 ?32=0"},
    {"auto-repeat gives no hits", "+32 +32 +32 ?32=1"},
    {"a held key counts once across queries", "+32 ?32=1 +32 +32 ?32=0 -32 +32 ?32=1"},
    {"keys are counted apart", "+32 +27 -27 +27 ?27=2 ?32=1"},
    {"focus change drops unqueried hits", "+32 -32 +32 F ?32=0"},
    {"focus change clears the down flag", "+32 F +32 ?32=1"},
    {"hits after a focus change count", "F +27 ?27=1"},
    {"codes outside 1-255 are ignored", "+0 +256 +-1 ?0=0 ?256=0 ?-1=0"},
    {"the highest code is a key", "+255 -255 +255 ?255=2"},
};

// Runs a script through InputState and reports the first query that disagrees.
std::string RunKeyScript(const char* script) {
  platform::InputState state;
  std::istringstream tokens(script);
  std::string token;
  while (tokens >> token) {
    if (token == "F") {
      state.Handle(FocusChange());
    } else if (token[0] == '+' || token[0] == '-') {
      const int key = std::stoi(token.substr(1));
      state.Handle(token[0] == '+' ? KeyDown(key) : KeyUp(key));
    } else if (token[0] == '?') {
      const auto equals = token.find('=');
      const int key = std::stoi(token.substr(1, equals - 1));
      const int expected = std::stoi(token.substr(equals + 1));
      const int hits = state.keyboard.TakeHits(key);
      if (hits != expected) return token + " gave " + std::to_string(hits);
    }
  }
  return "";
}

TEST(KeyHits, FollowTheCountingRules) {
  for (const KeyScript& c : kKeyScripts) EXPECT_EQ(RunKeyScript(c.script), "") << c.name << ": " << c.script;
}

TEST(CloseRequest, IsReturnedOnceAndCleared) {
  platform::InputState state;
  EXPECT_FALSE(state.keyboard.TakeCloseRequest());
  state.Handle(CloseRequest());
  state.Handle(CloseRequest());  // the close box twice, or close box and SIGINT
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
  EXPECT_FALSE(state.keyboard.TakeCloseRequest());
}

TEST(CloseRequest, SurvivesAFocusChangeAndDoesNotTouchKeys) {
  platform::InputState state;
  state.Handle(KeyDown(32));
  state.Handle(CloseRequest());
  state.Handle(FocusChange());
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
  state.Handle(KeyDown(27));
  state.Handle(CloseRequest());
  EXPECT_EQ(state.keyboard.TakeHits(27), 1);
}

// The queries the program calls process the loop's pending events first.
class LoopQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLoopEventSource(&events);
    platform::LoopInput().keyboard.ClearKeys();
    platform::LoopInput().keyboard.TakeCloseRequest();
  }
  void TearDown() override { platform::SetLoopEventSource(nullptr); }
  ScriptedEvents events;
};

TEST_F(LoopQueries, KeyHitSeesEventsStillQueued) {
  events.pending = {KeyDown(platform::kKeySpace), KeyUp(platform::kKeySpace), KeyDown(platform::kKeySpace)};
  EXPECT_EQ(platform::TakeKeyHits(platform::kKeySpace), 2);
  EXPECT_EQ(platform::TakeKeyHits(platform::kKeySpace), 0);
  EXPECT_EQ(events.blockingWaits, 0);
}

TEST_F(LoopQueries, EscapeQueryLeavesTheCloseRequestForItsOwnQuery) {
  events.pending = {KeyDown(platform::kKeyEscape), CloseRequest()};
  EXPECT_EQ(platform::TakeKeyHits(platform::kKeyEscape), 1);
  EXPECT_TRUE(platform::CloseRequested());
  EXPECT_FALSE(platform::CloseRequested());
}

TEST_F(LoopQueries, CloseRequestedSeesEventsStillQueued) {
  events.pending = {CloseRequest()};
  EXPECT_TRUE(platform::CloseRequested());
  EXPECT_EQ(events.blockingWaits, 0);
}

// The queries answer from what the frame wait took in: asking the window system again
// for each of them cost system calls every frame and brought nothing new.
TEST_F(LoopQueries, QueriesDoNotAskTheWindowSystem) {
  events.unpumped = {KeyDown(platform::kKeySpace)};
  EXPECT_EQ(platform::TakeKeyHits(platform::kKeySpace), 0);
  EXPECT_FALSE(platform::CloseRequested());
  EXPECT_EQ(events.pumps, 0);
  EXPECT_EQ(events.blockingWaits, 0);
}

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
