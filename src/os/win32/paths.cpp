// Paths between the machine's UTF-8 and the wide characters of Windows' calls, which take
// '/' between a path's parts as well as '\'.
#include <windows.h>

#include "os/win32/internal.h"

std::wstring widePath(const char* path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (n <= 1) return L"";
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

std::string utf8Path(const wchar_t* path) {
    if (path == nullptr) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}
