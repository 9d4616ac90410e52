/* A stand-in for a program that presents into its own X11 window with image puts, one
   per dirty tile, asking SDL for events once between two frames: what the probe's "x11"
   present log is tested against. With "sdl" it presents through SDL's window surface
   instead, whose own puts the probe must leave to SDL's present.
   Usage: put_presenter FRAMES TILES [sdl] */
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

enum { kTile = 32 }; /* pixels a side */

static int PresentThroughSdl(int frames, int tiles) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("put_presenter", 0, 0, kTile * tiles, kTile, SDL_WINDOW_SHOWN);
  if (window == NULL || SDL_GetWindowSurface(window) == NULL) return 1;
  for (int frame = 0; frame < frames; ++frame) {
    SDL_UpdateWindowSurface(window);
    SDL_PumpEvents();
  }
  SDL_Quit();
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const int frames = atoi(argv[1]), tiles = atoi(argv[2]);
  if (argc == 4) return PresentThroughSdl(frames, tiles);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kTile * tiles, kTile, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  char* pixels = calloc(kTile * kTile, 4);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen), ZPixmap,
                               0, pixels, kTile, kTile, 32, 0);
  for (int frame = 0; frame < frames; ++frame) {
    for (int tile = 0; tile < tiles; ++tile) {
      XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, tile * kTile, 0, kTile, kTile);
    }
    XFlush(display);
    SDL_PumpEvents(); /* the once-a-frame event call; SDL need not be started for it */
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
