// The embedded-data table: exact names to constant byte blocks.
#include "gfx/embedded.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "gfx/embedded_internal.h"

namespace gfx {
namespace {

struct Block {
  const std::uint8_t* data;
  std::int32_t length;
};

// Built on first use, so a registration that runs during another file's static initialisation
// still finds a constructed table.
std::map<std::string, Block>& Table() {
  static std::map<std::string, Block> table;
  return table;
}

}  // namespace

bool RegisterEmbedded(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  // Null data passes only with length 0, an empty block whose reads return before memcpy.
  if (length < 0 || (data == nullptr && length > 0)) return false;
  return Table().emplace(name, Block{data, length}).second;
}

std::size_t EmbeddedStream::Read(void* out, std::size_t count) {
  const std::size_t left = static_cast<std::size_t>(length_ - position_);
  // With length 10, position 8 and count 4, left is 2, so n is 2 and position_ stops at 10.
  const std::size_t n = std::min(count, left);
  if (n == 0) return 0;
  std::memcpy(out, data_ + position_, n);
  position_ += static_cast<std::int32_t>(n);
  return n;
}

std::optional<EmbeddedStream> OpenEmbedded(const std::string& name) {
  const auto it = Table().find(name);
  if (it == Table().end()) return std::nullopt;
  return EmbeddedStream(it->second.data, it->second.length);
}

void ClearEmbeddedForTests() { Table().clear(); }

}  // namespace gfx
