// The frame timer: its period and the wait for the next tick (with scripted events and a
// scripted clock).
#include "platform/core/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/clock.h"
#include "platform/core/timer_internal.h"
#include "tests/platform/core/scripted_events.h"

namespace {

using lumora_test::CloseRequest;
using lumora_test::KeyDown;
using lumora_test::KeyUp;
using lumora_test::ScriptedClock;
using lumora_test::ScriptedEvents;
using platform::SleepEnd;
using platform::SteadyTime;
using platform::TickSchedule;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr milliseconds kPeriod{16};

TEST(CreateTimer, RefusesPeriodsUnderAMillisecondAndAPlatformNotStarted) {
  struct Case {
    const char* what;
    milliseconds period;
    bool started;
    const char* reason;
  };
  const Case cases[] = {
      {"zero period", milliseconds(0), true, "at least 1 ms"},
      {"negative period", milliseconds(-16), true, "at least 1 ms"},
      {"no event source yet", milliseconds(16), false, "not started"},
  };
  ScriptedEvents events;
  for (const Case& c : cases) {
    platform::SetLoopEventSource(c.started ? &events : nullptr);
    std::string why;
    EXPECT_EQ(platform::CreateTimer(c.period, why), nullptr) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  platform::SetLoopEventSource(nullptr);
}

class TimerWait : public ::testing::Test {
 protected:
  void SetUp() override { events.clock = &clock; }
  std::optional<std::int32_t> Wait() { return WaitForNextTick(events, state, clock, schedule, why); }
  static SteadyTime At(microseconds sinceStart) { return kStart + sinceStart; }

  static constexpr SteadyTime kStart = std::chrono::seconds(1000);
  ScriptedClock clock;
  ScriptedEvents events;
  platform::InputState state;
  TickSchedule schedule{kStart, kPeriod};
  std::string why;
};

// One wake-up and one look at the window system a frame: the sleep ends on the tick
// itself, then everything that came during the frame and the sleep is handled.
TEST_F(TimerWait, SleepsToTheTickThenTakesInTheWindowsEventsOnce) {
  clock.now = At(microseconds(1300));  // a frame body of 1.3 ms
  events.pending = {KeyDown(27)};
  clock.onSleep = [this] { events.unpumped = {KeyUp(27), KeyDown(32), CloseRequest()}; };
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(clock.sleeps, (std::vector<SteadyTime>{At(milliseconds(16))}));
  EXPECT_EQ(clock.now, At(milliseconds(16)));
  EXPECT_EQ(events.pumps, 1);
  EXPECT_EQ(events.blockingWaits, 0);
  EXPECT_EQ(state.keyboard.TakeHits(27), 1);
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

TEST_F(TimerWait, TicksOfASlowFrameReleaseOneWaitThenTheGridGoesOn) {
  struct Case {
    const char* what;
    microseconds frameEnds;  // since start, when the wait begins
    std::int32_t ticks;
    microseconds nextTick;
  };
  const Case cases[] = {
      {"on time", microseconds(900), 1, microseconds(32000)},
      {"one tick late", microseconds(20000), 1, microseconds(32000)},
      {"two ticks late", microseconds(40000), 2, microseconds(48000)},
      {"stopped for 3 s", microseconds(3001000), 187, microseconds(3008000)},
  };
  for (const Case& c : cases) {
    schedule = TickSchedule(kStart, kPeriod);
    clock.now = At(c.frameEnds);
    EXPECT_EQ(Wait(), c.ticks) << c.what;
    EXPECT_EQ(clock.now, std::max(At(c.frameEnds), At(milliseconds(16)))) << c.what << ": an overdue tick releases at once";
    // The next wait is for the next tick of the same grid, however long the stop.
    EXPECT_EQ(Wait(), 1) << c.what;
    EXPECT_EQ(clock.now, At(c.nextTick)) << c.what;
  }
}

// A signal (SIGINT queues a close request) cuts the sleep short: the request is taken
// in and the sleep goes on towards the same tick.
TEST_F(TimerWait, AnInterruptedSleepTakesInEventsAndSleepsOnToTheSameTick) {
  clock.now = At(microseconds(5500));
  clock.sleepEnds = {SleepEnd::Interrupted};
  events.unpumped = {CloseRequest()};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(clock.sleeps, (std::vector<SteadyTime>{At(milliseconds(16)), At(milliseconds(16))}));
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

// Failures are reported once instead of retried: the loop would otherwise spin on them.
TEST_F(TimerWait, AFailedSleepOrWaitForInputIsReportedWithItsReason) {
  clock.sleepEnds = {SleepEnd::Failed};
  events.pending = {KeyDown(32)};
  EXPECT_EQ(Wait(), std::nullopt);
  EXPECT_EQ(why, "the sleep failed");
  EXPECT_EQ(state.keyboard.TakeHits(32), 1) << "what was queued was still handled";

  events.waitFailure = "the X connection is gone";
  EXPECT_EQ(WaitForInputThenTick(events, state, clock, schedule, why), std::nullopt);
  EXPECT_EQ(why, "the X connection is gone");
  EXPECT_EQ(clock.sleeps.size(), 1u) << "slept after the failed wait";
}

// Paused with nothing on screen, the loop sleeps until input instead of waking every
// tick: the first event releases the wait at once, and the grid goes on as before.
TEST_F(TimerWait, AWaitForInputSleepsThroughTicksUntilAnEventThenKeepsTheGrid) {
  clock.now = At(milliseconds(1));
  events.arrivals = {{milliseconds(5000), {KeyDown(32)}}};
  EXPECT_EQ(WaitForInputThenTick(events, state, clock, schedule, why), 312) << why;  // ticks 1 to 312
  EXPECT_EQ(events.blockingWaits, 1);
  EXPECT_EQ(clock.now, At(milliseconds(5001)));
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(clock.now, At(milliseconds(5008)));
}

// Input already queued (Space pressed while the last frame was drawn) needs no wait.
TEST_F(TimerWait, AWaitForInputWithInputQueuedGoesStraightToTheTick) {
  clock.now = At(milliseconds(3));
  events.pending = {KeyDown(32)};
  EXPECT_EQ(WaitForInputThenTick(events, state, clock, schedule, why), 1) << why;
  EXPECT_EQ(events.blockingWaits, 0);
  EXPECT_EQ(clock.now, At(milliseconds(16)));
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
}

// Ending the program stops the timers and the platform; whichever goes first, a wait
// afterwards returns 0 at once instead of using a source that is gone.
TEST(StoppingThePlatform, WaitsGiveZeroAtOnceInAnyOrder) {
  enum class Order { TimersThenPlatform, PlatformAlone, PlatformThenTimers };
  struct Case {
    const char* what;
    Order order;
  };
  const Case cases[] = {
      {"timers stopped, then the platform", Order::TimersThenPlatform},
      {"the platform stopped with its timers running", Order::PlatformAlone},
      {"the platform stopped, then the timers", Order::PlatformThenTimers},
  };
  for (const Case& c : cases) {
    ScriptedEvents events;
    platform::SetLoopEventSource(&events);
    std::string why;
    platform::Timer* timer = platform::CreateTimer(milliseconds(1), why);
    ASSERT_NE(timer, nullptr) << why;
    ASSERT_GE(platform::WaitTimer(*timer, why).value_or(0), 1) << why;  // ticking for real

    if (c.order == Order::TimersThenPlatform) {
      platform::StopTimers();
      EXPECT_EQ(platform::WaitTimer(*timer, why), 0) << c.what << ": a stopped timer's wait returns at once";
    }
    platform::SetLoopEventSource(nullptr);  // what stopping the platform does before freeing its source
    if (c.order == Order::PlatformThenTimers) platform::StopTimers();
    const int pumpsBefore = events.pumps;
    EXPECT_EQ(platform::WaitTimer(*timer, why), 0) << c.what;
    EXPECT_EQ(events.pumps, pumpsBefore) << c.what << ": the gone source was used";
  }
}

}  // namespace
