// The glow sprite: its embedded PNG bytes, their registration and `glowImage`.
#pragma once

#include "gfx/image.h"

// The sprite image shared by every trail point; empty until the first point is made.
extern gfx::ImageRef glowImage;

// Registers the embedded sprite bytes under "blend.png", the first step of the
// animation's start. Returns the registry's answer (false if the name was taken already).
bool RegisterGlowSprite();

// Loads "blend.png" into `glowImage` and centres its handle, only while `glowImage` is
// empty; afterwards does nothing. Every trail point's constructor calls it.
gfx::ImageRef EnsureGlowImage();
