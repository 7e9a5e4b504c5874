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

// Ranks of the folders, from the bottom. Folders of one rank may not include each other; a
// folder includes only from ranks below its own, and from itself. "hosts/*" and "os/*" stand
// for every host and every operating system, so that a new one is a folder and nothing more.
//   the machine: its interfaces and core, the devices, the BIOS and DOS services, the
//   scheduler and the power-on; the operating systems; what the hosts share, the hosts;
//   the program's subsystems; the product's main on each host.
const std::map<std::string, int> kFolderRank = {
    {"machine", 0},      {"machine/devices", 1}, {"machine/bios", 2},
    {"machine/dos", 2},  {"machine/run", 3},     {"os/*", 4},
    {"hosts/common", 5}, {"hosts/*", 6},         {"shell", 10},
    {"graphics", 10},    {"input", 11},          {"background", 11},
    {"game", 12},        {"editor", 13},         {"app", 14},
};
constexpr int kMainRank = 15;  // src/main*.cpp, the product on each of its hosts

// The machine's headers that are seen beyond it: pc.h by the whole program, the others by
// the hosts, the operating systems and the product's main.
const char* const kProgramHeader = "machine/pc.h";
const std::set<std::string> kMachineInterfaces = {"machine/machine.h", "machine/host.h",
                                                  "machine/os.h"};

// ---- The sources --------------------------------------------------------------------------

struct Include {
    int line;
    std::string target;  // as written, relative to src/
};
struct Source {
    std::vector<Include> includes;        // "..." includes
    std::vector<Include> systemIncludes;  // <...> includes
    std::vector<int> externLines;         // extern declarations
    std::vector<int> weakLines;           // weak symbols
};
using Tree = std::map<std::string, Source>;  // by path relative to src/

Tree readTree(const fs::path& src) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    static const std::regex externDecl(R"(^\s*extern\s)");
    static const std::regex weak(
        R"((^\s*#\s*pragma\s+weak\b)|__attribute__\s*\(\(\s*weak|gnu::\s*weak)");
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
            if (std::regex_search(text, m, angled)) s.systemIncludes.push_back({n, m[1]});
            if (ext == ".cpp" && std::regex_search(text, externDecl)) s.externLines.push_back(n);
            if (std::regex_search(text, weak)) s.weakLines.push_back(n);
        }
    }
    return tree;
}

