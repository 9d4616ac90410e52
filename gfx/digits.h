// Figures drawn on the picture in a tiny built-in font: the digits 0-9 and the decimal
// point, each 3 x 5 cells, for readings such as the frame rate.
#pragma once

#include <string_view>

namespace gfx {

// Width of one character and the gap after it, in cells.
inline constexpr int kDigitAdvance = 4;
inline constexpr int kDigitRows = 5;

// Draws `text` with its top left corner at (x, y), every lit cell a `cell` x `cell`
// square in the drawing colour, alpha and blend; characters other than digits and '.'
// leave a gap. The drawing scale is 1 again afterwards.
void DrawDigits(std::string_view text, float x, float y, float cell);

}  // namespace gfx
