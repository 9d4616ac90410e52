// A scripted event source for tests: events already pending, and batches that arrive
// one per blocking wait. A wait with nothing left to arrive fails instead of hanging,
// and so does every wait once `waitFailure` is set.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/events.h"

namespace lumora_test {

inline platform::InputEvent KeyDown(std::int32_t key) { return {platform::InputKind::KeyDown, key, 0}; }
inline platform::InputEvent KeyUp(std::int32_t key) { return {platform::InputKind::KeyUp, key, 0}; }
inline platform::InputEvent FocusChange() { return {platform::InputKind::FocusChange, 0, 0}; }
inline platform::InputEvent CloseRequest() { return {platform::InputKind::CloseRequest, 0, 0}; }
inline platform::InputEvent Tick(std::uint32_t timer) { return {platform::InputKind::Tick, 0, timer}; }

class ScriptedEvents : public platform::EventSource {
 public:
  std::deque<platform::InputEvent> pending;
  std::deque<std::vector<platform::InputEvent>> arrivals;  // one batch per blocking wait
  int blockingWaits = 0;
  std::string waitFailure;  // set: every blocking wait fails with this reason

  bool Poll(platform::InputEvent& event) override {
    if (pending.empty()) return false;
    event = pending.front();
    pending.pop_front();
    return true;
  }

  bool WaitForEvent(std::string& why) override {
    if (!pending.empty()) return true;
    ++blockingWaits;
    if (!waitFailure.empty() || arrivals.empty()) {
      why = waitFailure.empty() ? "the wait would block forever" : waitFailure;
      return false;
    }
    for (const auto& event : arrivals.front()) pending.push_back(event);
    arrivals.pop_front();
    return true;
  }

  void PostTick(std::uint32_t timer) override { pending.push_back(Tick(timer)); }
};

}  // namespace lumora_test
