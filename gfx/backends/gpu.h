// The GPU back-end: SDL's accelerated 2D renderer, one textured rectangle per sprite,
// batched into as few geometry calls as possible.
#pragma once

#include <memory>
#include <string>

#include "gfx/backend.h"

struct SDL_Window;

namespace gfx {

// A GPU back-end drawing into `window`, or nullptr when no accelerated renderer can be
// created (`why` then says what failed). `driver` names SDL's render driver ("opengl",
// "opengles2", ...), or is empty for SDL's own choice, which honours SDL_RENDER_DRIVER.
// The renderer never waits for the vertical blank.
std::unique_ptr<RenderBackend> CreateGpuBackend(SDL_Window* window, const std::string& driver,
                                                std::string& why);

// True only when `backend` is a GPU back-end drawing on real graphics hardware: SDL
// calls its renderer accelerated, and for OpenGL the GL renderer is not a software
// rasteriser (see IsSoftwareGlRenderer in gl_names.h).
bool GpuBackendIsHardware(const RenderBackend& backend);

// SDL reported that `backend`'s renderer lost its device and every texture with it:
// textures are made again at their next draw. Nothing for other back-ends. Loop thread.
void GpuDeviceReset(RenderBackend& backend);

}  // namespace gfx
