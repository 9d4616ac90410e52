// Figures drawn on the picture in a tiny built-in font: the digits 0-9 and the decimal
// point, each 3 x 5 cells, for readings such as the frame rate.
#pragma once

#include <string_view>

#include "gfx/image.h"

namespace gfx {

// Width of one character and the gap after it, in cells.
inline constexpr int kDigitAdvance = 4;
inline constexpr int kDigitRows = 5;

class DigitFont {
 public:
  DigitFont();

  // Draws `text` with its top left corner at (x, y), every lit cell a `cell` x `cell`
  // square in the drawing colour, alpha and blend; characters other than digits and '.'
  // leave a gap. The drawing scale is 1 again afterwards.
  void Draw(std::string_view text, float x, float y, float cell);

 private:
  // One opaque white texel: scaled, a square of the drawing colour. Sampled bilinearly,
  // as the CPU back-end draws; the texture's border repeats its edge, so the square is
  // even. Its texture is made by the back-end that first draws it.
  Image cell_;
};

}  // namespace gfx
