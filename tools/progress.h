// A progress line on standard error for long runs, overwritten in place, only on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "tools/output_file.h"

class Progress {
 public:
  Progress(bool enabled, std::int64_t total) : enabled_(enabled), total_(total) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(std::int64_t frame) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - lastShown_ < kInterval && frame != total_) return;
    SetLineOpenOnStderr(true);  // before the text: an interrupt then surely ends the line
    std::fprintf(stderr, "\rlumora-render: frame %lld of %lld (%d%%)", static_cast<long long>(frame),
                 static_cast<long long>(total_), static_cast<int>(100 * frame / total_));
    std::fflush(stderr);
    lastShown_ = now;
    shown_ = true;
  }

  // Wipes the line so that whatever follows starts on a clean line.
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
    SetLineOpenOnStderr(false);
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{100};  // redraws at most ten times a second

  bool enabled_;
  std::int64_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point lastShown_{};
};
