// The window's screenshots written out: the displayed frame as the screen's own pixels and
// as the window shows it. Included by the hosts that write PNG files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Saves the frame (320 pixels to a line, `lines` lines) in folder under a fresh name, once
// in the screen's pixels (<name>.png) and once scaled to w x h as the window draws it
// (<name>-<w>x<h>.png); exists tells whether a path is taken. Returns the note for the
// title: the first file's path, or that the folder would not take them.
std::string saveScreenshot(const std::string& folder, const std::vector<uint32_t>& frame, int lines,
                           int w, int h, const std::function<bool(const std::string&)>& exists);
