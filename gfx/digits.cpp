// The tiny digit font: every lit cell a white texel drawn as a square.
#include "gfx/digits.h"

#include <array>
#include <cstdint>

#include "gfx/graphics.h"
#include "gfx/image.h"

namespace gfx {
namespace {

// Rows of three cells, top first; bit 2 is the left cell.
using Glyph = std::array<std::uint8_t, kDigitRows>;
// Indexed by the digit's value, so the order must stay 0 to 9. The second row of 1 is 6, binary
// 110: left and middle cells lit.
constexpr std::array<Glyph, 10> kDigitGlyphs{{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 1, 1},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
}};
constexpr Glyph kPointGlyph{0, 0, 0, 0, 2};
constexpr int kGlyphColumns = 3;

const Glyph* GlyphFor(char c) {
  if (c >= '0' && c <= '9') return &kDigitGlyphs[static_cast<std::size_t>(c - '0')];
  if (c == '.') return &kPointGlyph;
  return nullptr;
}

}  // namespace

// One texel of four bytes, all 255, hence the pitch of 4.
DigitFont::DigitFont() {
  cell_.width = 1;
  cell_.height = 1;
  cell_.pitch = 4;
  cell_.pixels.assign(4, 255);
}

void DigitFont::Draw(std::string_view text, float x, float y, float cell) {
  SetScale(cell, cell);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphFor(text[i]);
    if (glyph == nullptr) continue;
    // Skipped characters still count in i, which leaves their gap: in "1 2" with cell 2, the 2
    // starts at x + 2 * 4 * 2 = x + 16.
    const float left = x + static_cast<float>(i * kDigitAdvance) * cell;
    for (int row = 0; row < kDigitRows; ++row) {
      for (int column = 0; column < kGlyphColumns; ++column) {
        // Column 0 tests bit 2 and column 2 tests bit 0: a row of 5 (101) draws columns 0 and 2.
        if (((*glyph)[static_cast<std::size_t>(row)] >> (kGlyphColumns - 1 - column) & 1) == 0) continue;
        DrawImage(cell_, left + static_cast<float>(column) * cell, y + static_cast<float>(row) * cell);
      }
    }
  }
  SetScale(1.0f, 1.0f);
}

}  // namespace gfx
