// What the CPU back-end's tests draw with: the glow sprite as the program loads it, and
// the kernels this processor runs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "assets/glow_image.h"
#include "gfx/graphics.h"
#include "gfx/raster/kernel.h"

inline const gfx::Image& GlowSprite() {
  static const gfx::Image sprite = [] {
    RegisterGlowSprite();
    gfx::ImageRef image = gfx::LoadImageResource("blend.png");
    EXPECT_TRUE(image);
    gfx::CentreHandle(*image);
    return *image;
  }();
  return sprite;
}

inline std::vector<gfx::raster::Kernel> AvailableKernels() {
  using gfx::raster::Kernel;
  std::vector<Kernel> kernels;
  for (Kernel k : {Kernel::Scalar, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512, Kernel::WasmSimd}) {
    if (gfx::raster::KernelAvailable(k)) kernels.push_back(k);
  }
  return kernels;
}
