// The Windows system's table: the entries of files.cpp, console.cpp, signals.cpp and
// folders.cpp.
#include "os/win32/win32_os.h"

#include "os/win32/internal.h"

// Binds the entries of the machine's Os table to their Windows functions in one constant. The
// initialisers must keep the order in which Os declares its members, as C++ requires. The extern
// declaration in win32_os.h gives this const external linkage; without it the table would be local
// here.
const Os win32Os = {
    .open = win32Open,
    .read = win32Read,
    .write = win32Write,
    .seek = win32Seek,
    .size = win32Size,
    .flush = win32Flush,
    .close = win32Close,
    .identity = win32Identity,
    .lock = win32Lock,
    .openFolder = win32OpenFolder,
    .kindOf = win32KindOf,
    .pathIdentity = win32PathIdentity,
    .list = win32List,
    .remove = win32Remove,
    .replace = win32Replace,
    .makeFolder = win32MakeFolder,
    .copy = win32Copy,
    .link = win32Link,
    .consoleWrite = win32ConsoleWrite,
    .takeSignals = win32TakeSignals,
    .setAlarm = win32SetAlarm,
    .clearWake = win32ClearWake,
    .exitAtOnce = win32ExitAtOnce,
    .userDataHome = win32UserDataHome,
    .userPicturesFolder = win32UserPicturesFolder,
    .programPath = win32ProgramPath,
};
