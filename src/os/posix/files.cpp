// Files, names and the console on a POSIX system. An open file is its descriptor; names
// pass straight to the system calls, never through a shell.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "os/posix/internal.h"

struct OsFile {
    int fd;
};

namespace {

int64_t transferred(ssize_t n) {
    if (n >= 0) return int64_t(n);
    return errno == EINTR ? kOsInterrupted : kOsFailed;
}

OsFileId idOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int openFlags(OsOpen mode) {
    switch (mode) {
    case OsOpen::Read: return O_RDONLY;
    case OsOpen::ReadWrite: return O_RDWR;
    case OsOpen::Create: return O_RDWR | O_CREAT | O_TRUNC;
    case OsOpen::CreateNew: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return O_RDONLY;
}

// The folder a path is in, for committing a rename in it.
std::string folderOf(const char* path) {
    const std::string p = path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

}  // namespace

// A name that is there already and is no regular file is not opened at all, and one that
// appears in its place meanwhile is let go at once: opened without waiting (a FIFO without
// a writer) and without becoming a controlling terminal. Reads and writes then wait as a
// disk's do.
OsFile* posixOpen(const char* path, OsOpen mode) {
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    const int fd = open(path, openFlags(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return new OsFile{fd};
}

int64_t posixRead(OsFile* f, void* buf, size_t bytes) {
    return transferred(read(f->fd, buf, bytes));
}

int64_t posixWrite(OsFile* f, const void* buf, size_t bytes) {
    return transferred(write(f->fd, buf, bytes));
}

int64_t posixSeek(OsFile* f, uint64_t pos) {
    const off_t r = lseek(f->fd, off_t(pos), SEEK_SET);
    return r < 0 ? kOsFailed : int64_t(r);
}

int64_t posixSize(OsFile* f) {
    struct stat st;
    return fstat(f->fd, &st) != 0 ? kOsFailed : int64_t(st.st_size);
}

bool posixFlush(OsFile* f) { return fsync(f->fd) == 0; }

bool posixClose(OsFile* f) {
    const int r = close(f->fd);
    delete f;
    return r == 0;
}

bool posixIdentity(OsFile* f, OsFileId& id) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return false;
    id = idOf(st);
    return true;
}

bool posixLock(OsFile* f) { return flock(f->fd, LOCK_EX | LOCK_NB) == 0; }

OsFile* posixOpenFolder(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? nullptr : new OsFile{fd};
}

OsKind posixKindOf(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return OsKind::Missing;
    return S_ISREG(st.st_mode)   ? OsKind::File
           : S_ISDIR(st.st_mode) ? OsKind::Folder
                                 : OsKind::Other;
}

bool posixPathIdentity(const char* path, OsFileId& id) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    id = idOf(st);
    return true;
}

bool posixList(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(folder);
    if (!d) return false;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return true;
}

bool posixRemove(const char* path) { return unlink(path) == 0; }

// The rename is made durable by committing its folder; a folder that cannot be committed
// (some file systems refuse) leaves the rename done all the same.
bool posixReplace(const char* from, const char* to) {
    if (rename(from, to) != 0) return false;
    const int dir = open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return true;
}

bool posixMakeFolder(const char* path) { return mkdir(path, 0700) == 0; }

bool posixCopy(const char* from, const char* to) {
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      ec) &&
           !ec;
}

bool posixLink(const char* from, const char* to) {
    return linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0;
}

int64_t posixConsoleWrite(const char* text, size_t bytes) {
    return transferred(write(1, text, bytes));
}
