// When the page gives up waiting for a lost WebGL2 context: browsers give a context back
// within a second or so of a graphics card's reset, or never (too many contexts, a card
// gone); meanwhile the canvas shows nothing.
#pragma once

#include <chrono>
#include <optional>

// How long the page waits, lost without a break, before it draws on the processor.
inline constexpr std::chrono::milliseconds kLostContextWait{2000};

class LostContextWatch {
 public:
  // Told at every frame whether the context is lost, and a steady clock's reading: true
  // once it has been lost `kLostContextWait` since the first frame that found it lost,
  // with no frame between that found it back.
  bool GiveUp(bool lost, std::chrono::nanoseconds now);

 private:
  std::optional<std::chrono::nanoseconds> lostSince_;
};
