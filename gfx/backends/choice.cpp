// The choice between the GPU and the CPU back-end.
#include "gfx/backends/choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace gfx {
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

BackendPlan PlanBackend(const char* renderDriver, bool hasGraphicsDevice) {
  BackendPlan plan;
  const bool unset = renderDriver == nullptr || *renderDriver == '\0';
  if (unset && hasGraphicsDevice) {
    plan.windowNeedsGl = kDefaultDriverIsGl;
    return plan;
  }
  const std::string driver = unset ? std::string("software") : Lowered(renderDriver);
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

bool HasGraphicsDevice() {
#if defined(_WIN32)
  return true;
#else
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
#endif
}

}  // namespace gfx
