// The entries of the Windows table, as its files define them for win32_os.cpp, and the
// conversions they share. Included by the files of os/win32/ only.
#pragma once

#include <string>

#include "machine/os.h"

// ---- Paths (paths.cpp): UTF-8 with '/' to the wide characters of the system's calls ----
std::wstring widePath(const char* path);
std::string utf8Path(const wchar_t* path);  // '\' becomes '/'

// ---- Files, names and the console (files.cpp, console.cpp) ----
OsFile* win32Open(const char* path, OsOpen mode);
int64_t win32Read(OsFile* f, void* buf, size_t bytes);
int64_t win32Write(OsFile* f, const void* buf, size_t bytes);
int64_t win32Seek(OsFile* f, uint64_t pos);
int64_t win32Size(OsFile* f);
bool win32Flush(OsFile* f);
bool win32Close(OsFile* f);
bool win32Identity(OsFile* f, OsFileId& id);
bool win32Lock(OsFile* f);
OsFile* win32OpenFolder(const char* path);
OsKind win32KindOf(const char* path);
bool win32PathIdentity(const char* path, OsFileId& id);
bool win32List(const char* folder, std::vector<std::string>& names);
bool win32Remove(const char* path);
bool win32Replace(const char* from, const char* to);
bool win32MakeFolder(const char* path);
bool win32Copy(const char* from, const char* to);
bool win32Link(const char* from, const char* to);
int64_t win32ConsoleWrite(const char* text, size_t bytes);

// ---- Termination signals (signals.cpp) ----
OsWake* win32TakeSignals(void (*onTerminate)(), void (*onAlarm)());
void win32SetAlarm(uint64_t firstUs, uint64_t thenUs);
void win32ClearWake(OsWake* wake);
[[noreturn]] void win32ExitAtOnce(int code);
// A blocking call of the program's thread (a console write) is cut short.
void cutProgramThreadShort();

// ---- The user's folders and the program (folders.cpp) ----
std::string win32UserDataHome();
std::string win32UserPicturesFolder();
std::string win32ProgramPath();
