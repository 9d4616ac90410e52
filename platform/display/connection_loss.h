// A display connection that goes away (the X server or the Wayland compositor ended or
// was killed) ends the program with one line of its own, "lumora: the X server at :0
// closed the connection", and status 1, however many connections it holds.
#pragma once

struct SDL_Window;

namespace platform {

// Once SDL's video has started: a fatal error on any X connection of the process ends it
// so, in place of Xlib's own words (one message per connection).
void WatchDisplayConnections();

// The connection `window` was made on, to be asked when SDL reports a quit: SDL turns a
// broken Wayland connection into one.
void WatchConnectionOf(SDL_Window* window);

// Ends the process with the line when the watched Wayland connection is lost; nothing
// otherwise (a quit asked for).
void EndIfConnectionLost();

}  // namespace platform
