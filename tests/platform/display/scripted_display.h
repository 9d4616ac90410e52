// A window and a presenter whose answers a test sets between frames, and which note what
// the display asked of them, in order: the display's frame rules without a window system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/backends/cpu.h"
#include "platform/display/display.h"

namespace lumora_test {

inline std::string SizeText(platform::PixelSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A frame the presenter was given.
struct ShownFrame {
  platform::PixelSize size;
  const std::uint32_t* pixels;
  bool whole;  // a repaint was owed: the presenter shows all of it
  std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::ptrdiff_t>(y) * size.width + x]; }
};

// What the window and the presenter answer, and what they were asked and given.
struct DisplayScript {
  platform::WindowState state = platform::WindowState::Shown;
  std::optional<platform::PixelSize> drawable = platform::PixelSize{800, 600};
  bool ready = true;                           // the presenter takes a frame now (not covered)
  bool hasMemory = true;                       // an owning presenter has memory at all now
  std::set<std::pair<int, int>> refusedSizes;  // sizes it has no memory of

  std::vector<std::string> asked;  // "seen", "size", "ready", "memory 800x600"
  std::vector<ShownFrame> shown;
  int shownAgain = 0;
};

class ScriptedWindow final : public platform::DisplayWindow {
 public:
  explicit ScriptedWindow(DisplayScript& script) : script_(script) {}
  platform::WindowState State() const override {
    script_.asked.emplace_back("seen");
    return script_.state;
  }
  std::optional<platform::PixelSize> DrawableSize() const override {
    script_.asked.emplace_back("size");
    return script_.drawable;
  }

 private:
  DisplayScript& script_;
};

// Shows nothing; keeps what it was given. With `ownsMemory`, memory of the size asked for,
// the same until another size is asked for, which gets new black memory (the old kept
// for the presenter's life, so that frames shown before can still be read).
class ScriptedPresenter final : public platform::Presenter {
 public:
  ScriptedPresenter(DisplayScript& script, bool ownsMemory) : script_(script), ownsMemory_(ownsMemory) {}

  bool OwnsFrameMemory() const override { return ownsMemory_; }
  std::uint32_t* FrameMemory(int width, int height) override {
    script_.asked.push_back("memory " + SizeText({width, height}));
    if (!script_.hasMemory || script_.refusedSizes.count({width, height}) != 0) return nullptr;
    if (memory_.empty() || memorySize_ != platform::PixelSize{width, height}) {
      memory_.emplace_back(gfx::CpuFrameMemoryPixels(width, height), 0);
      memorySize_ = {width, height};
    }
    return memory_.back().data();
  }
  bool ReadyForFrame() override {
    script_.asked.emplace_back("ready");
    return script_.ready;
  }
  void Present(const gfx::CpuFrame& frame) override {
    script_.shown.push_back({{frame.width, frame.height}, frame.pixels, repaintOwed_});
    repaintOwed_ = false;
  }
  void ShowAgain() override { ++script_.shownAgain; }
  void RepaintNext() override { repaintOwed_ = true; }

  // Whether `pixels` lie in memory this presenter gave.
  bool Gave(const std::uint32_t* pixels) const {
    for (const auto& memory : memory_) {
      if (pixels == memory.data()) return true;
    }
    return false;
  }

 private:
  DisplayScript& script_;
  bool ownsMemory_;
  bool repaintOwed_ = true;  // nothing shown yet
  std::vector<std::vector<std::uint32_t>> memory_;  // the last is given now
  platform::PixelSize memorySize_;
};

}  // namespace lumora_test
