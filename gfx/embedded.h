// Named data blocks stored inside the executable, read back as bounded read-only streams:
// where the drawing layer loads images from by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gfx {

// Adds `name` -> the `length` bytes at `data` to the process-wide table.
// Called at start-up, before anything opens the block. Returns false and keeps the
// table unchanged when an entry of that name exists already. The bytes are not copied:
// they must outlive the process (constant data in the executable).
bool RegisterEmbedded(const std::string& name, const std::uint8_t* data, std::int32_t length);

// A read-only view of one registered block, positioned at its first byte.
class EmbeddedStream {
 public:
  EmbeddedStream(const std::uint8_t* data, std::int32_t length) : data_(data), length_(length) {}
  // Copies up to `count` bytes into `out`; never reads past the block's end.
  // Returns the number of bytes copied (0 at the end).
  std::size_t Read(void* out, std::size_t count);

 private:
  const std::uint8_t* data_;
  std::int32_t length_;
  std::int32_t position_ = 0;
};

// Opens the block registered under exactly `name` (case-sensitive) for reading.
// Nothing when no entry has that name.
std::optional<EmbeddedStream> OpenEmbedded(const std::string& name);

}  // namespace gfx
