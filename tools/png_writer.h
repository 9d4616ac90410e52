// Writing a frame as a PNG file (libpng): 8-bit RGB, no ancillary chunks, so the same
// pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes `height` tightly packed rows of `width` RGB pixels, top row first, to `file`.
// False, with `error` saying why, when libpng reports a failure (a failed write among them).
bool WritePngRgb(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error);
