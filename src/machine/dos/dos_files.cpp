// DOS files on the host's file system. Names are paths relative to the working folder
// (or absolute) exactly as the program builds them; they never pass through a shell. The
// DOS file system ignores case, so a name that does not exist as given is looked up again
// in its directory without regard to case. The working folder is the current directory,
// or, for an installed program started away from its data, the user's folder, with the
// shipped folder under it for files opened for reading only.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include <array>
#include <filesystem>
#include <system_error>

#include "machine/core.h"
#include "machine/devices/device.h"
#include "machine/devices/signals.h"

namespace {

constexpr int kFirstHandle = 5;  // 0-4 are the standard devices
std::array<int, 32> fds;         // host descriptor per handle, -1 when free
std::string workFolder;          // where relative names are: "" for the current directory
std::string readOnlyFolder;      // where reads look next: "" for nowhere

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The existing file a DOS name refers to, or "" when there is none.
std::string resolve(const std::string& name) {
    if (name.empty()) return "";
    if (exists(name)) return name;
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return "";
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, base.c_str()) == 0 && (best.empty() || best > e->d_name))
            best = e->d_name;
    }
    closedir(d);
    if (best.empty()) return "";
    return slash == std::string::npos ? best : (slash == 0 ? "/" : dir + "/") + best;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A relative name in a folder ("" for the current directory); absolute names stay.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty() || name[0] == '/') return name;
    return folder + "/" + name;
}

std::string inWorkFolder(const std::string& name) { return resolve(inFolder(workFolder, name)); }

// Whether the current directory holds any of the files of the shipped folder.
bool holdsShippedFile(const std::string& shipped) {
    DIR* d = opendir(shipped.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        const std::string here = resolve(e->d_name);
        if (!here.empty() && stat(here.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found = true;
    }
    closedir(d);
    return found;
}

// The user's folder and its parents are made private to the user, as a data folder of
// the desktop's is; the seeded files are copied whole under a temporary name and then
// renamed, so that a run that is stopped midway never leaves half a file.
void prepareUserFolder(const MachineConfig::DataFolders& folders) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path partial;
    for (const fs::path& part : fs::path(folders.user)) {
        partial /= part;
        if (!isDirectory(partial.string())) mkdir(partial.c_str(), 0700);
    }
    for (const std::string& name : folders.seeded) {
        const std::string from = resolve(inFolder(folders.shipped, name));
        const std::string to = inFolder(folders.user, name);
        if (from.empty() || !resolve(to).empty()) continue;
        const std::string temporary = to + ".new";
        if (fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec))
            fs::rename(temporary, to, ec);
        if (ec) fs::remove(temporary, ec);
    }
}

int* slot(int handle) {
    int i = handle - kFirstHandle;
    if (i < 0 || i >= int(fds.size()) || fds[size_t(i)] < 0) return nullptr;
    return &fds[size_t(i)];
}

int adopt(int fd) {
    if (fd < 0) return -1;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) {
            fds[i] = fd;
            return kFirstHandle + int(i);
        }
    }
    close(fd);  // DOS is out of handles
    return -1;
}

// Every file the program opens or creates is opened here, and only a regular file, reached
// directly or through links. A directory, a FIFO, a device or a socket is a file that
// cannot be opened: it is not opened at all when it is there already, and one that appears
// in its place meanwhile is let go at once, opened without waiting (a FIFO without a
// writer) and without becoming a controlling terminal. Reads and writes of the handle then
// wait as a disk's do.
int openFile(const std::string& path, int flags) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return adopt(fd);
}

// Power-on closes what the last run left open and takes the run's data folders.
void reset(const MachineConfig& cfg) {
    const MachineConfig::DataFolders& folders = cfg.folders;
    static bool first = true;
    for (int& fd : fds) {
        if (!first && fd >= 0) close(fd);
        fd = -1;
    }
    first = false;
    workFolder.clear();
    readOnlyFolder.clear();
    if (!isDirectory(folders.shipped)) return;
    readOnlyFolder = folders.shipped;
    if (holdsShippedFile(folders.shipped) || folders.user.empty()) return;
    workFolder = folders.user;
    prepareUserFolder(folders);
}

}  // namespace

const Device dosFiles = {reset, nullptr, nullptr, 0, 0, nullptr, nullptr};

int dosOpen(const std::string& name, bool write) {
    std::string path = inWorkFolder(name);
    if (path.empty() && !write && !readOnlyFolder.empty())
        path = resolve(inFolder(readOnlyFolder, name));
    if (path.empty()) return -1;
    return openFile(path, write ? O_RDWR : O_RDONLY);
}

int dosCreate(const std::string& name) {
    if (name.empty()) return -1;
    std::string path = inWorkFolder(name);
    if (path.empty()) path = inFolder(workFolder, name);
    return openFile(path, O_RDWR | O_CREAT | O_TRUNC);
}

int32_t dosRead(int handle, void* buf, uint32_t bytes) {
    int* fd = slot(handle);
    if (!fd) return -1;
    if (bytes > INT32_MAX) bytes = INT32_MAX;
    auto p = static_cast<uint8_t*>(buf);
    uint32_t got = 0;
    while (got < bytes) {
        ssize_t n = read(*fd, p + got, bytes - got);
        if (n < 0) {
            if (errno == EINTR) {
                signalsCheck();  // cut short by a signal: it may end the program here
                continue;
            }
            return -1;
        }
        if (n == 0) break;
        got += uint32_t(n);
    }
    return int32_t(got);
}

int32_t dosWrite(int handle, const void* buf, uint32_t bytes) {
    int* fd = slot(handle);
    if (!fd) return -1;
    if (bytes > INT32_MAX) bytes = INT32_MAX;
    auto p = static_cast<const uint8_t*>(buf);
    uint32_t put = 0;
    while (put < bytes) {
        ssize_t n = write(*fd, p + put, bytes - put);
        if (n < 0) {
            if (errno == EINTR) {
                signalsCheck();  // cut short by a signal: it may end the program here
                continue;
            }
            return -1;
        }
        put += uint32_t(n);
    }
    return int32_t(put);
}

int32_t dosSeek(int handle, int32_t pos) {
    int* fd = slot(handle);
    if (!fd || pos < 0) return -1;
    off_t r = lseek(*fd, pos, SEEK_SET);
    return r < 0 ? -1 : int32_t(r);
}

int32_t dosFileSize(int handle) {
    int* fd = slot(handle);
    struct stat st;
    if (!fd || fstat(*fd, &st) != 0 || st.st_size > INT32_MAX) return -1;
    return int32_t(st.st_size);
}

bool dosFlush(int handle) {
    int* fd = slot(handle);
    return fd && fsync(*fd) == 0;
}

bool dosClose(int handle) {
    int* fd = slot(handle);
    if (!fd) return false;
    int r = close(*fd);
    *fd = -1;
    return r == 0;
}

bool dosDelete(const std::string& name) {
    std::string path = inWorkFolder(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool dosRename(const std::string& from, const std::string& to) {
    std::string src = inWorkFolder(from);
    if (src.empty() || to.empty()) return false;
    std::string dst = inWorkFolder(to);
    if (dst.empty()) dst = inFolder(workFolder, to);
    return rename(src.c_str(), dst.c_str()) == 0;
}

bool dosFileExists(const std::string& name) {
    std::string path = inWorkFolder(name);
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
