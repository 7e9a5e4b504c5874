// The entries of the POSIX table, as its files define them for posix_os.cpp. Included by
// the files of os/posix/ and their tests only.
#pragma once

#include "machine/os.h"

// ---- Files, names and the console (files.cpp) ----
OsFile* posixOpen(const char* path, OsOpen mode);
int64_t posixRead(OsFile* f, void* buf, size_t bytes);
int64_t posixWrite(OsFile* f, const void* buf, size_t bytes);
int64_t posixSeek(OsFile* f, uint64_t pos);
int64_t posixSize(OsFile* f);
bool posixFlush(OsFile* f);
bool posixClose(OsFile* f);
bool posixIdentity(OsFile* f, OsFileId& id);
bool posixLock(OsFile* f);
OsFile* posixOpenFolder(const char* path);
OsKind posixKindOf(const char* path);
bool posixPathIdentity(const char* path, OsFileId& id);
bool posixList(const char* folder, std::vector<std::string>& names);
bool posixRemove(const char* path);
bool posixReplace(const char* from, const char* to);
bool posixMakeFolder(const char* path);
bool posixCopy(const char* from, const char* to);
bool posixLink(const char* from, const char* to);
int64_t posixConsoleWrite(const char* text, size_t bytes);

// ---- Termination signals (signals.cpp) ----
OsWake* posixTakeSignals(void (*onTerminate)(), void (*onAlarm)());
void posixSetAlarm(uint64_t firstUs, uint64_t thenUs);
void posixClearWake(OsWake* wake);
[[noreturn]] void posixExitAtOnce(int code);

// ---- The signals' thread (signal_thread*.cpp: one with threads, one for a system
// without them) ----
// The calling thread is the program's: signals are taken there.
void takeProgramThread();
// Whether a signal handler runs on the program's thread; one that does not passes the
// signal on to it.
bool onProgramThread(int sig);

// ---- The user's folders and the program (user_folders.cpp) ----
std::string posixProgramPath();
