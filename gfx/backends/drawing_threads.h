// The CPU back-end's drawing threads: a few persistent threads that share a frame's tiles
// with the thread drawing it, started when first needed and kept until the back-end goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gfx {

class DrawingThreads {
 public:
  // Up to `count` threads at once, the caller among them: count - 1 threads of its own.
  explicit DrawingThreads(int count);
  ~DrawingThreads();
  DrawingThreads(const DrawingThreads&) = delete;
  DrawingThreads& operator=(const DrawingThreads&) = delete;

  // The most threads Run may use, the caller among them. Fewer when the system would not
  // start them all.
  int Count() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls work(thread, item) once for every item from 0 to items - 1, on `threads` of
  // the threads at most (the caller is thread 0, the others 1 to threads - 1), each taking
  // the next item not yet taken; returns once every call has returned, rethrowing the
  // first exception one threw. Not to be called from two threads at once.
  using Work = std::function<void(int thread, int item)>;
  void Run(int items, int threads, const Work& work);

 private:
  // One thread of the pool, woken alone: a Run wakes only the helpers it uses.
  struct Helper {
    std::thread thread;
    std::condition_variable wake;
    std::uint64_t wanted = 0;  // the last Run that asked for this helper; guarded by mutex_
  };

  void Serve(Helper* helper, int thread);
  void Take(int thread);

  std::vector<std::unique_ptr<Helper>> helpers_;
  std::mutex mutex_;
  std::condition_variable done_;   // Run waits here for the helpers it woke
  std::uint64_t generation_ = 0;   // the current Run's number
  int busy_ = 0;                   // helpers of this Run not yet done
  bool stopping_ = false;
  const Work* work_ = nullptr;
  int items_ = 0;
  std::exception_ptr failure_;    // guarded by mutex_
  std::atomic<int> next_{0};      // the next item not taken
};

// How many threads may draw at once in this build: 1 where there are none (a page
// without shared memory), else `wanted`.
int ThreadsThisBuildRuns(int wanted);

}  // namespace gfx
