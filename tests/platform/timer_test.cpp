// The frame timer: its period, the counting of ticks and the wait (with scripted events),
// and the tick thread's schedule and stop.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/events.h"
#include "platform/timer_internal.h"
#include "scripted_events.h"

namespace {

using lumora_test::CloseRequest;
using lumora_test::KeyDown;
using lumora_test::KeyUp;
using lumora_test::ScriptedEvents;
using lumora_test::Tick;
using platform::InputState;
using platform::WaitForNewTicks;

// The third row has a valid 16 ms period, so only the absent event source can explain its refusal;
// the first two rows have a source, so only the period can explain theirs. Both the null result
// and the wording are checked, because a timer refused for the wrong reason would otherwise pass.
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
    // The source is state the platform keeps between calls, so each row sets it afresh instead of
    // inheriting the one before.
    platform::SetLoopEventSource(c.started ? &events : nullptr);
    std::string why;
    EXPECT_EQ(platform::CreateTimer(c.period, why), nullptr) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  // The source points at a local of this test and has to be unset before that local is destroyed,
  // or later tests would start with a dangling pointer.
  platform::SetLoopEventSource(nullptr);
}

// Calls the wait directly on scripted events, with no timer object and no thread, so the results
// don't depend on timing. The id is registered in SetUp because ticks are counted only for timers
// the state knows.
class TimerWait : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kTimer = 7;
  void SetUp() override { state.AddTimer(kTimer); }
  // The result has three meanings: a positive count of ticks, 0 for a timer the state doesn't
  // know, and nullopt when the wait itself failed, with the reason left in why.
  std::optional<std::int32_t> Wait() { return WaitForNewTicks(events, state, kTimer, why); }

  ScriptedEvents events;
  InputState state;
  std::string why;
};

TEST_F(TimerWait, ReturnsAtOnceForATickAlreadyQueued) {
  // What is in pending can be polled without blocking, so the count of blocking waits stays at 0.
  events.pending = {Tick(kTimer)};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 0);
}

TEST_F(TimerWait, BlocksUntilATickIsCountedHandlingOtherEventsMeanwhile) {
  // Each inner list is delivered by one blocking wait. The first two hold no tick, so the wait has
  // to go round again, and the third releases it: three blocking waits for one tick.
  events.arrivals = {{KeyDown(32)}, {KeyUp(32), CloseRequest()}, {Tick(kTimer)}};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 3);
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

TEST_F(TimerWait, TicksOfASlowFrameReleaseOneWaitOnly) {
  // All three ticks are taken by a single wait, which returns 3 and leaves the count at zero.
  // Returning one tick at a time would let the next two waits through at once.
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
  // This takes the tick out of the queue and leaves it only as a count in the state. The wait
  // therefore has to look at that count before blocking; going by the queue alone, it would block
  // here with nothing left to arrive.
  platform::ProcessPending(events, state);  // what a key query does
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 0);
}

TEST_F(TimerWait, HandlesEverythingPendingBeforeReturning) {
  // The first tick alone would be enough to release the wait, yet the queue is emptied first: the
  // second tick makes the result 2, and the close request behind it is seen in the same frame.
  events.arrivals = {{Tick(kTimer), KeyDown(32), Tick(kTimer), CloseRequest()}};
  EXPECT_EQ(Wait(), 2);
  EXPECT_TRUE(events.pending.empty());
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);
  EXPECT_TRUE(state.keyboard.TakeCloseRequest());
}

TEST_F(TimerWait, TicksOfAnotherTimerDoNotRelease) {
  state.AddTimer(kTimer + 1);
  // Timer 8 is registered and 99 is not; neither ends a wait on timer 7, so all three batches are
  // needed.
  events.arrivals = {{Tick(kTimer + 1)}, {Tick(99)}, {Tick(kTimer)}};
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(events.blockingWaits, 3);
  EXPECT_EQ(WaitForNewTicks(events, state, kTimer + 1, why), 1);  // counted all the same
}

TEST_F(TimerWait, AnUnknownTimerGivesZeroWithoutBlocking) {
  // An optional equals 0 only when it holds a value, so this also tells an unknown timer apart
  // from a failed wait, which gives nullopt.
  EXPECT_EQ(WaitForNewTicks(events, state, 12345, why), 0);
  EXPECT_EQ(events.blockingWaits, 0);
}

// A window system whose wait fails would otherwise have the loop spin on it.
TEST_F(TimerWait, AFailedWaitIsReportedOnceInsteadOfRetried) {
  events.pending = {KeyDown(32)};
  events.waitFailure = "the X connection is gone";
  EXPECT_EQ(Wait(), std::nullopt);
  EXPECT_EQ(why, "the X connection is gone");
  EXPECT_EQ(events.blockingWaits, 1);
  EXPECT_EQ(state.keyboard.TakeHits(32), 1);  // what was pending was still handled
}

