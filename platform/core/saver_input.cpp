// The screensaver's end on the user's input.
#include "platform/core/saver_input.h"

#include <cstdlib>

namespace platform {

void SaverInputRule::MouseAt(int x, int y) {
  if (!started_) {
    started_ = true;
    startX_ = x;
    startY_ = y;
    return;
  }
  if (std::abs(x - startX_) > kMouseSlack || std::abs(y - startY_) > kMouseSlack) ended_ = true;
}

}  // namespace platform
