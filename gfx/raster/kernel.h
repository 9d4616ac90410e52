// The rasteriser's kernels: portable C++, SSE2, AVX2, AVX-512. All give the same frame; the CPU
// back-end draws with the fastest this CPU runs, tests and benchmarks pick one to check
// or time it.
#pragma once

namespace gfx::raster {

enum class Kernel { Scalar, Sse2, Avx2, Avx512 };

// Pixels a frame's rows may be overrun by at the right: the fast kernels work in blocks
// of 16 and add zero to pixels past a sprite's right edge, so a frame's memory needs
// that slack after its last row.
inline constexpr int kRowSlack = 16;

bool KernelAvailable(Kernel kernel);
Kernel BestKernel();                    // the fastest kernel this CPU runs
const char* KernelName(Kernel kernel);  // "scalar", "sse2", "avx2", "avx512"

}  // namespace gfx::raster
