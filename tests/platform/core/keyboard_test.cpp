// Key hits and the close request: counting rules as a table of event scripts, and the
// queries on the loop's events.
#include "platform/core/keyboard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/events.h"
#include "tests/platform/core/scripted_events.h"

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

}  // namespace
