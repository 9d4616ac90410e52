// OpenGL drivers and software rasterisers by name: what decides whether the GPU
// back-end is kept.
#include "gfx/backends/gl_names.h"

#include <gtest/gtest.h>

namespace {

using gfx::IsOpenGlDriver;
using gfx::IsSoftwareGlRenderer;

// Runs two name classifiers over tables of renderer and driver strings, each paired with the
// expected answer. Both functions see only text, so no display or GL context is needed.
TEST(GlNames, SoftwareRasterisersAreNamedAsSuch) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  // The Radeon string mentions LLVM yet is hardware, so matching "LLVM" alone would be wrong;
  // "LLVMPIPE" shows that case must not matter.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"SwiftShader Device (Subzero)", true},
      {"LLVMPIPE", true},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.glRenderer), c.software) << c.glRenderer;
}

TEST(GlNames, OpenGlDriversAreTheOnesNamedOpengl) {
  struct Case {
    const char* driver;
    bool openGl;
  };
  // "opengles2" counts, so an exact comparison with "opengl" would fail, while "openg" is one
  // letter too short to count.
  const Case cases[] = {{"opengl", true},      {"opengles2", true}, {"opengles", true}, {"direct3d", false},
                        {"direct3d11", false}, {"software", false}, {"openg", false},   {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsOpenGlDriver(c.driver), c.openGl) << c.driver;
}

}  // namespace
