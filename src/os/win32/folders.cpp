// The user's folders on Windows from the known-folder API, and the program file's path.
#include <shlobj.h>
#include <windows.h>

#include "os/win32/internal.h"
#include "os/win32/win32_os.h"

namespace {

// A missing folder is created on the way; a failed call gives "".
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = utf8Path(path);
    // The string must be freed even when the call failed; null is allowed.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string win32UserDataHome() { return knownFolder(FOLDERID_RoamingAppData); }

std::string win32UserPicturesFolder() { return knownFolder(FOLDERID_Pictures); }

std::string win32ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return "";
        // A length equal to the size means the path was cut, so the buffer doubles, 260 to 520,
        // and the call repeats.
        if (n < path.size()) {
            path.resize(n);
            return utf8Path(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

std::string win32ProgramFolder() {
    const std::string file = win32ProgramPath();
    // utf8Path has already turned '\' into '/': "C:/a/b.exe" gives "C:/a".
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash);
}
