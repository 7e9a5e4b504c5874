// DOS files on the host's file system. Names are paths relative to the working folder
// (or absolute) exactly as the program builds them; they never pass through a shell. The
// DOS file system ignores case, so a name that does not exist as given is looked up again
// in its directory without regard to case. The working folder is the current directory,
// or, for an installed program started away from its data, the user's folder, with the
// shipped folder under it for files opened for reading only.
#include <algorithm>
#include <array>
#include <climits>

#include "machine/core.h"
#include "machine/devices/device.h"
#include "machine/devices/signals.h"

namespace {

constexpr int kFirstHandle = 5;  // 0-4 are the standard devices
std::array<OsFile*, 32> files;   // the open file per handle, null when free
std::array<bool, 32> writable;   // the handle may write: a save is under way
OsFile* heldFolder = nullptr;    // the folder dosHoldFile claimed, for the rest of the run
std::string workFolder;          // where relative names are: "" for the current directory
std::string readOnlyFolder;      // where reads look next: "" for nowhere

const Os& os() { return machineOs(); }

bool exists(const std::string& path) { return os().kindOf(path.c_str()) != OsKind::Missing; }

// Names compared as the DOS file system compares them: letters without regard to case.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The existing file a DOS name refers to, or "" when there is none.
std::string resolve(const std::string& name) {
    if (name.empty()) return "";
    if (exists(name)) return name;
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return "";
    std::vector<std::string> names;
    if (!os().list(dir.c_str(), names)) return "";
    std::string best;
    for (const std::string& n : names)
        if (sameIgnoringCase(n, base) && (best.empty() || best > n)) best = n;
    if (best.empty()) return "";
    return slash == std::string::npos ? best : (slash == 0 ? "/" : dir + "/") + best;
}

bool isDirectory(const std::string& path) {
    return !path.empty() && os().kindOf(path.c_str()) == OsKind::Folder;
}

// Whether a name starts at a root: "/..." or, as the program's own path reads on Windows,
// a drive's "C:/..." (no name the program builds itself starts so).
bool absolute(const std::string& name) {
    return !name.empty() &&
           (name[0] == '/' || (name.size() > 2 && name[1] == ':' && name[2] == '/'));
}

// A relative name in a folder ("" for the current directory); absolute names stay.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || absolute(name)) return name;
    return folder + "/" + name;
}

std::string inWorkFolder(const std::string& name) { return resolve(inFolder(workFolder, name)); }

// Whether the current directory holds a regular file of the name (in any case).
bool holdsHere(const std::string& name) {
    const std::string here = resolve(name);
    return !here.empty() && os().kindOf(here.c_str()) == OsKind::File;
}

// Whether the current directory is a data folder of the program's own: it holds one of the
// seeded files (the levels), or every other file of the shipped folder. A stray file or
// two of the same names (a picture left in the home folder) does not make it one.
bool holdsData(const MachineConfig::DataFolders& folders) {
    for (const std::string& name : folders.seeded)
        if (holdsHere(name)) return true;
    std::vector<std::string> names;
    if (!os().list(folders.shipped.c_str(), names)) return false;
    bool all = true, any = false;
    for (const std::string& n : names) {
        auto seeded = [&](const std::string& s) { return sameIgnoringCase(s, n); };
        if (n[0] == '.' || std::any_of(folders.seeded.begin(), folders.seeded.end(), seeded))
            continue;
        any = true;
        all = all && holdsHere(n);
    }
    return any && all;
}

// The user's folder and its parents are made private to the user, as a data folder of
// the desktop's is; the seeded files are copied whole under a temporary name and then
// renamed, so that a run that is stopped midway never leaves half a file.
void prepareUserFolder(const MachineConfig::DataFolders& folders) {
    std::string partial;
    size_t at = 0;
    while (at <= folders.user.size()) {
        size_t end = folders.user.find('/', at);
        if (end == std::string::npos) end = folders.user.size();
        partial = folders.user.substr(0, end);
        if (end > at && !isDirectory(partial)) os().makeFolder(partial.c_str());
        at = end + 1;
    }
    for (const std::string& name : folders.seeded) {
        const std::string from = resolve(inFolder(folders.shipped, name));
        const std::string to = inFolder(folders.user, name);
        if (from.empty() || !resolve(to).empty()) continue;
        const std::string temporary = to + ".new";
        const bool copied = os().copy(from.c_str(), temporary.c_str()) &&
                            os().replace(temporary.c_str(), to.c_str());
        if (!copied) os().remove(temporary.c_str());
    }
}

