/*
 * Parses the font's text form into a map of glyphs in a single pass: a header line is checked
 * first, then the next kFontRows lines are consumed as its ink. Both loops advance one line
 * counter, so a message about the text names the line last read. The map isn't cleared, so glyphs
 * read before an error stay in it and codes already there count as given twice.
 */
#include "font_text.h"

#include <cstdio>
#include <fstream>

#include "text_lines.h"

bool readFontText(const std::string& path, std::map<int, FontGlyph>& font, std::string& error) {
    std::ifstream in(path);
    if (!in) return fail(error, "cannot open");
    std::string line;
    int lineNo = 0;
    auto where = [&] { return "line " + std::to_string(lineNo) + ": "; };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        int code = -1, width = -1;
        const size_t w = line.rfind(" width ");
        if (line.rfind("code ", 0) != 0 || w == std::string::npos ||
            std::sscanf(line.c_str(), "code %d", &code) != 1 ||
            std::sscanf(line.c_str() + w, " width %d", &width) != 1 || width < 1 || width > 32)
            return fail(error, where() + "expected \"code N 'c' width W\"");
        if (code < 32 || code > 240) return fail(error, where() + "code outside 32-240");
        if (font.count(code)) return fail(error, where() + "code given twice");
        FontGlyph g;
        g.width = width;
        // Rows are taken as they stand, so a blank or comment line inside a glyph isn't skipped
        // but checked as a row.
        for (int r = 0; r < kFontRows; ++r) {
            if (!std::getline(in, line)) return fail(error, where() + "fewer than 14 rows");
            ++lineNo;
            if (int(line.size()) != width)
                return fail(error, where() + "row is not as wide as the glyph");
            for (int c = 0; c < width; ++c) {
                if (line[c] != '.' && line[c] != '#')
                    return fail(error, where() + "only '.' and '#' are allowed");
                if (c == 0 && line[c] == '#')
                    return fail(error, where() + "column 0 spaces the glyphs: keep it blank");
                g.ink.push_back(line[c] == '#' ? 1 : 0);
            }
        }
        font[code] = g;
    }
    return true;
}
