// The GPU back-end: SDL's accelerated 2D renderer, one textured rectangle per sprite,
// batched into as few geometry calls as possible.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

struct SDL_Window;

namespace platform {

// A GPU back-end drawing into `window`, or nullptr when no renderer can be created
// (`why` then says what failed). `driver` names SDL's render driver, or is empty.
std::unique_ptr<RenderBackend> CreateGpuBackend(SDL_Window* window, const std::string& driver,
                                                std::string& why);

}  // namespace platform
