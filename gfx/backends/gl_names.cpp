// OpenGL drivers and software rasterisers by name.
#include "gfx/backends/gl_names.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace gfx {

// Only the first six characters count, so "opengles2" passes; a shorter or empty name just
// compares unequal.
bool IsOpenGlDriver(std::string_view driver) { return driver.substr(0, 6) == "opengl"; }

bool IsSoftwareGlRenderer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // These must stay lower case, because each is searched for in the lowered copy.
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
    if (lower.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace gfx
