// The page's patience with a lost WebGL2 context.
#include "web/lost_context.h"

bool LostContextWatch::GiveUp(bool lost, std::chrono::nanoseconds now) {
  if (!lost) {
    lostSince_.reset();
    return false;
  }
  if (!lostSince_) lostSince_ = now;
  return now - *lostSince_ >= kLostContextWait;
}
