// The drawing layer: the current drawing state (colour, alpha, scale, blend) and
// image drawing, in front of the one back-end chosen at start-up.
#pragma once

#include <cstdint>

#include "gfx/backend.h"
#include "gfx/image.h"

namespace gfx {

struct DrawState {
  std::uint8_t red = 255, green = 255, blue = 255;  // clamped to 0-255 when set
  float alpha = 1.0f;                               // stored as given
  float scaleX = 1.0f, scaleY = 1.0f;
  BlendMode blend = BlendMode::Solid;
};

// How the scene's own coordinates reach the target's pixels: every drawing position and
// size is multiplied by `scale`, then lands in `viewport`, outside which nothing is drawn.
struct View {
  float scale = 1.0f;
  PixelViewport viewport;
};

// The view that shows a sceneWidth x sceneHeight scene in a targetWidth x targetHeight
// target at the largest uniform scale that fits, centred on whole pixels; the rest of
// the target stays as cleared (black bars). A target of the scene's size gives scale 1
// and the viewport covering it exactly.
View FitView(int sceneWidth, int sceneHeight, int targetWidth, int targetHeight);

// Makes `view` the active back-end's viewport and the scale of every later draw. The
// view lasts until the next SetView or SetRenderBackend, which brings back scale 1.
void SetView(const View& view);
const View& CurrentView();

// Makes `backend` the target of every drawing call and resets the drawing state and the
// view to their opening values: whoever draws (the display, lumora-render, a test)
// installs its back-end before the animation starts. nullptr detaches it: drawing calls
// then do nothing.
void SetRenderBackend(RenderBackend* backend);

// Makes `backend` the target of the drawing calls from now on, keeping the drawing state
// and the view: the display's back-end for a frame it draws (a new one is given its
// view by the next SetView), nullptr for a frame it does not draw.
void SwitchRenderBackend(RenderBackend* backend);

const DrawState& CurrentDrawState();

// Drawing colour; each channel clamped to 0-255.
void SetColor(int red, int green, int blue);
// Drawing alpha; its effect is AlphaByte(alpha).
void SetAlpha(float alpha);
// Drawing scale about the image handle.
void SetScale(float scaleX, float scaleY);
void SetBlend(BlendMode blend);

// floor(255 * clamp(alpha, 0, 1)), formed exactly: 1.0 -> 255, 0.98f -> 249, 0.5 -> 127.
std::uint8_t AlphaByte(float alpha);

// Clears the drawing area to black.
void ClearScreen();

// Draws `image` with its handle on (x, y), scaled by the drawing scale about the
// handle, then by the view, tinted by the drawing colour and alpha. Makes the texture
// on first use; draws nothing while it cannot be made.
void DrawImage(Image& image, float x, float y);

// Ends the frame on the active back-end (RenderBackend::FinishFrame).
void FinishFrame();

}  // namespace gfx
