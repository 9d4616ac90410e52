// Which drawing back-end a window gets: the rules, apart from SDL so they can be tested.
#pragma once

#include <string>

namespace platform {

// What to try when the display opens.
struct BackendPlan {
  bool tryGpu = true;           // try SDL's accelerated renderer first
  bool requireHardware = true;  // keep it only when real graphics hardware draws
  bool windowNeedsGl = true;    // the window must be made for OpenGL (else SDL remakes it)
  std::string driver;           // SDL render driver to ask for; empty for SDL's choice
};

// The plan for SDL's render-driver setting (SDL_RENDER_DRIVER; null or empty when
// unset). Unset: the GPU back-end only on hardware, else the CPU back-end; without a
// graphics device (`hasGraphicsDevice` false) straight to the CPU back-end. "software":
// the CPU back-end. Any other driver: the GPU back-end on that driver, software GL or not.
BackendPlan PlanBackend(const char* renderDriver, bool hasGraphicsDevice = true);

// Whether the machine shows a graphics device that OpenGL could draw on (Linux: a DRM
// node under /dev/dri or an NVIDIA device; Windows: always). Without one, any OpenGL is
// a software rasteriser, and probing it would load tens of megabytes for nothing.
bool HasGraphicsDevice();

// Whether a GPU back-end that could be made is kept: always when a driver was named,
// otherwise only when real graphics hardware draws for it.
inline bool KeepGpuBackend(const BackendPlan& plan, bool drawsOnHardware) {
  return plan.tryGpu && (!plan.requireHardware || drawsOnHardware);
}

}  // namespace platform
