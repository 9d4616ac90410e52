// The animation's scene and pace, named once for every front end: the size it is drawn
// at (the program's window, the page's canvas, lumora-render's default picture; other
// sizes show it scaled to fit) and the period of the frame timer that paces it.
#pragma once

#include <chrono>

inline constexpr int kSceneWidth = 800;  // pixels
inline constexpr int kSceneHeight = 600;

// 1000 ms / 60 truncated to whole milliseconds: 62.5 frames a second.
inline constexpr std::chrono::nanoseconds kFramePeriod = std::chrono::milliseconds(16);
