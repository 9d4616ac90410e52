// What every display on SDL shares: moving the CPU back-end's frames into a window.
#pragma once

#include "gfx/backends/cpu.h"

struct SDL_Surface;
struct SDL_Window;

namespace platform {

// Copies the frame's changed rectangles into the window surface and shows them, or the
// whole frame when the surface is not `presentedSurface` (new, or set to nullptr to ask
// for everything again), which then becomes it.
void PresentCpuFrameInWindow(SDL_Window* window, const gfx::CpuFrame& frame, SDL_Surface*& presentedSurface);

}  // namespace platform
