// Test helpers that take PNG files apart and build small ones: chunk walking, chunk CRCs,
// and whole PNGs of any layout from raw scanlines (zlib only, no PNG encoder).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngbytes {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC

inline std::uint32_t ReadU32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

inline void WriteU32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

inline void AppendU32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  WriteU32(b, b.size() - 4, v);
}

// One chunk of a file: where it starts (its length field) and its data length.
struct Chunk {
  std::string type;
  std::size_t offset = 0;
  std::uint32_t length = 0;
  std::size_t DataOffset() const { return offset + 8; }
  std::size_t CrcOffset() const { return DataOffset() + length; }
  std::size_t End() const { return CrcOffset() + 4; }
};

// The chunks after the signature, in file order; stops at a chunk that runs past the end.
inline std::vector<Chunk> WalkChunks(const Bytes& file) {
  std::vector<Chunk> chunks;
  std::size_t at = kSignature.size();
  while (at + kChunkOverhead <= file.size()) {
    Chunk c;
    c.offset = at;
    c.length = ReadU32(file, at);
    c.type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (c.End() > file.size()) break;
    chunks.push_back(c);
    at = c.End();
  }
  return chunks;
}

inline const Chunk& FindChunk(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks) {
    if (c.type == type) return c;
  }
  static const Chunk none;
  return none;
}

inline std::uint32_t ChunkCrc(const Bytes& file, const Chunk& c) {
  return static_cast<std::uint32_t>(crc32(0, file.data() + c.offset + 4, c.length + 4));
}

// Recomputes the CRC of `c` after its type or data were changed on purpose.
inline void FixCrc(Bytes& file, const Chunk& c) { WriteU32(file, c.CrcOffset(), ChunkCrc(file, c)); }

inline void AppendChunk(Bytes& file, const std::string& type, const Bytes& data) {
  AppendU32(file, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = file.size();
  file.insert(file.end(), type.begin(), type.end());
  file.insert(file.end(), data.begin(), data.end());
  AppendU32(file, static_cast<std::uint32_t>(crc32(0, file.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

inline Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

struct Layout {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bitDepth = 8;
  std::uint8_t colorType = 6;
};

// A complete non-interlaced PNG: IHDR, the `extra` chunks (PLTE, tRNS ...), one IDAT
// holding `scanlines` (each row's filter byte included), IEND.
inline Bytes MakePng(const Layout& layout, const Bytes& scanlines,
                     const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
  Bytes file = kSignature;
  Bytes ihdr;
  AppendU32(ihdr, layout.width);
  AppendU32(ihdr, layout.height);
  ihdr.insert(ihdr.end(), {layout.bitDepth, layout.colorType, 0, 0, 0});
  AppendChunk(file, "IHDR", ihdr);
  for (const auto& [type, data] : extra) AppendChunk(file, type, data);
  AppendChunk(file, "IDAT", Deflate(scanlines));
  AppendChunk(file, "IEND", {});
  return file;
}

}  // namespace pngbytes
