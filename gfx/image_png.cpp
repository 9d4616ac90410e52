// Image loading from embedded PNG data through libpng: 8-bit RGBA (after expansion) only.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "gfx/embedded.h"
#include "gfx/image.h"

namespace gfx {
namespace {

constexpr std::size_t kSignatureBytes = 8;
// Larger images are refused before libpng allocates their rows; the program's one
// image is 16 x 16, and 16384 x 16384 RGBA is already 1 GiB.
constexpr png_uint_32 kMaxImageSide = 16384;
constexpr int kPngTransforms = PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND;
constexpr int kRgbaBytesPerPixel = 4;
constexpr std::int32_t kRowAlignment = 4;  // bytes

// libpng's read callback: serves bytes from the embedded stream. Running out of data
// is an error: libpng must not go on with bytes it did not get.
void ReadFromStream(png_structp png, png_bytep out, std::size_t count) {
  auto* stream = static_cast<EmbeddedStream*>(png_get_io_ptr(png));
  if (stream->Read(out, count) != count) png_error(png, "unexpected end of data");
}

// libpng's error callback: no message (the caller reports an empty image), straight
// back to the setjmp in DecodePng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
};

// Decodes the whole image into libpng's own rows. libpng reports errors by longjmp to
// the setjmp here, so this frame holds only C state: nothing with a destructor can be
// skipped. Returns false on any error; the caller still owns and releases the structs.
bool DecodePng(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_png(png, info, kPngTransforms, nullptr);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
               nullptr, nullptr, nullptr);
  return true;
}

// Owns libpng's read and info structures for one load.
class PngReader {
 public:
  PngReader() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool Created() const { return png_ != nullptr && info_ != nullptr; }
  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Makes libpng strict: any damage ends the load rather than giving altered pixels.
void ConfigureStrict(png_structp png) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);  // ancillary chunks too
  png_set_benign_errors(png, 0);  // e.g. a wrong zlib checksum at the end of the data
}

// Copies libpng's decoded rows into the image's own buffer, bytes unchanged: no
// premultiplication, no reordering of channels.
ImageRef CopyRgbaRows(png_structp png, png_infop info, const PngHeader& header) {
  const auto width = static_cast<std::int32_t>(header.width);
  const auto height = static_cast<std::int32_t>(header.height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kRgbaBytesPerPixel;
  png_bytepp rows = png_get_rows(png, info);
  if (rows == nullptr || png_get_rowbytes(png, info) != rowBytes) return nullptr;
  const std::int32_t pitch =
      (static_cast<std::int32_t>(rowBytes) + kRowAlignment - 1) / kRowAlignment * kRowAlignment;

  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  image->pitch = pitch;
  image->pixels.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch), rows[y],
                rowBytes);
  }
  return image;
}

}  // namespace

ImageRef LoadImageResource(const std::string& resource) {
  std::optional<EmbeddedStream> stream = OpenEmbedded(resource);
  if (!stream) return nullptr;

  png_byte signature[kSignatureBytes];
  if (stream->Read(signature, kSignatureBytes) != kSignatureBytes) return nullptr;
  if (png_sig_cmp(signature, 0, kSignatureBytes) != 0) return nullptr;

  PngReader reader;
  if (!reader.Created()) return nullptr;
  ConfigureStrict(reader.Png());
  png_set_read_fn(reader.Png(), &*stream, ReadFromStream);
  png_set_sig_bytes(reader.Png(), static_cast<int>(kSignatureBytes));

  PngHeader header;
  if (!DecodePng(reader.Png(), reader.Info(), &header)) return nullptr;
  if (header.bitDepth != 8 || header.colorType != PNG_COLOR_TYPE_RGBA) return nullptr;
  try {
    return CopyRgbaRows(reader.Png(), reader.Info(), header);
  } catch (const std::bad_alloc&) {
    return nullptr;  // a large image that does not fit in memory is a failed load too
  }
}

void CentreHandle(Image& image) {
  image.handleX = static_cast<float>(image.width) * 0.5f;
  image.handleY = static_cast<float>(image.height) * 0.5f;
}

}  // namespace gfx
