// Space on a script: the walkers toggled at the end of the frames it names.
#include "anim/space_script.h"

void SpaceScript::FrameEnded(std::int64_t frame, Animation& animation) {
  if (next_ < frames_.size() && frames_[next_] == frame) {
    animation.moving = !animation.moving;
    ++next_;
  }
}