// A sink that records when each tick arrives, for the real thread.
class RecordingSink : public platform::TickSink {
 public:
  // Runs on the tick thread while the test thread reads. One lock covers both vectors, so the same
  // index in each belongs to the same tick.
  void PostTick(std::uint32_t timerId) override {
    std::lock_guard<std::mutex> lock(mutex);
    ids.push_back(timerId);
    times.push_back(std::chrono::steady_clock::now());
    arrived.notify_all();
  }
  // The condition is tested before sleeping, so ticks that came earlier count too. The limit turns
  // a thread that never ticks into a failed test instead of a hung one.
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
  // Taken before Start, so it can't be later than the thread's own start. The bound then holds
  // however slow the machine is: tick 6 may come no sooner than 96 ms after this moment, and
  // lateness is not judged.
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
  // Some twenty periods of 1 ms, enough for a thread that was still running to show itself in the
  // count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sink.Count(), afterStop);
  thread.Stop();  // a second stop is harmless
}

TEST(TickThread, StopDoesNotWaitOutALongPeriod) {
  RecordingSink sink;
  // With ten minutes to the first tick, a Stop that slept until the next tick would far overrun
  // the 5 s limit below.
  platform::TickThread thread(1, std::chrono::minutes(10), sink);
  std::string why;
  ASSERT_TRUE(thread.Start(why)) << why;
  const auto before = std::chrono::steady_clock::now();
  thread.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(sink.Count(), 0u);
}

// An event source real tick threads post into. Once closed it counts every tick that
// still arrives: on the real platform that post would go into a freed queue.
class ThreadedEvents : public platform::EventSource {
 public:
  bool Poll(platform::InputEvent& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
  }
  // Only waits: the event stays queued for Poll to take. After 10 s without one it gives a reason
  // and fails, so a missing tick can't hang the test.
  bool WaitForEvent(std::string& why) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return !pending_.empty(); })) return true;
    why = "no tick in 10 s";
    return false;
  }
  void PostTick(std::uint32_t timerId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the same lock that Close takes, so each post falls clearly before the closing
    // or is counted after it.
    if (closed_) {
      ++postsAfterClose_;
      return;
    }
    pending_.push_back(Tick(timerId));
    arrived_.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  int PostsAfterClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    return postsAfterClose_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<platform::InputEvent> pending_;
  bool closed_ = false;
  int postsAfterClose_ = 0;
};

// Ending the program stops the timers and the platform; whichever goes first, no tick
// thread posts into the event source once it is gone, and no wait is left hanging.
TEST(StoppingThePlatform, NoTickReachesAGoneEventSourceAndNoWaitHangsInAnyOrder) {
  enum class Order { TimersThenPlatform, PlatformAlone, PlatformThenTimers };
  struct Case {
    const char* what;
    Order order;
  };
  const Case cases[] = {
      {"timers stopped, then the platform", Order::TimersThenPlatform},
      {"the platform stopped with its timers still running", Order::PlatformAlone},
      {"the platform stopped, then the timers", Order::PlatformThenTimers},
  };
  for (const Case& c : cases) {
    // A new source for each order, destroyed at the end of the pass; the platform must have let go
    // of it by then.
    ThreadedEvents events;
    platform::SetLoopEventSource(&events);
    std::string why;
    platform::Timer* timer = platform::CreateTimer(std::chrono::milliseconds(1), why);
    ASSERT_NE(timer, nullptr) << why;
    ASSERT_TRUE(platform::WaitTimer(*timer, why).has_value()) << why;  // ticking for real

    if (c.order == Order::TimersThenPlatform) {
      platform::StopTimers();
      EXPECT_EQ(platform::WaitTimer(*timer, why), 0) << c.what << ": a stopped timer's wait returns at once";
    }
    platform::SetLoopEventSource(nullptr);  // what stopping the platform does before freeing its source
    events.Close();
    // Here the timers are stopped when their source is already unset, so stopping them must not
    // depend on it.
    if (c.order == Order::PlatformThenTimers) platform::StopTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(events.PostsAfterClose(), 0) << c.what;
    // The timer is used after every order of stopping, so stopping must leave the object itself
    // valid. The answer has to be 0, not nullopt: a stopped timer is no failure.
    EXPECT_EQ(platform::WaitTimer(*timer, why), 0) << c.what;
  }
}

}  // namespace
