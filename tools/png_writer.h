// Writing a picture as a PNG file (libpng): 8-bit RGB or RGBA, no ancillary chunks, so
// the same pixels always give the same bytes. lumora-render's frames and the icon tool's
// icons both go through it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes `height` tightly packed rows of `width` RGB pixels, top row first, to `file`.
// False, with `error` saying why, when libpng reports a failure (a failed write among them).
bool WritePngRgb(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error);

// The same for tightly packed rows of width RGBA pixels (alpha not premultiplied).
bool WritePngRgba(std::FILE* file, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error);
