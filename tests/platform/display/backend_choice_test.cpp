// The back-end choice: GPU only on graphics hardware unless SDL_RENDER_DRIVER names one.
#include "platform/display/backend_choice.h"

#include <gtest/gtest.h>

namespace {

using platform::KeepGpuBackend;
using platform::PlanBackend;

TEST(BackendChoice, FollowsTheRenderDriverSetting) {
  struct Case {
    const char* renderDriver;
    bool keptOnHardware, keptOnSoftwareGl, windowNeedsGl;
    const char* driver;
  };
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
    const char* name = c.renderDriver == nullptr ? "(unset)" : c.renderDriver;
    const auto plan = PlanBackend(c.renderDriver);
    EXPECT_EQ(KeepGpuBackend(plan, true), c.keptOnHardware) << name;
    EXPECT_EQ(KeepGpuBackend(plan, false), c.keptOnSoftwareGl) << name;
    EXPECT_EQ(plan.windowNeedsGl, c.windowNeedsGl) << name;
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
    EXPECT_EQ(KeepGpuBackend(plan, true), c.tryGpu) << name;
    if (!c.tryGpu) {
      EXPECT_FALSE(plan.windowNeedsGl) << name;
    }
  }
}

}  // namespace
