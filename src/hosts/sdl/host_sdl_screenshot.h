// The SDL host's screenshots: F12 saves the frame the window shows. Included by the SDL
// host's event file only.
#pragma once

// Writes the displayed frame as two PNG files in the user's pictures folder, one at the
// screen's own size (320x240 or 320x200) and one as the window shows it, named by the date
// and the time, and says where in the window's title.
void takeScreenshot();