OsFile** slot(int handle) {
    int i = handle - kFirstHandle;
    if (i < 0 || i >= int(files.size()) || !files[size_t(i)]) return nullptr;
    return &files[size_t(i)];
}

// Tells the termination signals how many files are open for writing.
void countWriting() {
    int n = 0;
    for (size_t i = 0; i < files.size(); ++i) n += files[i] && writable[i];
    signalsFilesWriting(n);
}

int adopt(OsFile* f, bool write) {
    if (!f) return -1;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) {
            files[i] = f;
            writable[i] = write;
            countWriting();
            return kFirstHandle + int(i);
        }
    }
    os().close(f);  // DOS is out of handles
    return -1;
}

// Every file the program opens or creates is opened here, and only a regular file (the
// operating system's open sees to that). Reads and writes of the handle wait as a disk's do.
int openFile(const std::string& path, OsOpen mode) {
    return adopt(os().open(path.c_str(), mode), mode != OsOpen::Read);
}

// Power-on closes what the last run left open and takes the run's data folders.
void reset(const MachineConfig& cfg) {
    const MachineConfig::DataFolders& folders = cfg.folders;
    for (OsFile*& f : files) {
        if (f) os().close(f);
        f = nullptr;
    }
    if (heldFolder) os().close(heldFolder);
    heldFolder = nullptr;
    workFolder.clear();
    readOnlyFolder.clear();
    if (!isDirectory(folders.shipped)) return;
    readOnlyFolder = folders.shipped;
    if (holdsData(folders) || folders.user.empty()) return;
    workFolder = folders.user;
    prepareUserFolder(folders);
}

}  // namespace

const Device dosFiles = {reset, nullptr, nullptr, 0, 0, nullptr, nullptr};

int dosOpen(const std::string& name, bool write) {
    std::string path = inWorkFolder(name);
    if (path.empty() && !write && !readOnlyFolder.empty())
        path = resolve(inFolder(readOnlyFolder, name));
    if (path.empty()) return -1;
    return openFile(path, write ? OsOpen::ReadWrite : OsOpen::Read);
}

int dosCreate(const std::string& name) {
    if (name.empty()) return -1;
    std::string path = inWorkFolder(name);
    if (path.empty()) path = inFolder(workFolder, name);
    return openFile(path, OsOpen::Create);
}

int dosCreateNew(const std::string& name) {
    if (name.empty() || !inWorkFolder(name).empty()) return -1;
    return openFile(inFolder(workFolder, name), OsOpen::CreateNew);
}

