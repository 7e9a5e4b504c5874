// The Win32 host's presentation: at a retrace, the displayed page converted through the
// DAC and drawn into the window with GDI, sharp-scaled into the viewport. Included by the
// Win32 host's files only.
#pragma once

// A retrace began: converts and shows the displayed frame where it changed.
void presentRetrace();
// The window must be drawn whole at the next retrace (shown, resized, a new mode).
void presentWhole();
// The window asks to be painted: it is drawn whole now from the frame it showed.
void presentPaint();
// Drops the frames before the window closes.
void presentForget();
// Paused (on): the window shows the displayed frame darkened, at once; after (off) the
// frame itself, from the next retrace.
void presentDimmed(bool on);
