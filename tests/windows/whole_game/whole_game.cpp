// The whole game played by the scripted host, and a lamp placed and saved by the editor,
// each in this process, recorded so that the builds for two operating systems can be
// compared (tests/windows/whole_game.sh):
//
//   whole_game play DIR SCRIPTS   every level by its key script (tests/data/play) on the
//                                 data in DIR: the world traced into DIR/trace.txt, a frame
//                                 every second into DIR/frames/ (PPM), what the player saw of
//                                 each level into DIR/stats.bin
//   whole_game edit DIR           the editor on DIR/game.lvl: a lamp placed, Esc held and
//                                 let go
//
// The program's console report goes to standard output; the exit code is the program's.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "data/play_driver.h"
#include "hosts/scripted/scripted.h"

namespace fs = std::filesystem;

namespace {

int play(const fs::path& dir, const fs::path& scripts) {
    PlayOptions options;
    options.runner = [](const ScriptedRun& run) {
        RunResult r;
        r.exitCode = runScriptedInProcess(run, programMain);
        return r;
    };
    options.tracePath = (dir / "trace.txt").string();
    options.framesDir = dir / "frames";
    options.frameExtension = ".ppm";
    const PlayResult p = playLevels(dir, 0, kLevels - 1, 400000, 0, scripts, options);
    for (const std::string& e : p.scriptErrors) std::fprintf(stderr, "whole_game: %s\n", e.c_str());
    return p.scriptErrors.empty() ? p.exitCode : 2;
}

ScriptStep step(uint64_t ms, ScriptStep::Kind kind, int x = 0, int y = 0, uint8_t buttons = 0) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.buttons = buttons;
    return s;
}

ScriptStep escUp(uint64_t ms) {
    ScriptStep s = escAt(ms);
    s.kind = ScriptStep::KeyUp;
    return s;
}

int edit(const fs::path& dir) {
    ScriptedRun run;
    run.workDir = dir.string();
    run.args = {"-e"};
    run.script = {step(1000, ScriptStep::MouseTo, 120, 60),
                  step(1100, ScriptStep::Buttons, 0, 0, 1),
                  step(1200, ScriptStep::Buttons, 0, 0, 0), escAt(2000), escUp(3000)};
    return runScriptedInProcess(run, programMain);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "play" && argc == 4) return play(fs::u8path(argv[2]), fs::u8path(argv[3]));
    if (mode == "edit" && argc == 3) return edit(fs::u8path(argv[2]));
    std::fprintf(stderr, "usage: whole_game play DIR SCRIPTS | whole_game edit DIR\n");
    return 2;
}
