// The SDL host's window: opening and closing it, the renderer or surface it draws with,
// its title, fullscreen, and the one viewport function that places the picture in it for
// the drawing and for the pointer alike. Included by the SDL host's files only.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <string>

constexpr int kScreenWidth = 320;

// The picture's place in a drawable of w x h pixels (screenViewport, as an SDL rectangle).
SDL_Rect viewport(int w, int h);

// The drawable's size in its own pixels and the ratio of those to window coordinates (not 1
// on a high-density display).
struct DrawableSize {
    int w = 1, h = 1;
    double perWindowX = 1, perWindowY = 1;
};
DrawableSize drawable();

// The lines the screen shows: the display's height, 240 before a mode is known.
int screenHeight();

// A window position (pixel centre) as a screen pixel, clamped to the screen so that moves
// in the letterbox do not carry the program's arrow away from the pointer.
void windowToScreen(int wx, int wy, int& sx, int& sy);

// Opens the window (false, with SDL's error set, when it cannot be had) or closes it.
// Without a renderer the host draws into the window's own surface.
bool openWindow();
void closeWindow();
SDL_Window* sdlWindow();      // null while no window is open
SDL_Renderer* sdlRenderer();  // null when the window's surface is drawn instead
void toggleFullscreen();
// The window changed size: its true size is read again.
void windowResized();
// A window-system event of the window (its destruction from outside is one).
void windowSystemEvent(const SDL_SysWMmsg* m);
// Why the window cannot go on (destroyed from outside, the display's connection lost), or
// null while it can.
const char* windowLost();
// The connection to the display is lost: nothing may be asked of it any more.
bool displayGone();
// The title: the program's name, PAUSED while paused, a passing note (for a few seconds,
// cleared by expireNote once its time is up) and the lock LEDs.
void showLeds(uint8_t leds);
void showPaused(bool paused);
void showNote(const std::string& text);
void expireNote();
// Puts the system pointer on the centre of a screen pixel.
void warpPointer(int sx, int sy);
// Releases SDL's video side when the machine shuts down.
void quitVideo();

// The connection to the window system when it is a socket that can be slept on directly
// (X11), else -1. Sleeping on it wakes exactly when the window system has something to say.
int windowConnection();
// Calls that talked to the window system (drawing, title, pointer) may have left its
// events in the client library's queue, where the socket does not show them: they note it,
// and the event pump takes the note when it has drained the queue.
void noteServerTalk();
bool serverTalked();
void serverHeard();
