// The POSIX system's table: the entries of files.cpp, signals.cpp and user_folders.cpp.
#include "os/posix/posix_os.h"

#include "os/posix/internal.h"
#include "os/posix/user_folders.h"

const Os posixOs = {
    .open = posixOpen,
    .read = posixRead,
    .write = posixWrite,
    .seek = posixSeek,
    .size = posixSize,
    .flush = posixFlush,
    .close = posixClose,
    .identity = posixIdentity,
    .lock = posixLock,
    .openFolder = posixOpenFolder,
    .kindOf = posixKindOf,
    .pathIdentity = posixPathIdentity,
    .list = posixList,
    .remove = posixRemove,
    .replace = posixReplace,
    .makeFolder = posixMakeFolder,
    .copy = posixCopy,
    .link = posixLink,
    .consoleWrite = posixConsoleWrite,
    .takeSignals = posixTakeSignals,
    .setAlarm = posixSetAlarm,
    .clearWake = posixClearWake,
    .exitAtOnce = posixExitAtOnce,
    .userDataHome = userDataHome,
    .userPicturesFolder = userPicturesFolder,
    .programPath = posixProgramPath,
};
