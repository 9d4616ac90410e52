// When a running screensaver gives the screen back: at a key, a mouse button, or the
// mouse moved more than a few pixels from where it was when the saver started, so that a
// bumped desk does not end it.
#pragma once

namespace platform {

class SaverInputRule {
 public:
  // Pixels the mouse may wander in either direction and leave the saver running.
  static constexpr int kMouseSlack = 4;

  void KeyPressed() { ended_ = true; }
  void ButtonPressed() { ended_ = true; }
  // The mouse at (x, y) on the desktop; the first position seen is where it started.
  void MouseAt(int x, int y);

  bool Ended() const { return ended_; }

 private:
  bool started_ = false;
  int startX_ = 0, startY_ = 0;
  bool ended_ = false;
};

}  // namespace platform
