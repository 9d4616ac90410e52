// The back-end choice: GPU only on graphics hardware unless SDL_RENDER_DRIVER names one.
#include "gfx/backends/choice.h"

#include <gtest/gtest.h>

namespace {

using gfx::IsOpenGlDriver;
using gfx::IsSoftwareGlRenderer;
using gfx::KeepGpuBackend;
using gfx::PlanBackend;

// Each setting is planned once and judged twice, as if the renderer found were hardware and then
// software. An unset name gives true then false, while "opengl" gives true both times because a
// named driver overrides the renderer check.
TEST(BackendChoice, FollowsTheRenderDriverSetting) {
  struct Case {
    const char* renderDriver;
    bool keptOnHardware, keptOnSoftwareGl, windowNeedsGl;
    const char* driver;
  };
  // Taken from PlanBackend itself, so the table fixes no value for the default; it only requires
  // the empty string to agree with the unset case.
  const bool kGlByDefault = PlanBackend(nullptr).windowNeedsGl;
  const Case cases[] = {
      {nullptr, true, false, kGlByDefault, ""},
      {"", true, false, kGlByDefault, ""},
      {"software", false, false, false, ""},
      {"Software", false, false, false, ""},
      {"opengl", true, true, true, "opengl"},
      {"opengles2", true, true, true, "opengles2"},
      {"OpenGL", true, true, true, "opengl"},
      {"direct3d", true, true, false, "direct3d"},
  };
  for (const Case& c : cases) {
    // Keeps a null setting distinguishable from an empty one in failure messages.
    const char* name = c.renderDriver == nullptr ? "(unset)" : c.renderDriver;
    const auto plan = PlanBackend(c.renderDriver);
    EXPECT_EQ(KeepGpuBackend(plan, true), c.keptOnHardware) << name;
    EXPECT_EQ(KeepGpuBackend(plan, false), c.keptOnSoftwareGl) << name;
    EXPECT_EQ(plan.windowNeedsGl, c.windowNeedsGl) << name;
    // The name comes back in lower case, "OpenGL" as "opengl", and is empty when the software
    // back-end is chosen.
    EXPECT_EQ(plan.driver, c.driver) << name;
  }
}

// No graphics device: OpenGL could only be a software rasteriser, so the CPU back-end
// is chosen without trying it; a named driver is still honoured.
TEST(BackendChoice, WithoutAGraphicsDeviceOnlyANamedDriverTriesTheGpu) {
  struct Case {
    const char* renderDriver;
    bool tryGpu;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"software", false}, {"opengl", true}, {"opengles2", true}};
  for (const Case& c : cases) {
    const char* name = c.renderDriver == nullptr ? "(unset)" : c.renderDriver;
    const auto plan = PlanBackend(c.renderDriver, false);
    EXPECT_EQ(plan.tryGpu, c.tryGpu) << name;
    // Passing true for hardware must not revive a GPU back-end that the plan ruled out: unset
    // stays false, "opengl" stays true.
    EXPECT_EQ(KeepGpuBackend(plan, true), c.tryGpu) << name;
    if (!c.tryGpu) {
      EXPECT_FALSE(plan.windowNeedsGl) << name;
    }
  }
}

// What draws for an OpenGL renderer decides whether the GPU back-end is kept.
TEST(BackendChoice, SoftwareRasterisersAreNamedAsSuch) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  // The Radeon row mentions LLVM yet is hardware, so matching "LLVM" alone would misjudge it.
  // "LLVMPIPE" requires case to be ignored, and an empty name counts as not software.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"SwiftShader Device (Subzero)", true},
      {"LLVMPIPE", true},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.glRenderer), c.software) << c.glRenderer;
}

TEST(BackendChoice, OpenGlDriversAreTheOnesNamedOpengl) {
  struct Case {
    const char* driver;
    bool openGl;
  };
  // "openg" is one letter short of the prefix and must fail, while longer names such as
  // "opengles2" pass.
  const Case cases[] = {{"opengl", true},      {"opengles2", true}, {"opengles", true}, {"direct3d", false},
                        {"direct3d11", false}, {"software", false}, {"openg", false},   {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsOpenGlDriver(c.driver), c.openGl) << c.driver;
}

}  // namespace
