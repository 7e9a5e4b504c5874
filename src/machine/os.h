// What the machine asks of the operating system it runs on: a table of entries that
// whoever starts the machine hands to machineRun beside the host (the desktop's and the
// page's main and the scripted host hand posixOs of os/posix/posix_os.h, the Windows main
// win32Os of os/win32/win32_os.h). The machine reaches files, the console, termination
// signals and the user's folders only through this table, so that another operating
// system is one more table in a folder of src/os/. Included by the machine, the operating
// systems, the hosts and the product's main; program code does not include it.
//
// Paths are UTF-8 and use '/' between their parts, relative to the current directory or
// absolute, as the DOS layer builds them. Every entry may be called from the program's
// thread at any time after power-on; the signal entries say what may run in a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OsFile;  // an open file, the system's own
struct OsWake;  // what a sleeping host waits on to hear of a termination signal

// Results of read, write and consoleWrite besides a count of bytes.
constexpr int64_t kOsFailed = -1;
// A termination signal cut the call short before any byte went through: the caller checks
// for the signal (which may end the program there) and calls again.
constexpr int64_t kOsInterrupted = -2;

enum class OsOpen : uint8_t {
    Read,       // an existing file, for reading
    ReadWrite,  // an existing file, for reading and writing
    Create,     // read/write, made when missing and emptied when present
    CreateNew,  // read/write, made new: fails when the name exists, even as a link
};

// What a path names, links followed.
enum class OsKind : uint8_t { Missing, File, Folder, Other };

// What tells one file from another and from its own earlier state: the same file unchanged
// has the same identity.
struct OsFileId {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const OsFileId&) const = default;
};

struct Os {
    // ---- Files ----
    // Opens a regular file only, reached directly or through links: a folder, a pipe, a
    // device or a socket is a file that cannot be opened, and opening one never waits or
    // takes a terminal. Null when it cannot be opened.
    OsFile* (*open)(const char* path, OsOpen mode);
    // Up to bytes bytes at the file's position: the count (0 at the end), kOsFailed or
    // kOsInterrupted.
    int64_t (*read)(OsFile* f, void* buf, size_t bytes);
    // Up to bytes bytes at the file's position: the count, kOsFailed or kOsInterrupted.
    int64_t (*write)(OsFile* f, const void* buf, size_t bytes);
    // Moves the position to pos bytes from the start: the new position, or kOsFailed.
    int64_t (*seek)(OsFile* f, uint64_t pos);
    // The file's size in bytes, or kOsFailed.
    int64_t (*size)(OsFile* f);
    // Commits what was written to the disk; false when the disk did not take it.
    bool (*flush)(OsFile* f);
    // Closes the file (and lets go of its lock); false when the system reported a failed
    // write on the way. The file is closed either way.
    bool (*close)(OsFile* f);
    // The open file's identity; false when the system does not say.
    bool (*identity)(OsFile* f, OsFileId& id);
    // Takes the file's lock for this process without waiting; false when another process
    // holds it (or the system has none). Closing the file lets go of it, and so does the
    // end of the process, however it ends.
    bool (*lock)(OsFile* f);
    // Opens a folder only to take its lock (lock) and to let go of it (close): a claim on
    // the folder that holds however its files are replaced. Null when it cannot be opened.
    OsFile* (*openFolder)(const char* path);

    // ---- Names ----
    OsKind (*kindOf)(const char* path);
    // The identity of the file a path names, links followed; false when there is none.
    bool (*pathIdentity)(const char* path, OsFileId& id);
    // The names in a folder, "." and ".." left out, in the system's order; false when the
    // folder cannot be read.
    bool (*list)(const char* folder, std::vector<std::string>& names);
    // Removes a file; false when it is not there or cannot be removed.
    bool (*remove)(const char* path);
    // Gives a file a new name in one step, taking the place of a file of that name if there
    // is one, and commits the folder to the disk: at every moment the new name is either
    // the old file or the whole renamed one.
    bool (*replace)(const char* from, const char* to);
    // Makes a folder private to the user; false when it cannot be made (or exists).
    bool (*makeFolder)(const char* path);
    // Copies a file whole to a name, taking the place of a file of that name if there is one.
    bool (*copy)(const char* from, const char* to);
    // Gives the file a path names (links followed) a second name, which nothing may have
    // yet: both then name the one file. False when the name is taken, or the system or the
    // disk has no second names (the caller then copies).
    bool (*link)(const char* from, const char* to);

    // ---- The console ----
    // Writes to the standard output: the count of bytes taken, kOsFailed (the output is
    // closed or broken) or kOsInterrupted.
    int64_t (*consoleWrite)(const char* text, size_t bytes);

    // ---- Termination signals ----
    // From now on each termination signal calls onTerminate, and each expiry of the alarm
    // onAlarm, on the program's thread (the one that calls this) in the signal's own
    // context: there they may only set flags, call setAlarm and exitAtOnce. Each call is
    // followed by the wake being raised; a waiting system call of the program's is cut
    // short (kOsInterrupted). Returns the wake, the same one on every call.
    OsWake* (*takeSignals)(void (*onTerminate)(), void (*onAlarm)());
    // The alarm expires first after firstUs microseconds and then every thenUs; 0, 0 stops it.
    void (*setAlarm)(uint64_t firstUs, uint64_t thenUs);
    // The wake is no longer raised (the signals it stood for were seen).
    void (*clearWake)(OsWake* wake);
    // Ends the process at once with the code, running nothing more; safe in a signal.
    void (*exitAtOnce)(int code);

    // ---- The user's folders and the program ----
    // Where the user's data files go (on the desktop, $XDG_DATA_HOME or ~/.local/share).
    std::string (*userDataHome)();
    // Where the user's pictures go (the desktop's pictures folder, else the home folder).
    std::string (*userPicturesFolder)();
    // The full path of the running program file, "" when the system does not say.
    std::string (*programPath)();
};
