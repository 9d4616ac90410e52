// Curve walkers (placeholder until the stepping logic lands).
#include "anim/drawer.h"

TDrawer::TDrawer(RandomSource& random) : random_(&random) {}
void TDrawer::Update() {}
void TDrawer::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { red = r; green = g; blue = b; }
void TDrawer::BeginNextSegment() {}
