// The choice between the GPU and the CPU back-end.
#include "platform/backend_choice.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string Lowered(const char* text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// SDL's OpenGL render drivers are "opengl", "opengles2" and "opengles".
bool IsGlDriver(const std::string& driver) { return driver.rfind("opengl", 0) == 0; }

// Windows' default renderer is Direct3D, which wants a window not made for OpenGL.
#if defined(_WIN32)
constexpr bool kDefaultDriverIsGl = false;
#else
constexpr bool kDefaultDriverIsGl = true;
#endif

}  // namespace

BackendPlan PlanBackend(const char* renderDriver) {
  BackendPlan plan;
  if (renderDriver == nullptr || *renderDriver == '\0') {
    plan.windowNeedsGl = kDefaultDriverIsGl;
    return plan;
  }
  const std::string driver = Lowered(renderDriver);
  if (driver == "software") {
    plan.tryGpu = false;
    plan.requireHardware = false;
    plan.windowNeedsGl = false;
    return plan;
  }
  plan.requireHardware = false;
  plan.windowNeedsGl = IsGlDriver(driver);
  plan.driver = driver;
  return plan;
}

}  // namespace platform
