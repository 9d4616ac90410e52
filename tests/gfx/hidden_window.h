// Test support for the GPU back-end: a hidden SDL window to draw in, made for each test
// and closed after it. Skips the test where there is no X server.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/backends/gpu.h"
#include "gfx/graphics.h"

namespace lumora_test {

class HiddenWindowTest : public ::testing::Test {
 protected:
  static constexpr int kWindowWidth = 800;
  static constexpr int kWindowHeight = 600;

  // Derived fixtures call this first and stop when it skipped or failed (HasWindow).
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY: the GPU back-end needs an X server";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    videoStarted_ = true;
    window_ = SDL_CreateWindow("lumora test", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }

  void TearDown() override {
    gfx::SetRenderBackend(nullptr);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool HasWindow() const { return window_ != nullptr; }

  // A GPU back-end on OpenGL in the window (Mesa's llvmpipe under Xvfb).
  std::unique_ptr<gfx::RenderBackend> MakeGpuBackend() {
    std::string why;
    auto backend = gfx::CreateGpuBackend(window_, "opengl", why);
    EXPECT_NE(backend, nullptr) << why;
    return backend;
  }

  SDL_Window* window_ = nullptr;

 private:
  bool videoStarted_ = false;
};

}  // namespace lumora_test
