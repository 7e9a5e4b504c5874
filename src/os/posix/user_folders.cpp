// The user's folders: the environment first, then the files of the desktop's conventions,
// then the home folder. A relative path in any of them is no valid setting and is ignored.
#include "os/posix/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "os/posix/internal.h"

namespace {

// Resolves folders by trying one source after another: a lookup without a usable absolute path
// returns an empty string, and its caller moves on to the next. Since home() ends at "/", the data
// and pictures folders are never empty. Nothing is cached or checked for existence.
bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && absolute(v) ? std::string(v) : std::string();
}

std::string home() {
    std::string h = environment("HOME");
    if (!h.empty()) return h;
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && absolute(pw->pw_dir) ? std::string(pw->pw_dir) : std::string("/");
}

std::string configHome() {
    const std::string c = environment("XDG_CONFIG_HOME");
    return c.empty() ? home() + "/.config" : c;
}

// A line of user-dirs.dirs: NAME="$HOME/folder" or NAME="/absolute/folder".
std::string userDirsEntry(const std::string& key) {
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // Comparing the "=" too keeps a longer name that begins with the key from matching;
        // comment lines fail here as well.
        if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        // With home /home/u, "$HOME/Pics" in quotes has its closing quote at 11, is cut to 10
        // characters, and becomes /home/u/Pics.
        if (value.rfind("$HOME", 0) == 0) value = home() + value.substr(5);
        if (absolute(value)) return value;
    }
    return "";
}

}  // namespace

std::string userDataHome() {
    const std::string d = environment("XDG_DATA_HOME");
    return d.empty() ? home() + "/.local/share" : d;
}

std::string userPicturesFolder() {
    std::string p = environment("XDG_PICTURES_DIR");
    if (p.empty()) p = userDirsEntry("XDG_PICTURES_DIR");
    return p.empty() ? home() : p;
}

std::string posixProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so the string takes its length from n; a failed call gives
    // "".
    return n <= 0 ? std::string() : std::string(buf, size_t(n));
}

std::string programFolder() {
    const std::string path = posixProgramPath();
    const size_t slash = path.rfind('/');
    // A program directly in the root keeps its slash: /game gives "/", while /opt/bin/game gives
    // /opt/bin.
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}
