// The drawing threads: helpers that sleep on their own condition until a frame asks for
// them, so a frame drawn on one thread, or no frame at all, wakes none of them.
#include "gfx/backends/drawing_threads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace gfx {

int ThreadsThisBuildRuns(int wanted) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)wanted;
  return 1;
#else
  return std::max(wanted, 1);
#endif
}

DrawingThreads::DrawingThreads(int count) {
  const int helpers = ThreadsThisBuildRuns(count) - 1;
  for (int i = 0; i < helpers; ++i) {
    auto helper = std::make_unique<Helper>();
    try {
      helper->thread = std::thread(&DrawingThreads::Serve, this, helper.get(), i + 1);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads now: draw with those there are
    }
    helpers_.push_back(std::move(helper));
  }
}

DrawingThreads::~DrawingThreads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  for (auto& helper : helpers_) helper->wake.notify_one();
  for (auto& helper : helpers_) helper->thread.join();
}

void DrawingThreads::Run(int items, int threads, const Work& work) {
  const int helpers = std::clamp(std::min(threads, items) - 1, 0, static_cast<int>(helpers_.size()));
  if (helpers == 0) {
    for (int item = 0; item < items; ++item) work(0, item);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    items_ = items;
    next_.store(0, std::memory_order_relaxed);
    failure_ = nullptr;
    busy_ = helpers;
    ++generation_;
    for (int i = 0; i < helpers; ++i) helpers_[i]->wanted = generation_;
  }
  for (int i = 0; i < helpers; ++i) helpers_[i]->wake.notify_one();
  Take(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  work_ = nullptr;
  if (failure_ != nullptr) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void DrawingThreads::Serve(Helper* helper, int thread) {
  Helper& self = *helper;
  std::uint64_t served = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      self.wake.wait(lock, [&] { return stopping_ || self.wanted != served; });
      if (stopping_) return;
      served = self.wanted;
    }
    Take(thread);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

// Takes items until none is left; after a failure, the rest are only taken, not worked.
void DrawingThreads::Take(int thread) {
  for (int item; (item = next_.fetch_add(1, std::memory_order_relaxed)) < items_;) {
    try {
      (*work_)(thread, item);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (failure_ == nullptr) failure_ = std::current_exception();
      next_.store(items_, std::memory_order_relaxed);
    }
  }
}

}  // namespace gfx