namespace {

// Moves bytes bytes in the steps the system takes, going on where a signal cut a step
// short (the signal may end the program there): step(file, done, rest) moves up to rest
// bytes from done on. The bytes moved (fewer at the end of a file read), or -1.
template <typename Step>
int32_t transferAll(int handle, uint32_t bytes, bool stopAtEnd, Step step) {
    OsFile** f = slot(handle);
    if (!f) return -1;
    if (bytes > INT32_MAX) bytes = INT32_MAX;
    uint32_t done = 0;
    while (done < bytes) {
        const int64_t n = step(*f, done, bytes - done);
        if (n == kOsInterrupted) {
            signalsCheck();
            continue;
        }
        if (n < 0) return -1;
        if (n == 0 && stopAtEnd) break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

}  // namespace

int32_t dosRead(int handle, void* buf, uint32_t bytes) {
    auto p = static_cast<uint8_t*>(buf);
    return transferAll(handle, bytes, true, [p](OsFile* f, uint32_t done, uint32_t rest) {
        return os().read(f, p + done, rest);
    });
}

int32_t dosWrite(int handle, const void* buf, uint32_t bytes) {
    auto p = static_cast<const uint8_t*>(buf);
    return transferAll(handle, bytes, false, [p](OsFile* f, uint32_t done, uint32_t rest) {
        return os().write(f, p + done, rest);
    });
}

int32_t dosSeek(int handle, int32_t pos) {
    OsFile** f = slot(handle);
    if (!f || pos < 0) return -1;
    const int64_t r = os().seek(*f, uint64_t(pos));
    return r < 0 ? -1 : int32_t(r);
}

int32_t dosFileSize(int handle) {
    OsFile** f = slot(handle);
    if (!f) return -1;
    const int64_t size = os().size(*f);
    return size < 0 ? -1 : int32_t(std::min<int64_t>(size, INT32_MAX));
}

bool dosFlush(int handle) {
    OsFile** f = slot(handle);
    return f && os().flush(*f);
}

bool dosClose(int handle) {
    OsFile** f = slot(handle);
    if (!f) return false;
    const bool ok = os().close(*f);
    *f = nullptr;
    countWriting();
    return ok;
}

// Only a file is a DOS file: a folder, a device, or a link to nothing or to either, stays.
bool dosDelete(const std::string& name) {
    std::string path = inWorkFolder(name);
    return !path.empty() && os().kindOf(path.c_str()) == OsKind::File && os().remove(path.c_str());
}

bool dosRename(const std::string& from, const std::string& to) {
    std::string src = inWorkFolder(from);
    if (src.empty() || to.empty()) return false;
    std::string dst = inWorkFolder(to);
    if (dst.empty()) dst = inFolder(workFolder, to);
    return os().replace(src.c_str(), dst.c_str());
}

bool dosFileExists(const std::string& name) {
    std::string path = inWorkFolder(name);
    if (path.empty()) return false;
    const OsKind kind = os().kindOf(path.c_str());
    return kind != OsKind::Missing && kind != OsKind::Folder;
}

namespace {

DosFileStamp stampOf(const OsFileId& id) {
    DosFileStamp s;
    s.exists = true;
    s.device = id.device;
    s.inode = id.inode;
    s.size = uint64_t(id.size);
    s.modifiedNs = id.modifiedNs;
    return s;
}

// A whole copy of a file under a new name; a copy that cannot be made whole is removed.
bool copyToNew(const std::string& from, const std::string& to) {
    const int in = openFile(from, OsOpen::Read);
    if (in < 0) return false;
    const int out = dosCreateNew(to);
    bool ok = out >= 0;
    static std::array<uint8_t, 65536> buffer;
    for (int32_t got; ok && (got = dosRead(in, buffer.data(), buffer.size())) != 0;)
        ok = got > 0 && dosWrite(out, buffer.data(), uint32_t(got)) == got;
    ok = ok && dosFlush(out);
    if (out >= 0) ok = dosClose(out) && ok;
    dosClose(in);
    if (!ok && out >= 0) dosDelete(to);
    return ok;
}

}  // namespace

bool dosLinkOrCopy(const std::string& from, const std::string& to) {
    const std::string src = inWorkFolder(from);
    if (src.empty() || to.empty() || os().kindOf(src.c_str()) != OsKind::File ||
        !inWorkFolder(to).empty())
        return false;
    return os().link(src.c_str(), inFolder(workFolder, to).c_str()) || copyToNew(src, to);
}

DosFileStamp dosFileStamp(int handle) {
    OsFile** f = slot(handle);
    OsFileId id;
    return f && os().identity(*f, id) ? stampOf(id) : DosFileStamp{};
}

DosFileStamp dosNameStamp(const std::string& name) {
    const std::string path = inWorkFolder(name);
    OsFileId id;
    return !path.empty() && os().pathIdentity(path.c_str(), id) ? stampOf(id) : DosFileStamp{};
}

// The claim is on the folder, not on the file: a save replaces the file by another one,
// and a claim on the file left behind would hold nothing. A folder that cannot be opened
// (one that may not be listed, or that is not there) cannot be claimed by anyone: the
// program goes on without the claim rather than be told of another that is not there.
bool dosHoldFile(const std::string& name) {
    if (heldFolder) return true;
    const std::string path = inFolder(workFolder, name);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    OsFile* f = os().openFolder(folder.c_str());
    if (!f) return true;
    if (!os().lock(f)) {
        os().close(f);
        return false;
    }
    heldFolder = f;
    return true;
}