// The folder a file is in, relative to src/: "game", "machine/devices", "" for src/ itself.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The top folder of a file: "machine", "hosts", "os", or one of the program's subsystems.
std::string areaOf(const std::string& path) {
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

// The rank of a file, or -1 when the layers do not place it.
int rankOf(const std::string& path) {
    const std::string folder = folderOf(path);
    if (folder.empty()) return stemOf(path).rfind("main", 0) == 0 ? kMainRank : -1;
    auto it = kFolderRank.find(folder);
    if (it == kFolderRank.end() && folder.find('/') == folder.rfind('/'))
        it = kFolderRank.find(areaOf(path) + "/*");
    return it == kFolderRank.end() ? -1 : it->second;
}

// ---- The rules ----------------------------------------------------------------------------

using Faults = std::vector<std::string>;

std::string where(const std::string& file, int line) {
    return "src/" + file + ":" + std::to_string(line);
}

// Whether a header of the machine, a host or an operating system may be included from a
// file of another top folder: pc.h by the whole program; the machine's interfaces and the
// operating systems' headers by the hosts, the operating systems and the product's main;
// a host's headers by the product's main alone.
bool headerVisible(const std::string& from, const std::string& header) {
    const std::string fa = areaOf(from), fb = areaOf(header);
    const bool main = rankOf(from) == kMainRank;
    const bool outside = main || fa == "hosts" || fa == "os";
    if (fa == fb || header == kProgramHeader) return true;
    if (fb == "machine") return outside && kMachineInterfaces.count(header);
    if (fb == "os") return outside;
    if (fb == "hosts") return main;
    return true;
}

std::string includeFault(const std::string& from, const std::string& to) {
    const int a = rankOf(from), b = rankOf(to);
    if (a < 0 || b < 0) return "";  // reported as a file the layers do not place
    if (!headerVisible(from, to)) return "a header kept for its own part of the program";
    const std::string fa = folderOf(from), fb = folderOf(to);
    if (fa == fb) return "";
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

// The operating system's own headers, which the machine leaves to the table of os.h: the
// POSIX ones, the Windows ones, and the standard library's file system.
bool systemHeader(const std::string& header) {
    static const std::set<std::string> names = {
        "unistd.h", "fcntl.h",   "dirent.h", "signal.h",  "csignal", "pthread.h",
        "pwd.h",    "strings.h", "poll.h",   "windows.h", "io.h",    "filesystem",
    };
    return names.count(header) || header.rfind("sys/", 0) == 0;
}

Faults headerFaults(const Tree& tree) {
    Faults faults;
    for (const auto& [file, s] : tree) {
        const bool windowHost = file.rfind("hosts/sdl/", 0) == 0;
        const bool machine = areaOf(file) == "machine";
        for (const Include& inc : s.systemIncludes) {
            if (!windowHost && inc.target.rfind("SDL", 0) == 0)
                faults.push_back(where(file, inc.line) + ": SDL outside the window host");
            if (machine && systemHeader(inc.target))
                faults.push_back(where(file, inc.line) + ": the operating system's <" + inc.target +
                                 "> in the machine");
        }
        for (int line : s.externLines)
            faults.push_back(where(file, line) + ": extern declaration outside a header");
    }
    return faults;
}

// A weak symbol resolves to nothing where it is missing, which no build notices.
Faults weakFaults(const Tree& tree, const std::string& root) {
    Faults faults;
    for (const auto& [file, s] : tree)
        for (int line : s.weakLines)
            faults.push_back(root + file + ":" + std::to_string(line) + ": a weak symbol");
    return faults;
}

// Every source is named in a build list that names its sources one by one: the
// CMakeLists.txt of its folder, or of a folder above it (up to root). A file left out
// would build nowhere.
Faults buildListFaults(const fs::path& root, const std::string& label) {
    Faults faults;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
        const std::string name =
            std::regex_replace(e.path().filename().string(), std::regex("\\."), "\\.");
        const std::regex named("(^|[\\s(/])" + name + "([\\s)]|$)");
        bool listed = false;
        for (fs::path folder = e.path().parent_path();; folder = folder.parent_path()) {
            std::ifstream in(folder / "CMakeLists.txt");
            const std::string list((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            listed = std::regex_search(list, named);
            if (listed || folder == root || !folder.has_relative_path()) break;
        }
        if (!listed)
            faults.push_back(label + fs::relative(e.path(), root).generic_string() +
                             ": in no build list");
    }
    return faults;
}

Faults allFaults(const fs::path& src) {
    const Tree tree = readTree(src);
    Faults faults = layerFaults(tree);
    for (const Faults& more : {circleFaults(tree), headerFaults(tree), weakFaults(tree, "src/"),
                               buildListFaults(src, "src/")})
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

TEST(Layers, EveryTestSourceIsBuilt) {
    const Faults faults = buildListFaults(fs::path(SOURCE_DIR) / "tests", "tests/");
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, NoWeakSymbolBesideTheProgram) {
    for (const char* root : {"tools", "tests", "bench", "fuzz"}) {
        const Faults faults =
            weakFaults(readTree(fs::path(SOURCE_DIR) / root), root + std::string("/"));
        EXPECT_TRUE(faults.empty()) << joined(faults);
    }
}

// A small tree with one fault of each kind beside includes that are in order.
TEST(Layers, TheCheckFindsEachKindOfFault) {
    const fs::path root = fs::temp_directory_path() / ("layers_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::map<std::string, std::string> files = {
        {"main.cpp", "#include \"app/program.h\"\n#include \"machine/host.h\"\n"},
        {"app/program.h", ""},
        {"app/program.cpp", "#include \"app/program.h\"\n#include \"game/hero.h\"\n"},
        {"game/hero.h", "#include \"graphics/draw.h\"\n#include \"machine/pc.h\"\n"},
        {"game/hero.cpp", "#include \"editor/a.h\"\n"},
        {"graphics/draw.h", ""},
        {"graphics/internal.h", ""},
        {"graphics/draw.cpp", "#include \"graphics/internal.h\"\n"},
        {"input/keys.cpp", "#include \"graphics/internal.h\"\n#include \"background/xms.h\"\n"},
        {"background/xms.h", ""},
        {"editor/a.h", ""},
        {"editor/a.cpp", "#include \"editor/b.h\"\n"},
        {"editor/b.h", ""},
        {"editor/b.cpp", "#include \"editor/a.h\"\n#include \"machine/core.h\"\n"},
        {"machine/pc.h", ""},
        {"machine/host.h", ""},
        {"machine/core.h", "#include \"machine/pc.h\"\n"},
        {"machine/core.cpp", "#include \"machine/run/scheduler.h\"\n"},
        {"machine/run/scheduler.h", ""},
        {"os/posix/folders.h", ""},
        {"hosts/common/place.h", ""},
        {"hosts/sdl/host_sdl.h", "#include \"machine/host.h\"\n"},
        {"hosts/sdl/host_sdl.cpp", "#include <SDL.h>\n#include \"hosts/common/place.h\"\n"},
        {"hosts/web/host_web.cpp",
         "#include \"os/posix/folders.h\"\n#include \"hosts/sdl/host_sdl.h\"\n"},
        {"machine/devices/vga.cpp", "#include <SDL2/SDL.h>\nextern int clockCount;\n"},
        {"machine/dos/files.cpp",
         "#include <cstdint>\n#include <sys/stat.h>\n#include <unistd.h>\n"},
        {"os/posix/files.cpp", "#include <sys/stat.h>\n#include <unistd.h>\n"},
        {"os/posix/signals.cpp", "#include <csignal>\n#pragma weak pthread_kill\n"},
        {"hosts/web/page.cpp",
         "int f() __attribute__(("
         "weak));\n"},
        {"sound/beep.cpp", ""},
        {"shell/switches.cpp", ""},
        {"shell/texts.cpp", ""},
        {"shell/CMakeLists.txt", "add_library(shell STATIC switches.cpp\n  texts_old.cpp)\n"},
    };
    // Each folder's build list names its sources, but for the one given above.
    std::map<fs::path, std::string> lists;
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
        if (fs::path(name).extension() == ".cpp")
            lists[fs::path(name).parent_path()] += " " + fs::path(name).filename().string();
    }
    for (const auto& [folder, names] : lists)
        if (!files.count((folder / "CMakeLists.txt").generic_string()))
            std::ofstream(root / folder / "CMakeLists.txt")
                << "add_library(x STATIC" << names << ")\n";
    const std::string found = joined(allFaults(root));
    fs::remove_all(root);
    for (const char* fault : {
             "src/game/hero.cpp:1: includes editor/a.h, a higher layer",
             "src/input/keys.cpp:1: includes graphics/internal.h, another folder's internal header",
             "src/input/keys.cpp:2: includes background/xms.h, a folder of the same layer",
             "src/editor/b.cpp:2: includes machine/core.h, a header kept for its own part",
             "src/machine/core.cpp:1: includes machine/run/scheduler.h, a higher layer",
             "src/hosts/web/host_web.cpp:2: includes hosts/sdl/host_sdl.h, a folder of the same",
             "circle: editor/a -> editor/b -> editor/a",
             "src/machine/devices/vga.cpp:1: SDL outside the window host",
             "src/machine/devices/vga.cpp:2: extern declaration outside a header",
             "src/sound/beep.cpp: in no layer",
             "src/machine/dos/files.cpp:2: the operating system's <sys/stat.h> in the machine",
             "src/machine/dos/files.cpp:3: the operating system's <unistd.h> in the machine",
             "src/os/posix/signals.cpp:2: a weak symbol",
             "src/hosts/web/page.cpp:1: a weak symbol",
             "src/shell/texts.cpp: in no build list",
         })
        EXPECT_NE(found.find(fault), std::string::npos) << fault << "\nin:\n" << found;
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 15) << found;
}

}  // namespace
