// The line reader of the data tools' readable texts (the sprite manifest, the level texts):
// a text is read line by line, '#' starts a comment that runs to the end of its line, and
// a line is its words, separated by blanks. Lines are counted from 1 for the messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TextLine {
    int number;
    std::vector<std::string> words;
};

// Calls each for every line that holds a word, in order, and stops at the first that
// returns false; true when every line was taken.
bool forEachTextLine(const std::string& text, const std::function<bool(const TextLine&)>& each);

// The whole word as a decimal number within lo..hi.
bool wordToInt(const std::string& word, long lo, long hi, long& value);

// The whole of a file; false when it cannot be read.
bool readTextFile(const std::string& path, std::string& text);

// Sets error to what and gives false: the end of a reader that found a fault.
bool fail(std::string& error, const std::string& what);
