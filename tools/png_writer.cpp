// PNG encoding of RGB and RGBA pictures with libpng.
#include "tools/png_writer.h"

#include <png.h>

#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

// Frames are mostly black with smooth glows: the Sub and Up filters with run-length
// matching encode one about three times faster than libpng's defaults (what --frames-dir
// spends most of its time on) for files some 5-10 % larger.
constexpr int kZlibLevel = 3;
constexpr int kRowFilters = PNG_FILTER_SUB | PNG_FILTER_UP;

struct WriteFailure {
  std::string message;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  static_cast<WriteFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The one function that calls setjmp: it holds nothing with a destructor and changes no
// local after the jump point, so the jump back leaves nothing undefined.
bool EncodeRows(png_structp png, png_infop info, std::FILE* file, png_const_bytep const* rows, int width,
                int height, int colourType) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_compression_level(png, kZlibLevel);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kRowFilters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows), static_cast<png_uint_32>(height));
  png_write_end(png, nullptr);
  return true;
}

// Rows of `channels` bytes a pixel, 3 for PNG_COLOR_TYPE_RGB or 4 for PNG_COLOR_TYPE_RGBA.
bool WritePng(std::FILE* file, const std::vector<std::uint8_t>& pixels, int width, int height, int colourType,
              int channels, std::string& error) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  if (width <= 0 || height <= 0 || pixels.size() < rowBytes * static_cast<std::size_t>(height)) {
    error = "no picture to write";
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowBytes;
  WriteFailure failure;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  const bool written = info != nullptr && EncodeRows(png, info, file, rows.data(), width, height, colourType);
  const int writeErrno = errno;
  png_destroy_write_struct(&png, &info);
  if (written) return true;
  if (std::ferror(file)) {
    error = std::strerror(writeErrno);  // says more than libpng's "Write Error"
  } else {
    error = failure.message.empty() ? "libpng could not start" : failure.message;
  }
  return false;
}

}  // namespace

bool WritePngRgb(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error) {
  constexpr int kRgbBytes = 3;
  return WritePng(file, rgb, width, height, PNG_COLOR_TYPE_RGB, kRgbBytes, error);
}

bool WritePngRgba(std::FILE* file, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error) {
  constexpr int kRgbaBytes = 4;
  return WritePng(file, rgba, width, height, PNG_COLOR_TYPE_RGBA, kRgbaBytes, error);
}
