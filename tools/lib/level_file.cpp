/*
 * Turns level texts into LevelRecord values and back. Reading goes line by line: the first word is
 * tried as a level setting and then as the name of an object kind, while a cursor hands out the
 * rest of the words with range checks. Objects are appended to the record as they come, and the
 * required settings are checked once at the end. Writing leaves out values that reading would fill
 * in by itself, and both directions need the same kindImage for the images to agree.
 */
#include "level_file.h"

#include <cstring>
#include <sstream>

#include "game/object_kinds.h"
#include "text_lines.h"

int kindByName(const std::string& name) {
    for (const ObjectKindRow& row : kObjectKinds)
        if (name == row.textName) return row.kind;
    return -1;
}

namespace {

// The range of a 16-bit field, so the int16_t casts below lose nothing.
constexpr long kLow = -32768, kHigh = 32767;

// The words of one line after its first, taken in turn.
struct Words {
    const std::vector<std::string>& words;
    // Word 0 names the setting or the object and has already been looked at by the caller.
    size_t next = 1;
    bool take(std::string& word) {
        if (next >= words.size()) return false;
        word = words[next++];
        return true;
    }
    // The word is used up even when it is no number or out of range; callers then give up on the
    // line.
    bool number(long lo, long hi, long& v) {
        std::string word;
        return take(word) && wordToInt(word, lo, hi, v);
    }
};

// What a level text has given so far.
struct LevelParse {
    LevelRecord& out;
    // Needed because 0 is a valid coordinate, so the record itself can't show whether a line was
    // given.
    bool haveBounds = false, haveStart = false, haveFinish = false;
};

// A line that sets a field of the level; its error is empty when the line is no setting.
bool readSetting(const std::string& word, Words& in, LevelParse& p, std::string& error) {
    LevelRecord& out = p.out;
    long a, b, c, d;
    if (word == "bounds") {
        if (!in.number(kLow, kHigh, a) || !in.number(kLow, kHigh, b) ||
            !in.number(kLow, kHigh, c) || !in.number(kLow, kHigh, d))
            return fail(error, "bounds needs four numbers");
        // Equal edges are accepted.
        if (a > c || b > d) return fail(error, "bounds: left above right or top above bottom");
        out.boundLeft = int16_t(a), out.boundTop = int16_t(b);
        out.boundRight = int16_t(c), out.boundBottom = int16_t(d);
        p.haveBounds = true;
    } else if (word == "start" || word == "finish") {
        if (!in.number(kLow, kHigh, a) || !in.number(kLow, kHigh, b))
            return fail(error, word + " needs x and y");
        if (word == "start")
            out.startX = int16_t(a), out.startY = int16_t(b), p.haveStart = true;
        else
            out.finishX = int16_t(a), out.finishY = int16_t(b), p.haveFinish = true;
    } else if (word == "back") {
        if (!in.number(0, 255, a)) return fail(error, "back needs a colour 0..255");
        out.backColour = uint8_t(a);
    } else if (word == "reserved") {
        if (!in.number(0, 255, a)) return fail(error, "reserved needs a byte");
        out.reserved = uint8_t(a);
    } else {
        // False with error left empty tells parseLevelText to try the word as an object; a
        // malformed setting returns false with a message instead.
        return false;
    }
    return true;
}

// A line that places an object: its kind's name, x and y, then optional fields.
bool readObject(const std::string& word, Words& in, const KindImageFn& kindImage, LevelRecord& out,
                std::string& error) {
    const int kind = kindByName(word);
    if (kind < 0) return fail(error, "unknown word '" + word + "'");
    if (out.objectCount >= kMaxObjects) return fail(error, "more than 250 objects");
    long x, y, v;
    if (!in.number(kLow, kHigh, x) || !in.number(kLow, kHigh, y))
        return fail(error, word + " needs x and y");
    // The slot is filled in place but counted only at the end, so a line that fails leaves
    // objectCount as it was.
    PlacedObject& o = out.objects[out.objectCount];
    o.x = int16_t(x), o.y = int16_t(y), o.kind = uint8_t(kind);
    // Asked for even when the line gives its own image, so a kind without a placed image is
    // refused either way.
    const int image = kindImage(kind);
    if (image < 0) return fail(error, "no image for " + word);
    o.image = uint16_t(image);
    // Fields may come in any order, and a repeated one overrides the earlier value. A bad number
    // falls through to the last branch: "phase 300" reports the field 'phase'.
    for (std::string key; in.take(key);) {
        if (key == "phase" && in.number(0, 255, v))
            o.phase = uint8_t(v);
        else if (key == "counter" && in.number(0, 255, v))
            o.counter = uint8_t(v);
        else if (key == "image" && in.number(0, 65535, v))
            o.image = uint16_t(v);
        else
            return fail(error, "bad object field '" + key + "'");
    }
    ++out.objectCount;
    return true;
}

}  // namespace

bool parseLevelText(const std::string& text, const KindImageFn& kindImage, LevelRecord& out,
                    std::string& error) {
    // Fields that the text doesn't give stay 0, apart from the background colour set next.
    std::memset(&out, 0, sizeof out);
    out.backColour = 8;
    LevelParse p{out};
    const bool read = forEachTextLine(text, [&](const TextLine& line) {
        Words in{line.words};
        const std::string& word = line.words[0];
        std::string what;
        // An object is tried only while what is empty. For "back 300" readSetting leaves a
        // message, so readObject is skipped and that message is reported with the line number.
        if (readSetting(word, in, p, what) ||
            (what.empty() && readObject(word, in, kindImage, out, what)))
            return true;
        error = "line " + std::to_string(line.number) + ": " + what;
        return false;
    });
    if (!read) return false;
    if (!p.haveBounds || !p.haveStart || !p.haveFinish) {
        error = "a level needs bounds, start and finish";
        return false;
    }
    return true;
}

std::string levelText(const LevelRecord& r, const KindImageFn& kindImage) {
    std::ostringstream o;
    o << "bounds " << r.boundLeft << ' ' << r.boundTop << ' ' << r.boundRight << ' '
      << r.boundBottom << "\nstart " << r.startX << ' ' << r.startY << "\nfinish " << r.finishX
      << ' ' << r.finishY << "\nback " << int(r.backColour) << '\n';
    // Written only when it isn't 0, the value parseLevelText starts from.
    if (r.reserved) o << "reserved " << int(r.reserved) << '\n';
    // Keeps the loop inside the objects array when a record's count is too high.
    int count = r.objectCount > kMaxObjects ? kMaxObjects : r.objectCount;
    for (int i = 0; i < count; ++i) {
        const PlacedObject& p = r.objects[i];
        // A kind without a row has no word to write, so its object becomes a comment that
        // parseLevelText skips.
        if (const ObjectKindRow* row = kindRow(p.kind))
            o << row->textName;
        else
            o << "# kind " << int(p.kind);
        o << ' ' << p.x << ' ' << p.y;
        if (p.phase) o << " phase " << int(p.phase);
        if (p.counter) o << " counter " << int(p.counter);
        // The image is left out when it equals the kind's placed image, which readObject fills in
        // by default.
        if (!kindRow(p.kind) || int(p.image) != kindImage(p.kind)) o << " image " << p.image;
        o << '\n';
    }
    return o.str();
}
