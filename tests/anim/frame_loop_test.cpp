// The frame loop every front end runs: the first frame at once, a wait before each next
// one, Space toggling the walkers, Escape or a close request ending it (the close asked
// only when Escape gave nothing), a gone window ending it before any key, a failed wait
// ending it with its reason, and a paused, faded animation waiting for input.
#include "anim/frame_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/anim/anim_fixture.h"

namespace {

// What comes in while the loop waits once.
struct WaitInput {
  int space = 0, escape = 0;
  bool close = false, gone = false, fails = false;
};

// A host whose waits deliver a script of inputs, one entry a wait, and which records
// what the loop asked of it.
class ScriptedHost final : public WaitingHost {
 public:
  explicit ScriptedHost(std::vector<WaitInput> script) : script_(script.begin(), script.end()) {}

  void BeginFrame() override { asked.push_back("begin with " + std::to_string(points.size()) + " points"); }
  void EndFrame() override {
    asked.push_back("end with " + std::to_string(points.size()) + " points");
    ++frameEnds;
  }
  bool Wait(bool untilInput, std::string& why) override {
    waitsUntilInput.push_back(untilInput);
    current_ = script_.empty() ? WaitInput{} : script_.front();
    if (!script_.empty()) script_.pop_front();
    if (current_.fails) why = "the clock stopped";
    return !current_.fails;
  }
  std::int32_t KeyHits(LoopKey key) override {
    asked.push_back(key == LoopKey::Space ? "space" : "escape");
    return std::exchange(key == LoopKey::Space ? current_.space : current_.escape, 0);
  }
  bool CloseRequested() override {
    asked.push_back("close");
    return std::exchange(current_.close, false);
  }
  std::uint32_t MillisecondsNow() override { return clockMs += 16; }
  bool WindowGone() override {
    asked.push_back("gone");
    return current_.gone;
  }

  int frameEnds = 0;
  std::uint32_t clockMs = 0;
  std::vector<bool> waitsUntilInput;
  std::vector<std::string> asked;  // the queries after the last wait, in order

 private:
  std::deque<WaitInput> script_;
  WaitInput current_;
};

class FrameLoopTest : public lumora_test::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    StartAnimation(animation, kSeed);
  }
  Animation animation;
};

TEST_F(FrameLoopTest, EndsAsTheWaitsInputsSay) {
  struct Case {
    const char* name;
    std::vector<WaitInput> script;
    LoopEnd end;
    int frameEnds;
    std::vector<std::string> lastAsked;
  };
  const Case cases[] = {
      {"Escape after two frames", {{}, {.escape = 1}}, LoopEnd::Quit, 2, {"gone", "space", "escape"}},
      {"a close request", {{.close = true}}, LoopEnd::Quit, 1, {"gone", "space", "escape", "close"}},
      {"Escape and a close request together", {{.escape = 1, .close = true}}, LoopEnd::Quit, 1,
       {"gone", "space", "escape"}},
      {"the window gone, keys pressed too", {{}, {}, {.escape = 1, .gone = true}}, LoopEnd::WindowGone, 3, {"gone"}},
      {"a failed wait", {{}, {.fails = true}}, LoopEnd::WaitFailed, 2,
       {"gone", "space", "escape", "close", "begin with 6 points", "end with 12 points"}},
  };
  for (const Case& c : cases) {
    SetUp();  // each case from the animation's start
    ScriptedHost host(c.script);
    std::string why;
    EXPECT_EQ(RunFrameLoop(animation, host, why), c.end) << c.name;
    EXPECT_EQ(host.frameEnds, c.frameEnds) << c.name;
    EXPECT_EQ(host.waitsUntilInput.size(), c.script.size()) << c.name;
    const std::vector<std::string> last(host.asked.end() - static_cast<std::ptrdiff_t>(c.lastAsked.size()),
                                        host.asked.end());
    EXPECT_EQ(last, c.lastAsked) << c.name;
    EXPECT_EQ(why, c.end == LoopEnd::WaitFailed ? "the clock stopped" : "") << c.name;
  }
}

// The first frame is begun, drawn and ended before the loop asks for anything; every
// frame is begun before its body and ended after it.
TEST_F(FrameLoopTest, TheFirstFrameComesBeforeAnyWaitOrKey) {
  ScriptedHost host({});
  FrameLoop loop(animation, host);
  EXPECT_EQ(loop.Step(), std::nullopt);
  EXPECT_EQ(host.frameEnds, 1);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"begin with 0 points", "end with 6 points"}));
  EXPECT_EQ(loop.Step(), std::nullopt);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"begin with 0 points", "end with 6 points", "gone", "space",
                                                   "escape", "close", "begin with 6 points", "end with 12 points"}));
}

// Space pauses the walkers from the next frame; once the last trail point has faded the
// loop waits for input instead of the tick, until Space sets them going again.
TEST_F(FrameLoopTest, PausedAndFadedItWaitsForInputUntilSpace) {
  std::vector<WaitInput> script(70);
  script[0].space = 1;   // paused from frame 2: frame 1's points fade by frame 51
  script[59].space = 1;  // going again from frame 61
  script[69].escape = 1;
  ScriptedHost host(script);
  std::string why;
  ASSERT_EQ(RunFrameLoop(animation, host, why), LoopEnd::Quit);
  ASSERT_EQ(host.waitsUntilInput.size(), 70u);
  for (std::size_t wait = 0; wait < 70; ++wait) {
    const std::size_t frame = wait + 1;  // the frame the wait follows
    const bool faded = frame >= 52 && frame <= 60;
    EXPECT_EQ(host.waitsUntilInput[wait], faded) << "the wait after frame " << frame;
  }
  EXPECT_TRUE(animation.moving);
}

}  // namespace

namespace {

// With the fps setting the loop draws the frame rate after the frame body, on the host's
// clock (16 ms a frame here: 62.5 from the 126th frame on), in white 2 px cells from
// (4, 4); the drawing state is as the frame body left it. Without it, nothing is added.
TEST_F(FrameLoopTest, TheFrameRateIsDrawnAfterTheBodyOnlyWithTheSetting) {
  for (const bool fps : {true, false}) {
    StartAnimation(animation, kSeed, {.fps = fps});
    std::vector<WaitInput> script(130);  // frames 1 to 130, then Escape
    script.back().escape = 1;
    ScriptedHost host(script);
    backend.sprites.clear();
    std::string why;
    ASSERT_EQ(RunFrameLoop(animation, host, why), LoopEnd::Quit);
    std::size_t white = 0;
    for (const auto& sprite : backend.sprites) {
      const bool cell = sprite.quad.x1 - sprite.quad.x0 == 2.0f && sprite.quad.red == 255 &&
                        sprite.quad.green == 255 && sprite.quad.blue == 255 && sprite.quad.alpha == 255;
      if (cell) {
        ++white;
        EXPECT_GE(sprite.quad.x0, 4.0f);
        EXPECT_LT(sprite.quad.x1, 4.0f + 4 * 4 * 2);
        EXPECT_GE(sprite.quad.y0, 4.0f);
        EXPECT_LE(sprite.quad.y1, 4.0f + 5 * 2);
      }
    }
    // "62.5" on frames 126 to 130: 12 + 11 + 1 + 11 lit cells a frame.
    EXPECT_EQ(white, fps ? 5u * (12 + 11 + 1 + 11) : 0u) << "fps " << fps;
    EXPECT_EQ(gfx::CurrentDrawState().scaleX, 1.0f);
  }
}

}  // namespace
