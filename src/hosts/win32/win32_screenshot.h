// The Win32 host's screenshots: F12 saves the frame the window shows. Included by the Win32
// host's message handling only.
#pragma once

// Writes the displayed frame as two PNG files in the user's Pictures folder, one at the
// screen's own size and one as the window shows it, named by the date and the time, and
// says where in the window's title.
void takeScreenshot();
