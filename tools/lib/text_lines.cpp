/*
 * Holds the shared basics of the text parsers: splitting a text into numbered lines of words,
 * converting a word to a bounded number, reading a whole file and reporting an error.
 */
#include "text_lines.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

bool forEachTextLine(const std::string& text, const std::function<bool(const TextLine&)>& each) {
    std::istringstream lines(text);
    std::string line;
    TextLine current{0, {}};
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so numbers match the file.
        ++current.number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        current.words.clear();
        for (std::string w; in >> w;) current.words.push_back(w);
        // The callback gets at least one word, so words[0] exists. The same TextLine is refilled
        // for each line.
        if (!current.words.empty() && !each(current)) return false;
    }
    return true;
}

bool wordToInt(const std::string& word, long lo, long hi, long& value) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // Trailing characters, as in "12x", are refused, and value stays unchanged on failure.
    if (word.empty() || !end || *end || v < lo || v > hi) return false;
    value = v;
    return true;
}

bool readTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Returns false so that a caller can set its message and give up in one statement.
bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}
