#include "level_file.h"

#include <cstring>
#include <sstream>

const char* const kKindNames[22] = {
    "lamp-right", "lamp-left", "fist",      "house",       "iceman",  "disk",
    "waterfly",   "slab",      "up-arrow",  "right-arrow", "station", "beer",
    "down-arrow", "bus-left",  "bus-right", "hway",        "vway",    "firtree",
    "left-arrow", "enemy",     "scorebar",  "invisible"};

int kindByName(const std::string& name) {
    for (int k = 0; k < 22; ++k)
        if (name == kKindNames[k]) return k;
    return -1;
}

namespace {

bool readInt(std::istringstream& in, long lo, long hi, long& v) {
    std::string t;
    if (!(in >> t)) return false;
    char* end = nullptr;
    v = std::strtol(t.c_str(), &end, 10);
    return end && *end == 0 && !t.empty() && v >= lo && v <= hi;
}

}  // namespace

bool parseLevelText(const std::string& text, const KindImageFn& kindImage, LevelRecord& out,
                    std::string& error) {
    std::memset(&out, 0, sizeof out);
    bool haveBounds = false, haveStart = false, haveFinish = false;
    out.backColour = 8;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        long a, b, c, d;
        const long lo = -32768, hi = 32767;
        if (word == "bounds") {
            if (!readInt(in, lo, hi, a) || !readInt(in, lo, hi, b) || !readInt(in, lo, hi, c) ||
                !readInt(in, lo, hi, d))
                return fail("bounds needs four numbers");
            if (a > c || b > d) return fail("bounds: left above right or top above bottom");
            out.boundLeft = int16_t(a), out.boundTop = int16_t(b);
            out.boundRight = int16_t(c), out.boundBottom = int16_t(d);
            haveBounds = true;
        } else if (word == "start" || word == "finish") {
            if (!readInt(in, lo, hi, a) || !readInt(in, lo, hi, b))
                return fail(word + " needs x and y");
            if (word == "start")
                out.startX = int16_t(a), out.startY = int16_t(b), haveStart = true;
            else
                out.finishX = int16_t(a), out.finishY = int16_t(b), haveFinish = true;
        } else if (word == "back") {
            if (!readInt(in, 0, 255, a)) return fail("back needs a colour 0..255");
            out.backColour = uint8_t(a);
        } else if (word == "reserved") {
            if (!readInt(in, 0, 255, a)) return fail("reserved needs a byte");
            out.reserved = uint8_t(a);
        } else {
            int kind = kindByName(word);
            if (kind < 0) return fail("unknown word '" + word + "'");
            if (out.objectCount >= kMaxObjects) return fail("more than 250 objects");
            if (!readInt(in, lo, hi, a) || !readInt(in, lo, hi, b))
                return fail(word + " needs x and y");
            PlacedObject& o = out.objects[out.objectCount];
            o.x = int16_t(a), o.y = int16_t(b), o.kind = uint8_t(kind);
            int image = kindImage(kind);
            if (image < 0) return fail("no image for " + word);
            o.image = uint16_t(image);
            std::string key;
            while (in >> key) {
                if (key == "phase" && readInt(in, 0, 255, c))
                    o.phase = uint8_t(c);
                else if (key == "counter" && readInt(in, 0, 255, c))
                    o.counter = uint8_t(c);
                else if (key == "image" && readInt(in, 0, 65535, c))
                    o.image = uint16_t(c);
                else
                    return fail("bad object field '" + key + "'");
            }
            ++out.objectCount;
        }
    }
    if (!haveBounds || !haveStart || !haveFinish) {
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
    if (r.reserved) o << "reserved " << int(r.reserved) << '\n';
    int count = r.objectCount > kMaxObjects ? kMaxObjects : r.objectCount;
    for (int i = 0; i < count; ++i) {
        const PlacedObject& p = r.objects[i];
        if (p.kind < 22)
            o << kKindNames[p.kind];
        else
            o << "# kind " << int(p.kind);
        o << ' ' << p.x << ' ' << p.y;
        if (p.phase) o << " phase " << int(p.phase);
        if (p.counter) o << " counter " << int(p.counter);
        if (p.kind >= 22 || int(p.image) != kindImage(p.kind)) o << " image " << p.image;
        o << '\n';
    }
    return o.str();
}
