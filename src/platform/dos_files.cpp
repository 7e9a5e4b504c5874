// DOS files on the host's file system. Names are paths relative to the current directory
// (or absolute) exactly as the program builds them; they never pass through a shell. The
// DOS file system ignores case, so a name that does not exist as given is looked up again
// in its directory without regard to case.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include <array>

#include "platform/internal.h"

namespace {

constexpr int kFirstHandle = 5;  // 0-4 are the standard devices
std::array<int, 32> fds;         // host descriptor per handle, -1 when free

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

int* slot(int handle) {
    int i = handle - kFirstHandle;
    if (i < 0 || i >= int(fds.size()) || fds[size_t(i)] < 0) return nullptr;
    return &fds[size_t(i)];
}

// A name the host opens becomes a handle, whatever it is: a directory opened for reading
// gives a handle whose every read fails (an operating-system read error).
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

}  // namespace

void dosFilesReset() {
    static bool first = true;
    for (int& fd : fds) {
        if (!first && fd >= 0) close(fd);
        fd = -1;
    }
    first = false;
}

int dosOpen(const std::string& name, bool write) {
    std::string path = resolve(name);
    if (path.empty()) return -1;
    return adopt(open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC));
}

int dosCreate(const std::string& name) {
    if (name.empty()) return -1;
    std::string path = resolve(name);
    if (path.empty()) path = name;
    return adopt(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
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
            if (errno == EINTR) continue;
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
            if (errno == EINTR) continue;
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
    std::string path = resolve(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool dosRename(const std::string& from, const std::string& to) {
    std::string src = resolve(from);
    if (src.empty() || to.empty()) return false;
    std::string dst = resolve(to);
    if (dst.empty()) dst = to;
    return rename(src.c_str(), dst.c_str()) == 0;
}

bool dosFileExists(const std::string& name) {
    std::string path = resolve(name);
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
