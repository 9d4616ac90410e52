// What the GPU back-end's tests reach inside it for. Not for the program.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/backend.h"

struct SDL_RendererInfo;

namespace gfx {

// What draws for a GPU back-end: the GL_RENDERER string for the OpenGL drivers (e.g.
// "llvmpipe (LLVM 15.0.6, 256 bits)"), otherwise SDL's driver name. Empty when `backend`
// is not a GPU back-end.
std::string GpuRendererName(const RenderBackend& backend);

// How many geometry calls the GPU back-end has handed to SDL since it was made (0 for
// other back-ends); each call carries every consecutive sprite of one texture and blend.
std::uint64_t GpuGeometryCallCount(const RenderBackend& backend);

// Why a renderer SDL made cannot serve as the GPU back-end, or empty when it can: it must
// be accelerated. `info` is null when SDL could not describe the renderer, which
// `sdlError` then explains; nothing of an undescribed renderer is read.
std::string RendererRefusal(const SDL_RendererInfo* info, const char* sdlError);

}  // namespace gfx
