// The tick grid of callback-driven loops: one body a tick, early or doubled callbacks
// refused, late ones served once with the missed ticks dropped, restarts.
#include "platform/core/tick_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::TickGrid;

constexpr double kPeriod = 16.0;

// Callback times after a restart at 0 and whether each one gets a frame body.
TEST(TickGrid, ServesEachTickOnceAndDropsMissedOnes) {
  struct Case {
    const char* name;
    std::vector<double> callbacks;
    std::vector<bool> bodies;
  };
  const Case cases[] = {
      {"on time", {16.0, 32.0, 48.0}, {true, true, true}},
      {"a little late", {16.9, 33.5, 48.1}, {true, true, true}},
      {"early", {15.9, 16.0}, {false, true}},
      {"twice in one tick", {17.0, 20.0, 31.9, 32.0}, {true, false, false, true}},
      // 100 ms late: one body for ticks 1 to 7, none again until tick 8.
      {"long stall", {116.0, 117.0, 127.9, 128.0}, {true, false, false, true}},
      {"before the first tick", {0.0, 8.0}, {false, false}},
  };
  for (const Case& c : cases) {
    TickGrid grid(kPeriod);
    grid.Restart(0.0);
    for (std::size_t i = 0; i < c.callbacks.size(); ++i) {
      EXPECT_EQ(grid.TakeTick(c.callbacks[i]), c.bodies[i]) << c.name << ", callback " << i;
    }
  }
}

TEST(TickGrid, DelayAimsAtTheNextUnservedTickOfTheGrid) {
  TickGrid grid(kPeriod);
  grid.Restart(1000.0);
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(1000.0), 16.0);
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(1010.0), 6.0);
  ASSERT_TRUE(grid.TakeTick(1017.5));  // late: the grid, not the callback, sets the next tick
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(1017.5), 14.5);
  ASSERT_TRUE(grid.TakeTick(1250.0));  // stalled past tick 15: the next is tick 16
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(1250.0), 6.0);
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(1300.0), 0.0);  // overdue: at once, never negative
}

TEST(TickGrid, RestartPutsTheGridAtTheNewTime) {
  TickGrid grid(kPeriod);
  grid.Restart(0.0);
  ASSERT_TRUE(grid.TakeTick(16.0));
  grid.Restart(5000.0);  // the page was hidden from 16 ms to 5 s
  EXPECT_FALSE(grid.TakeTick(5010.0));
  EXPECT_TRUE(grid.TakeTick(5016.0));
  EXPECT_DOUBLE_EQ(grid.DelayToNextTick(5016.0), 16.0);
}

TEST(TickGrid, SixtyTwoAndAHalfBodiesASecondWhenCalledOften) {
  TickGrid grid(kPeriod);
  grid.Restart(0.0);
  int bodies = 0;
  for (double now = 0.0; now < 10000.0; now += 1.0) bodies += grid.TakeTick(now) ? 1 : 0;
  EXPECT_EQ(bodies, 624);  // ticks 1 to 624 fall before 10 s (tick 625 is at 10 s)
}

}  // namespace
