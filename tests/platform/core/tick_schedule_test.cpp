// The tick schedule: ticks on an exact grid from the start, early or doubled takes
// refused, late ones taken all at once with the grid kept, restarts.
#include "platform/core/tick_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using platform::SteadyTime;
using platform::TickSchedule;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr milliseconds kPeriod{16};

// Tick n falls at start + n periods exactly, however late it is taken and however long
// the schedule runs; ticks taken late are all counted at once.
TEST(TickSchedule, TicksFallOnTheGridFromTheStart) {
  const SteadyTime start = std::chrono::seconds(123456) + std::chrono::nanoseconds(789);
  struct Step {
    SteadyTime takenAt;  // since start
    std::int64_t ticks;
    SteadyTime nextTick;  // since start
  };
  const Step steps[] = {
      {microseconds(15999), 0, milliseconds(16)},      // early
      {milliseconds(16), 1, milliseconds(32)},          // on the tick to the nanosecond
      {milliseconds(47), 1, milliseconds(48)},          // late: the grid sets the next tick
      {milliseconds(3048), 188, milliseconds(3056)},    // a stop of 3 s: one take, same phase
      {std::chrono::hours(24 * 40) + milliseconds(5), 216000000 - 190, std::chrono::hours(24 * 40) + milliseconds(16)},
  };
  TickSchedule schedule(start, kPeriod);
  EXPECT_EQ(schedule.NextTick(), start + kPeriod);
  for (const Step& step : steps) {
    EXPECT_EQ(schedule.TakeTicks(start + step.takenAt), step.ticks) << step.takenAt.count() << " ns";
    EXPECT_EQ(schedule.NextTick(), start + step.nextTick) << step.takenAt.count() << " ns";
  }
}

// Callback times after a start at 0 and how many ticks each one takes.
TEST(TickSchedule, CallbacksTakeEachTickOnce) {
  struct Case {
    const char* name;
    std::vector<microseconds> callbacks;
    std::vector<std::int64_t> ticks;
  };
  const Case cases[] = {
      {"on time", {microseconds(16000), microseconds(32000), microseconds(48000)}, {1, 1, 1}},
      {"a little late", {microseconds(16900), microseconds(33500), microseconds(48100)}, {1, 1, 1}},
      {"early", {microseconds(15900), microseconds(16000)}, {0, 1}},
      {"twice in one tick", {microseconds(17000), microseconds(20000), microseconds(31900), microseconds(32000)},
       {1, 0, 0, 1}},
      // 100 ms late: ticks 1 to 7 at once, none again until tick 8.
      {"long stall", {microseconds(116000), microseconds(117000), microseconds(127900), microseconds(128000)},
       {7, 0, 0, 1}},
      {"before the first tick", {microseconds(0), microseconds(8000)}, {0, 0}},
      {"before the start", {microseconds(-20000)}, {0}},
  };
  for (const Case& c : cases) {
    TickSchedule schedule(SteadyTime{}, kPeriod);
    for (std::size_t i = 0; i < c.callbacks.size(); ++i) {
      EXPECT_EQ(schedule.TakeTicks(c.callbacks[i]), c.ticks[i]) << c.name << ", callback " << i;
    }
  }
}

TEST(TickSchedule, RestartPutsTheGridAtTheNewTime) {
  TickSchedule schedule(SteadyTime{}, kPeriod);
  ASSERT_EQ(schedule.TakeTicks(milliseconds(16)), 1);
  schedule.Restart(milliseconds(5000));  // the page was hidden from 16 ms to 5 s
  EXPECT_EQ(schedule.NextTick(), milliseconds(5016));
  EXPECT_EQ(schedule.TakeTicks(milliseconds(5010)), 0);
  EXPECT_EQ(schedule.TakeTicks(milliseconds(5016)), 1);
  EXPECT_EQ(schedule.NextTick(), milliseconds(5032));
}

TEST(TickSchedule, SixtyTwoAndAHalfTicksASecondWhenAskedOften) {
  TickSchedule schedule(SteadyTime{}, kPeriod);
  std::int64_t taken = 0;
  for (microseconds now{0}; now < std::chrono::seconds(10); now += microseconds(700)) taken += schedule.TakeTicks(now);
  EXPECT_EQ(taken, 624);  // ticks 1 to 624 fall before 10 s (tick 625 is at 10 s)
}

}  // namespace
