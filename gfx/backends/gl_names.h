// What SDL's and OpenGL's names tell of the GPU back-end: which render drivers draw
// through OpenGL, and which OpenGL renderers are software rasterisers. Names only, no
// SDL, so tests check them.
#pragma once

#include <string_view>

namespace gfx {

// Whether SDL's render driver `driver` draws through OpenGL: "opengl", "opengles2" and
// "opengles" do.
bool IsOpenGlDriver(std::string_view driver);

// True when a GL_RENDERER string names a software rasteriser: llvmpipe, softpipe,
// swrast, "Software Rasterizer" or SwiftShader (any letter case).
bool IsSoftwareGlRenderer(std::string_view glRenderer);

}  // namespace gfx
