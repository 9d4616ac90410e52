// The page's wait for a lost WebGL2 context: it gives up after a while lost without a
// break, and a context that comes back, even for one frame, starts the wait again.
#include "web/lost_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

struct Frame {
  milliseconds at;
  bool lost;
  bool givesUp;
};

TEST(LostContextWatch, GivesUpOnlyAfterTheWaitLostWithoutABreak) {
  const milliseconds wait = kLostContextWait;
  const std::vector<std::vector<Frame>> runs = {
      // Never lost.
      {{milliseconds(0), false, false}, {wait * 2, false, false}},
      // Lost from the first frame: not before the wait is up, from then on.
      {{milliseconds(0), true, false}, {wait - milliseconds(1), true, false}, {wait, true, true},
       {wait * 3, true, true}},
      // Lost later: the wait counts from the first frame that found it lost.
      {{milliseconds(500), false, false}, {milliseconds(516), true, false},
       {milliseconds(516) + wait - milliseconds(16), true, false}, {milliseconds(516) + wait, true, true}},
      // Back for one frame: the wait starts again at the next loss.
      {{milliseconds(0), true, false}, {wait - milliseconds(16), false, false}, {wait, true, false},
       {wait * 2 - milliseconds(1), true, false}, {wait * 2, true, true}},
      // Frames far apart (a hidden page runs none): the first frame after finds it lost
      // and waits from there.
      {{milliseconds(0), false, false}, {milliseconds(60000), true, false}, {milliseconds(60000) + wait, true, true}},
  };
  for (std::size_t run = 0; run < runs.size(); ++run) {
    LostContextWatch watch;
    for (const Frame& frame : runs[run]) {
      EXPECT_EQ(watch.GiveUp(frame.lost, frame.at), frame.givesUp) << "run " << run << " at " << frame.at.count();
    }
  }
}

}  // namespace
