// Trail points: one glowing dot each, drawn a trail's length of times (51 unless its
// walker says otherwise) while it fades and shrinks.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "anim/settings.h"

class TLinePoint;

// Every live trail point, oldest first. The list owns its points: a point lives exactly
// as long as it is in the list, and leaving the list (its own removal at the end of its
// last Draw, or clearing the list) deletes it.
extern std::list<std::unique_ptr<TLinePoint>> points;

class TLinePoint {
 public:
  float x = 0.0f, y = 0.0f;  // centre of the dot, window pixels
  float alpha = 1.0f;        // opacity of the next draw
  float size = 4.0f;         // scale of the sprite in the next draw
  std::uint8_t red = 0, green = 0, blue = 0;
  // What it loses with each draw, StepsForTrail of its trail's length: its walker's
  // (51 draws unless the trail setting says otherwise).
  TrailSteps steps = kUsualTrailSteps;

  // Makes sure the glow sprite is loaded, then appends the new point to `points`,
  // which takes ownership. Create points only with `new` and keep no pointer beyond
  // the current call: `points` deletes the point when it leaves the list. The
  // destructor is private so that a point on the stack or in a member cannot compile.
  TLinePoint();
  TLinePoint(const TLinePoint&) = delete;
  TLinePoint& operator=(const TLinePoint&) = delete;

  void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

  // Draws the point once, fades and shrinks it, and removes it from `points` (ending
  // its life) once its alpha has gone negative. Only DrawAll calls it.
  void Draw();

  // Draws every point in `points` once, oldest first, then resets the drawing alpha
  // and scale (not the colour). Once per frame, in the draw phase.
  static void DrawAll();

 private:
  friend struct std::default_delete<TLinePoint>;
  ~TLinePoint() = default;
};
