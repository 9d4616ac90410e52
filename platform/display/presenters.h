// The presenters CreatePresenter chooses from, each in its present_*.cpp. For the
// factory only.
#pragma once

#include <memory>
#include <string>

#include "platform/display/presenter.h"

struct SDL_Window;

namespace platform {

// The window system's own presenter, one a system: an X11 shared image
// (present_x11_shm.cpp), a GDI DIB section (present_gdi_win.cpp). nullptr, with the
// reason in `why`, where it cannot serve this window.
std::unique_ptr<Presenter> CreateSystemPresenter(SDL_Window* window, int width, int height, std::string& why);

// Shared-memory buffers of our own on a window of SDL's Wayland video
// (present_wayland.cpp; not on Windows). nullptr on another video, with `why` empty, and
// on a Wayland compositor without XRGB8888 wl_shm buffers, with the reason in `why`.
std::unique_ptr<Presenter> CreateWaylandPresenter(SDL_Window* window, int width, int height, std::string& why);

// Whether SDL's video driver takes a window's pixels from memory (X11, Windows), unlike
// Wayland and KMS/DRM, whose only window surface is a texture of SDL's renderer.
bool HasNativeFramebuffer();

// A streaming texture of the frame's size on SDL's renderer (present_sdl_texture.cpp).
std::unique_ptr<Presenter> CreateSdlTexturePresenter(SDL_Window* window, std::string& why);

// SDL's window surface, which holds the window's size in the desktop's units
// (present_sdl_surface.cpp).
std::unique_ptr<Presenter> CreateSdlSurfacePresenter(SDL_Window* window, std::string& why);

}  // namespace platform
