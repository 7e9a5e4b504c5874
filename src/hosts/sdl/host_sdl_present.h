// The SDL host's presentation: at a retrace, the displayed page converted through the DAC
// and shown in the window, sharp-scaled into the viewport. Included by the SDL host's
// files only.
#pragma once

// A retrace began: converts and shows the displayed frame where it changed.
void presentRetrace();
// The window must be drawn whole at the next retrace (shown, resized, a new mode).
void presentWhole();
// The renderer lost its textures: they are made afresh and the window is drawn whole.
void presentDeviceReset();
// Drops the texture and the frames before the window closes.
void presentForget();
// Paused (on): the window shows the displayed frame darkened, at once; after (off) the
// frame itself, from the next retrace.
void presentDimmed(bool on);
// While paused: draws the darkened frame again when the window needs it (shown, resized).
void presentPausedFrame();
