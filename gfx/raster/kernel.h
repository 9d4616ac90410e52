// The rasteriser's kernels: portable C++, SSE2, AVX2, AVX-512, WebAssembly SIMD. All give the
// same frame; the CPU back-end draws with the fastest this CPU runs, tests and benchmarks
// pick one to check or time it.
#pragma once

namespace gfx::raster {

enum class Kernel { Scalar, Sse2, Avx2, Avx512, WasmSimd };

bool KernelAvailable(Kernel kernel);
Kernel BestKernel();                    // the fastest kernel this CPU runs
const char* KernelName(Kernel kernel);  // "scalar", "sse2", "avx2", "avx512", "wasm_simd"

}  // namespace gfx::raster
