// Trail points (placeholder until the fading logic lands).
#include "anim/line_point.h"

std::list<std::unique_ptr<TLinePoint>> points;

TLinePoint::TLinePoint() { points.emplace_back(this); }
void TLinePoint::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { red = r; green = g; blue = b; }
void TLinePoint::Draw() {}
void TLinePoint::DrawAll() {}
