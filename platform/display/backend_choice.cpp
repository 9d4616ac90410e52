// The choice between the GPU and the CPU back-end for a window.
#include "platform/display/backend_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "gfx/backends/gl_names.h"

namespace platform {
namespace {

std::string Lowered(std::string_view text) {
  std::string lower(text);
  // Taking unsigned char matters: tolower is undefined for a negative char, as a UTF-8 byte can
  // be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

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
  // The plan keeps its defaults here, so KeepGpuBackend later drops a renderer that does not draw
  // on hardware.
  if (unset && hasGraphicsDevice) {
    plan.windowNeedsGl = kDefaultDriverIsGl;
    return plan;
  }
  // No setting and no device shares the path of an explicit "software", in whatever case it was
  // written.
  const std::string driver = unset ? std::string("software") : Lowered(renderDriver);
  if (driver == "software") {
    plan.tryGpu = false;
    plan.requireHardware = false;
    plan.windowNeedsGl = false;
    return plan;
  }
  // A named driver is kept even when it draws in software.
  plan.requireHardware = false;
  plan.windowNeedsGl = gfx::IsOpenGlDriver(driver);
  plan.driver = driver;
  return plan;
}

bool HasGraphicsDevice() {
#if defined(_WIN32)
  return true;
#else
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error)) return true;
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception, and the
  // answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    // Searching back from position 0 tests the prefix only: "card0" and "renderD128" match,
    // "by-path" does not.
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
#endif
}

}  // namespace platform
