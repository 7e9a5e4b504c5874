// DOS's console and command line: standard output written whole, and the program's
// arguments as the run time hands them out (paramStr(0) the program file's full path).
#include <string>
#include <vector>

#include "machine/core.h"
#include "machine/devices/signals.h"
#include "machine/services.h"

namespace {

std::vector<std::string> arguments;

// A write cut short by a signal goes on, unless the signal ends the program (from the
// program's own console output; the run time's last message is never cut off this way).
bool writeAll(const char* p, size_t n, bool signalsEnd) {
    while (n > 0) {
        const int64_t w = machineOs().consoleWrite(p, n);
        if (w == kOsInterrupted) {
            if (signalsEnd) signalsCheck();
            continue;
        }
        if (w < 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

void dosSetCommandLine(int argc, char** argv) {
    arguments.clear();
    for (int i = 0; i < argc && argv; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
}

void consoleWriteRaw(const char* text, size_t len) { (void)writeAll(text, len, false); }

void consoleWrite(const std::string& text) {
    if (!writeAll(text.data(), text.size(), true)) runtimeError(101);
}

void consoleWriteLine(const std::string& text) { consoleWrite(text + "\r\n"); }

int paramCount() { return arguments.empty() ? 0 : int(arguments.size()) - 1; }

std::string paramStr(int i) {
    std::string s;
    if (i == 0) {
        if (!arguments.empty() && !arguments[0].empty() && arguments[0][0] == '/') {
            s = arguments[0];
        } else {
            s = machineOs().programPath();
            if (s.empty() && !arguments.empty()) s = arguments[0];
        }
    } else if (i > 0 && i < int(arguments.size())) {
        s = arguments[size_t(i)];
    }
    if (s.size() > 255) s.resize(255);
    return s;
}
