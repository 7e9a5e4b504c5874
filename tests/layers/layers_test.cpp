// The layers of the program's sources, as ARCHITECTURE.md draws them, kept by a check over
// every #include line under src/: no file includes one from a higher layer, no two file
// pairs include each other (directly or round a longer circle), internal headers stay in
// their folder, SDL stays in the window host, and no source declares another's names with
// extern, so that the include lines are every call between files that the check can see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- The layers ---------------------------------------------------------------------------

// Ranks from the bottom. Folders of one rank may not include each other; a folder includes
// only from ranks below its own, and from itself.
constexpr int kPlatformTop = 9;
const std::map<std::string, int> kFolderRank = {
    {"shell", 10}, {"graphics", 10}, {"input", 11}, {"background", 11},
    {"game", 12},  {"editor", 13},   {"app", 14},
};
constexpr int kMainRank = 15;  // src/main*.cpp, the product on each of its hosts

// Where a platform file may be included from beyond the platform.
enum class Seen { platform, program, top };

struct PlatformFile {
    const char* stem;  // file name without extension; a trailing '*' matches any rest
    int rank;
    Seen seen;
};

// The platform, bottom up: the interfaces, the core (clock, vectors, delivery,
// termination), the devices, the scheduler over the device table, the BIOS and DOS services
// that wait, the machine's run, and the hosts with the helpers only hosts and the product's
// main use (PNG files, the desktop user's folders, the picture's place in a window).
const PlatformFile kPlatformFiles[] = {
    {"pc", 0, Seen::program},
    {"machine", 0, Seen::top},
    {"host", 0, Seen::top},
    {"core", 1, Seen::platform},
    {"device", 2, Seen::platform},
    {"timer_chip", 2, Seen::platform},
    {"vga*", 2, Seen::platform},
    {"keyboard_ctl", 2, Seen::platform},
    {"mouse_driver", 2, Seen::platform},
    {"xms_driver", 2, Seen::platform},
    {"memory", 2, Seen::platform},
    {"interrupt_ctl", 2, Seen::platform},
    {"dos_files", 2, Seen::platform},
    {"signals", 2, Seen::platform},
    {"scheduler", 3, Seen::platform},
    {"services", 4, Seen::platform},
    {"bios*", 4, Seen::platform},
    {"dos_console", 4, Seen::platform},
    {"run", 5, Seen::platform},
    {"scripted", kPlatformTop, Seen::top},
    {"png_writer", kPlatformTop, Seen::top},
    {"user_folders", kPlatformTop, Seen::top},
    {"screen_window", kPlatformTop, Seen::platform},
    {"pc_keys", kPlatformTop, Seen::platform},
    {"host_*", kPlatformTop, Seen::top},
};

// ---- The sources --------------------------------------------------------------------------

struct Include {
    int line;
    std::string target;  // as written, relative to src/
};
struct Source {
    std::vector<Include> includes;  // "..." includes
    std::vector<int> sdlLines;      // <SDL...> includes
    std::vector<int> externLines;   // extern declarations
};
using Tree = std::map<std::string, Source>;  // by path relative to src/

Tree readTree(const fs::path& src) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex sdl(R"(^\s*#\s*include\s*<SDL)");
    static const std::regex externDecl(R"(^\s*extern\s)");
    Tree tree;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        Source& s = tree[fs::relative(e.path(), src).generic_string()];
        std::ifstream in(e.path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            std::smatch m;
            if (std::regex_search(text, m, quoted)) s.includes.push_back({n, m[1]});
            if (std::regex_search(text, sdl)) s.sdlLines.push_back(n);
            if (ext == ".cpp" && std::regex_search(text, externDecl)) s.externLines.push_back(n);
        }
    }
    return tree;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string stemOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// A file and its header are one module: "game/hero" for game/hero.h and game/hero.cpp.
std::string moduleOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

const PlatformFile* platformFile(const std::string& path) {
    const std::string stem = stemOf(path);
    for (const PlatformFile& p : kPlatformFiles) {
        const std::string s = p.stem;
        const bool match =
            s.back() == '*' ? stem.compare(0, s.size() - 1, s, 0, s.size() - 1) == 0 : stem == s;
        if (match) return &p;
    }
    return nullptr;
}

// The rank of a file, or -1 when the layers do not place it.
int rankOf(const std::string& path) {
    if (folderOf(path).empty()) return stemOf(path).rfind("main", 0) == 0 ? kMainRank : -1;
    const std::string folder = folderOf(path);
    if (folder == "platform") {
        const PlatformFile* p = platformFile(path);
        return p ? p->rank : -1;
    }
    const auto it = kFolderRank.find(folder);
    return it == kFolderRank.end() ? -1 : it->second;
}

// ---- The rules ----------------------------------------------------------------------------

using Faults = std::vector<std::string>;

std::string where(const std::string& file, int line) {
    return "src/" + file + ":" + std::to_string(line);
}

// A platform header seen from outside the platform: pc.h by the whole program, the
// machine, the host table and the hosts only by the product's main.
bool platformHeaderVisible(const std::string& from, const std::string& header) {
    const PlatformFile* p = platformFile(header);
    if (!p) return false;
    if (p->seen == Seen::program) return true;
    return p->seen == Seen::top && rankOf(from) == kMainRank;
}

