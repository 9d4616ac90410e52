// What the GPU back-end's tests reach inside it for.
#pragma once

#include <string>

struct SDL_RendererInfo;

namespace gfx {

// Why a renderer SDL made cannot serve as the GPU back-end, or empty when it can: it must
// be accelerated. `info` is null when SDL could not describe the renderer, which
// `sdlError` then explains; nothing of an undescribed renderer is read.
std::string RendererRefusal(const SDL_RendererInfo* info, const char* sdlError);

}  // namespace gfx
