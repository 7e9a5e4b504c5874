// Files and names on Windows, through the wide-character calls. An open file is its
// handle, opened with every sharing mode, so that another program reading the levels, or a
// save that replaces game.lvl, is never refused because the file is open here.
#include <windows.h>

#include <cwchar>

#include "os/win32/internal.h"

struct OsFile {
    HANDLE handle;
    HANDLE claim = nullptr;  // the lock, while it is taken
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int64_t fileTime(const FILETIME& t) {
    return int64_t((uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 100);
}

bool idOf(HANDLE h, OsFileId& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    id = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
          int64_t(uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow),
          fileTime(info.ftLastWriteTime)};
    return true;
}

// A handle on what a path names, links followed, for asking about it only.
HANDLE queryHandle(const char* path) {
    return CreateFileW(widePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

int64_t transferred(BOOL ok, DWORD n) {
    if (ok) return int64_t(n);
    return GetLastError() == ERROR_OPERATION_ABORTED ? kOsInterrupted : kOsFailed;
}

}  // namespace

// Only a file on a disk is opened: a folder, a device (CON, NUL, a serial port) or a pipe
// under the name is a file that cannot be opened.
OsFile* win32Open(const char* path, OsOpen mode) {
    if (win32KindOf(path) != OsKind::File && mode != OsOpen::Create && mode != OsOpen::CreateNew)
        return nullptr;
    const DWORD access = mode == OsOpen::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode == OsOpen::Create) disposition = CREATE_ALWAYS;
    if (mode == OsOpen::CreateNew) disposition = CREATE_NEW;
    // A new file does not follow a link that stands in its place.
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (mode == OsOpen::CreateNew ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = CreateFileW(widePath(path).c_str(), access, kShareAll, nullptr, disposition,
                                 flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        return nullptr;
    }
    return new OsFile{h};
}

int64_t win32Read(OsFile* f, void* buf, size_t bytes) {
    DWORD n = 0;
    const DWORD ask = bytes > 0x40000000 ? 0x40000000 : DWORD(bytes);
    const BOOL ok = ReadFile(f->handle, buf, ask, &n, nullptr);
    return transferred(ok, n);
}

int64_t win32Write(OsFile* f, const void* buf, size_t bytes) {
    DWORD n = 0;
    const DWORD ask = bytes > 0x40000000 ? 0x40000000 : DWORD(bytes);
    const BOOL ok = WriteFile(f->handle, buf, ask, &n, nullptr);
    return transferred(ok, n);
}

int64_t win32Seek(OsFile* f, uint64_t pos) {
    LARGE_INTEGER to, at;
    to.QuadPart = LONGLONG(pos);
    if (pos > uint64_t(INT64_MAX) || !SetFilePointerEx(f->handle, to, &at, FILE_BEGIN))
        return kOsFailed;
    return int64_t(at.QuadPart);
}

int64_t win32Size(OsFile* f) {
    LARGE_INTEGER size;
    return GetFileSizeEx(f->handle, &size) ? int64_t(size.QuadPart) : kOsFailed;
}

bool win32Flush(OsFile* f) { return FlushFileBuffers(f->handle) != 0; }

bool win32Close(OsFile* f) {
    if (f->claim != nullptr) CloseHandle(f->claim);
    const bool closed = CloseHandle(f->handle) != 0;
    delete f;
    return closed;
}

bool win32Identity(OsFile* f, OsFileId& id) { return idOf(f->handle, id); }

// A lock is a named mutex of the session, named by the file's identity (its volume and its
// number there), which folders have as files do: the first process to make it holds it
// until it closes the file or ends, however it ends. (Windows' own byte-range locks keep
// other processes from the bytes they cover, and take no folder.)
bool win32Lock(OsFile* f) {
    if (f->claim != nullptr) return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(f->handle, &info)) return false;
    wchar_t name[96];
    swprintf(name, sizeof name / sizeof name[0], L"Local\\brumlet-lock-%08lx-%08lx%08lx",
             info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    const HANDLE m = CreateMutexW(nullptr, FALSE, name);
    if (m == nullptr) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m);
        return false;
    }
    f->claim = m;
    return true;
}

OsFile* win32OpenFolder(const char* path) {
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : new OsFile{h};
}

OsKind win32KindOf(const char* path) {
    const HANDLE h = queryHandle(path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME
                   ? OsKind::Missing
                   : OsKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION info;
    OsKind kind = OsKind::Other;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info))
        kind =
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? OsKind::Folder : OsKind::File;
    CloseHandle(h);
    return kind;
}

bool win32PathIdentity(const char* path, OsFileId& id) {
    const HANDLE h = queryHandle(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = idOf(h, id);
    CloseHandle(h);
    return known;
}

bool win32List(const char* folder, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern = widePath(folder);
    if (pattern.empty()) return false;
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(utf8Path(found.cFileName));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

bool win32Remove(const char* path) { return DeleteFileW(widePath(path).c_str()) != 0; }

// One step that takes the place of an existing file, written through to the disk before
// it returns.
bool win32Replace(const char* from, const char* to) {
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A folder in the user's profile gets the profile's own access rules: the user's alone.
bool win32MakeFolder(const char* path) {
    return CreateDirectoryW(widePath(path).c_str(), nullptr) != 0;
}

bool win32Copy(const char* from, const char* to) {
    return CopyFileW(widePath(from).c_str(), widePath(to).c_str(), FALSE) != 0;
}

// A second name on the same volume (NTFS); FAT has none, and the caller copies.
bool win32Link(const char* from, const char* to) {
    return CreateHardLinkW(widePath(to).c_str(), widePath(from).c_str(), nullptr) != 0;
}
