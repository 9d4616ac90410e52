// The frame-rate meter behind --fps: frames counted against a millisecond clock the
// front end supplies (the animation itself knows no time).
#pragma once

#include <cstdint>
#include <optional>

class FrameRateMeter {
 public:
  static constexpr std::uint32_t kReportPeriodMs = 2000;

  // Called once a frame with the millisecond clock (which may wrap). Every report period
  // gives the frames per second since the previous report; the first call starts the count.
  std::optional<double> Frame(std::uint32_t nowMs) {
    if (!started_) {
      started_ = true;
      since_ = nowMs;
      return std::nullopt;
    }
    ++frames_;
    const std::uint32_t elapsed = nowMs - since_;  // unsigned: right across a wrap
    if (elapsed < kReportPeriodMs) return std::nullopt;
    const double rate = frames_ * 1000.0 / elapsed;
    since_ = nowMs;
    frames_ = 0;
    return rate;
  }

 private:
  bool started_ = false;
  std::uint32_t since_ = 0;
  std::uint32_t frames_ = 0;
};
