// The frame timer: its period, the counting of ticks and the wait (with scripted events),
// and the tick thread's schedule and stop.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/events.h"
#include "scripted_events.h"

namespace {

using lumora_test::CloseRequest;
using lumora_test::KeyDown;
using lumora_test::KeyUp;
using lumora_test::ScriptedEvents;
using lumora_test::Tick;
using platform::InputState;
using platform::WaitForNewTicks;

TEST(CreateTimer, RefusesPeriodsUnderAMillisecondAndAPlatformNotStarted) {
  struct Case {
    const char* what;
    std::chrono::milliseconds period;
    bool started;
    const char* reason;
  };
  const Case cases[] = {
      {"zero period", std::chrono::milliseconds(0), true, "at least 1 ms"},
      {"negative period", std::chrono::milliseconds(-16), true, "at least 1 ms"},
      {"no event source yet", std::chrono::milliseconds(16), false, "not started"},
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
  static constexpr std::uint32_t kTimer = 7;
  void SetUp() override { state.AddTimer(kTimer); }
  std::int32_t Wait() { return WaitForNewTicks(events, state, kTimer); }

  ScriptedEvents events;
  InputState state;
};

TEST_F(TimerWait, ReturnsAtOnceForATickAlreadyQueued) {
  events.pending = {Tick(kTimer)};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 0);
}

TEST_F(TimerWait, BlocksUntilATickIsCountedHandlingOtherEventsMeanwhile) {
  events.arrivals = {{KeyDown(32)}, {KeyUp(32), CloseRequest()}, {Tick(kTimer)}};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 3);
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

TEST_F(TimerWait, TicksOfASlowFrameReleaseOneWaitOnly) {
  events.pending = {Tick(kTimer), Tick(kTimer), Tick(kTimer)};
  EXPECT_EQ(Wait(), 3);
  EXPECT_EQ(events.blockingWaits, 0);
  // The next wait has nothing to catch up on: it blocks for a fresh tick.
  events.arrivals = {{Tick(kTimer)}};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 1);
}

TEST_F(TimerWait, ATickCountedByAQueryReleasesTheNextWaitWithoutBlocking) {
  events.pending = {KeyDown(27), Tick(kTimer)};
  platform::ProcessPending(events, state);  // what a key query does
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 0);
}

TEST_F(TimerWait, HandlesEverythingPendingBeforeReturning) {
  events.arrivals = {{Tick(kTimer), KeyDown(32), Tick(kTimer), CloseRequest()}};
  EXPECT_EQ(Wait(), 2);
  EXPECT_TRUE(events.pending.empty());
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

TEST_F(TimerWait, TicksOfAnotherTimerDoNotRelease) {
  state.AddTimer(kTimer + 1);
  events.arrivals = {{Tick(kTimer + 1)}, {Tick(99)}, {Tick(kTimer)}};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 3);
  EXPECT_EQ(WaitForNewTicks(events, state, kTimer + 1), 1);  // counted all the same
}

TEST_F(TimerWait, AnUnknownTimerGivesZeroWithoutBlocking) {
  EXPECT_EQ(WaitForNewTicks(events, state, 12345), 0);
  EXPECT_EQ(events.blockingWaits, 0);
}

// A sink that records when each tick arrives, for the real thread.
class RecordingSink : public platform::TickSink {
 public:
  void PostTick(std::uint32_t timerId) override {
    std::lock_guard<std::mutex> lock(mutex);
    ids.push_back(timerId);
    times.push_back(std::chrono::steady_clock::now());
    arrived.notify_all();
  }
  bool WaitForTicks(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, limit, [&] { return times.size() >= count; });
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return times.size();
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::uint32_t> ids;
  std::vector<std::chrono::steady_clock::time_point> times;
};

TEST(TickThread, PostsTickNNeverBeforeNPeriodsAfterItsStart) {
  constexpr auto kPeriod = std::chrono::milliseconds(16);
  constexpr std::size_t kTicks = 6;
  RecordingSink sink;
  platform::TickThread thread(42, kPeriod, sink);
  const auto before = std::chrono::steady_clock::now();
  std::string why;
  ASSERT_TRUE(thread.Start(why)) << why;
  ASSERT_TRUE(sink.WaitForTicks(kTicks, std::chrono::seconds(10)));
  thread.Stop();

  std::lock_guard<std::mutex> lock(sink.mutex);
  for (std::size_t n = 1; n <= kTicks; ++n) {
    EXPECT_EQ(sink.ids[n - 1], 42u);
    EXPECT_GE(sink.times[n - 1], before + static_cast<int>(n) * kPeriod) << "tick " << n << " came early";
  }
}

TEST(TickThread, StopsAtOnceAndPostsNothingAfterwards) {
  RecordingSink sink;
  platform::TickThread thread(1, std::chrono::milliseconds(1), sink);
  std::string why;
  ASSERT_TRUE(thread.Start(why)) << why;
  ASSERT_TRUE(sink.WaitForTicks(3, std::chrono::seconds(10)));
  thread.Stop();
  const std::size_t afterStop = sink.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sink.Count(), afterStop);
  thread.Stop();  // a second stop is harmless
}

TEST(TickThread, StopDoesNotWaitOutALongPeriod) {
  RecordingSink sink;
  platform::TickThread thread(1, std::chrono::minutes(10), sink);
  std::string why;
  ASSERT_TRUE(thread.Start(why)) << why;
  const auto before = std::chrono::steady_clock::now();
  thread.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(sink.Count(), 0u);
}

}  // namespace
