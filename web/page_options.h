// What the page's address may ask of the animation: ?seed=N&frames=F&toggle=a,b and
// the settings under their own names: ?comets=12&speed=1.5&trail=80&fps=1; and what draws
// it: ?draw=cpu or ?draw=gpu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anim/settings.h"

// Who draws the page: the graphics card through WebGL2 where the browser offers it, else
// the processor (Best); or either one, forced.
enum class DrawRequest { Best, Cpu, Gpu };

struct PageOptions {
  std::optional<std::uint32_t> seed;   // empty: the millisecond clock, as the program does
  std::optional<std::int32_t> frames;  // set: run this many frame bodies at once, then stop
  std::vector<std::int32_t> toggles;   // frames at whose end Space is noticed, increasing
  AnimationSettings settings;
  DrawRequest draw = DrawRequest::Best;
};

struct ParsedPageOptions {
  PageOptions options;
  std::string error;  // one line for the page; empty when the query is good
  // Names the page does not know, in the order given, each once: left alone, since links
  // often carry parameters of others (a tracking tag), but told, since one may be a
  // misspelt setting (?comet=12).
  std::vector<std::string> unknown;
};

// Reads a query string (with or without its leading '?'). Names other than seed, frames,
// toggle, draw and the settings are left alone and listed in `unknown`. Seed, frames,
// toggle or a setting given twice is refused, as on the command line.
ParsedPageOptions ParsePageQuery(std::string_view query);

// The status line's note of the names left alone: "Left alone in the address: comet"; at
// most a few names, each cut short and with unprintable characters shown as '?'; empty
// for none.
std::string UnknownNamesNote(const std::vector<std::string>& unknown);

// The canvas's label for those who cannot see it: "Lumora: six glowing comets", with the
// number of comets the settings ask for.
std::string CanvasLabel(const AnimationSettings& settings);