std::string includeFault(const std::string& from, const std::string& to) {
    const int a = rankOf(from), b = rankOf(to);
    if (a < 0 || b < 0) return "";  // reported as a file the layers do not place
    const std::string fa = folderOf(from), fb = folderOf(to);
    if (fb == "platform" && fa != "platform" && !platformHeaderVisible(from, to))
        return "a platform header kept for the platform's own files";
    if (fa == fb) return fa == "platform" && b > a ? "a higher layer of the platform" : "";
    if (to.size() > 11 && to.compare(to.size() - 11, 11, "/internal.h") == 0)
        return "another folder's internal header";
    if (b >= a) return b == a ? "a folder of the same layer" : "a higher layer";
    return "";
}

Faults layerFaults(const Tree& tree) {
    Faults faults;
    for (const auto& [file, s] : tree) {
        if (rankOf(file) < 0) faults.push_back("src/" + file + ": in no layer");
        for (const Include& inc : s.includes) {
            const std::string why = includeFault(file, inc.target);
            if (!why.empty())
                faults.push_back(where(file, inc.line) + ": includes " + inc.target + ", " + why);
        }
    }
    return faults;
}

// Circles among the modules, each reported once as the path round it.
Faults circleFaults(const Tree& tree) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [file, s] : tree) {
        auto& out = edges[moduleOf(file)];
        for (const Include& inc : s.includes)
            if (moduleOf(inc.target) != moduleOf(file) && tree.count(inc.target))
                out.insert(moduleOf(inc.target));
    }
    Faults faults;
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& m) {
        state[m] = 1;
        path.push_back(m);
        for (const std::string& next : edges[m]) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                faults.push_back("circle: " + circle + next);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[m] = 2;
    };
    for (const auto& [m, out] : edges)
        if (state[m] == 0) visit(m);
    return faults;
}

Faults sdlAndExternFaults(const Tree& tree) {
    Faults faults;
    for (const auto& [file, s] : tree) {
        const bool windowHost = file.rfind("platform/host_sdl", 0) == 0;
        for (int line : s.sdlLines)
            if (!windowHost) faults.push_back(where(file, line) + ": SDL outside the window host");
        for (int line : s.externLines)
            faults.push_back(where(file, line) + ": extern declaration outside a header");
    }
    return faults;
}

Faults allFaults(const fs::path& src) {
    const Tree tree = readTree(src);
    Faults faults = layerFaults(tree);
    for (const Faults& more : {circleFaults(tree), sdlAndExternFaults(tree)})
        faults.insert(faults.end(), more.begin(), more.end());
    return faults;
}

std::string joined(const Faults& faults) {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
}

// ---- Tests --------------------------------------------------------------------------------

TEST(Layers, TheProgramKeepsItsLayers) {
    const Faults faults = allFaults(fs::path(SOURCE_DIR) / "src");
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A small tree with one fault of each kind beside includes that are in order.
TEST(Layers, TheCheckFindsEachKindOfFault) {
    const fs::path root = fs::temp_directory_path() / ("layers_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::map<std::string, std::string> files = {
        {"main.cpp", "#include \"app/program.h\"\n#include \"platform/host.h\"\n"},
        {"app/program.h", ""},
        {"app/program.cpp", "#include \"app/program.h\"\n#include \"game/hero.h\"\n"},
        {"game/hero.h", "#include \"graphics/draw.h\"\n#include \"platform/pc.h\"\n"},
        {"game/hero.cpp", "#include \"editor/a.h\"\n"},
        {"graphics/draw.h", ""},
        {"graphics/internal.h", ""},
        {"graphics/draw.cpp", "#include \"graphics/internal.h\"\n"},
        {"input/keys.cpp", "#include \"graphics/internal.h\"\n#include \"background/xms.h\"\n"},
        {"background/xms.h", ""},
        {"editor/a.h", ""},
        {"editor/a.cpp", "#include \"editor/b.h\"\n"},
        {"editor/b.h", ""},
        {"editor/b.cpp", "#include \"editor/a.h\"\n#include \"platform/core.h\"\n"},
        {"platform/pc.h", ""},
        {"platform/host.h", ""},
        {"platform/core.h", "#include \"platform/pc.h\"\n"},
        {"platform/core.cpp", "#include \"platform/scheduler.h\"\n"},
        {"platform/scheduler.h", ""},
        {"platform/host_sdl.cpp", "#include <SDL.h>\n"},
        {"platform/vga.cpp", "#include <SDL2/SDL.h>\nextern int clockCount;\n"},
        {"sound/beep.cpp", ""},
    };
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    const std::string found = joined(allFaults(root));
    fs::remove_all(root);
    for (const char* fault : {
             "src/game/hero.cpp:1: includes editor/a.h, a higher layer",
             "src/input/keys.cpp:1: includes graphics/internal.h, another folder's internal header",
             "src/input/keys.cpp:2: includes background/xms.h, a folder of the same layer",
             "src/editor/b.cpp:2: includes platform/core.h, a platform header kept for the",
             "src/platform/core.cpp:1: includes platform/scheduler.h, a higher layer of the",
             "circle: editor/a -> editor/b -> editor/a",
             "src/platform/vga.cpp:1: SDL outside the window host",
             "src/platform/vga.cpp:2: extern declaration outside a header",
             "src/sound/beep.cpp: in no layer",
         })
        EXPECT_NE(found.find(fault), std::string::npos) << fault << "\nin:\n" << found;
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 9) << found;
}

}  // namespace
