// A scripted event source and clock for tests. Events are queued already (`pending`),
// held by the window system until the next pump or wait (`unpumped`), or arrive during
// a blocking wait (`arrivals`, each some milliseconds into it). A blocking wait moves
// the scripted clock, when there is one, to the arrival; one with nothing left to
// arrive fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/timer_internal.h"

namespace lumora_test {

using std::chrono::milliseconds;

inline platform::InputEvent KeyDown(std::int32_t key) { return {platform::InputKind::KeyDown, key}; }
inline platform::InputEvent KeyUp(std::int32_t key) { return {platform::InputKind::KeyUp, key}; }
inline platform::InputEvent FocusChange() { return {platform::InputKind::FocusChange, 0}; }
inline platform::InputEvent CloseRequest() { return {platform::InputKind::CloseRequest, 0}; }

// Time moves only when a wait or a sleep moves it. Sleeps end as `sleepEnds` says
// (Reached once it is empty); a reached sleep moves the clock to its deadline.
class ScriptedClock : public platform::WaitClock {
 public:
  platform::SteadyTime now{};
  std::vector<platform::SteadyTime> sleeps;  // every deadline slept towards
  std::deque<platform::SleepEnd> sleepEnds;
  std::string sleepFailure = "the sleep failed";
  std::function<void()> onSleep;  // what happens in the world during a sleep

  platform::SteadyTime Now() override { return now; }
  platform::SleepEnd SleepUntil(platform::SteadyTime deadline, std::string& why) override {
    sleeps.push_back(deadline);
    if (onSleep) onSleep();
    platform::SleepEnd end = platform::SleepEnd::Reached;
    if (!sleepEnds.empty()) {
      end = sleepEnds.front();
      sleepEnds.pop_front();
    }
    if (end == platform::SleepEnd::Reached && now < deadline) now = deadline;
    if (end == platform::SleepEnd::Failed) why = sleepFailure;
    return end;
  }
};

class ScriptedEvents : public platform::EventSource {
 public:
  struct Arrival {
    milliseconds after;  // into the blocking wait
    std::vector<platform::InputEvent> events;
  };

  std::deque<platform::InputEvent> pending;
  std::deque<platform::InputEvent> unpumped;
  std::deque<Arrival> arrivals;
  ScriptedClock* clock = nullptr;
  int blockingWaits = 0;
  int pumps = 0;
  std::string waitFailure;  // set: every blocking wait fails with this reason

  bool Poll(platform::InputEvent& event) override {
    if (pending.empty()) return false;
    event = pending.front();
    pending.pop_front();
    return true;
  }

  void Pump() override {
    ++pumps;
    TakeUnpumped();
  }

  bool WaitForEvent(std::string& why) override {
    ++blockingWaits;
    if (!waitFailure.empty()) {
      why = waitFailure;
      return false;
    }
    TakeUnpumped();
    if (!pending.empty()) return true;
    if (arrivals.empty()) {
      why = "the wait would block forever";
      return false;
    }
    Advance(arrivals.front().after);
    for (const auto& event : arrivals.front().events) pending.push_back(event);
    arrivals.pop_front();
    return true;
  }

 private:
  void TakeUnpumped() {
    while (!unpumped.empty()) {
      pending.push_back(unpumped.front());
      unpumped.pop_front();
    }
  }
  void Advance(milliseconds by) {
    if (clock != nullptr) clock->now += by;
  }
};

}  // namespace lumora_test
