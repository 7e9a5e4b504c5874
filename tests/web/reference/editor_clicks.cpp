// The desktop program's answer for the page tests: runs the level editor in a folder on the
// scripted host, clicks the left button at the given screen pixels, one after another, and
// holds Esc, so that the editor saves the level; game.lvl in the folder is then what the
// program writes for those clicks. The pointer is handled as the window host handles it:
// motion from the screen's centre, with one mickey sent when the driver is hooked.
//
// Usage: editor_clicks FOLDER X,Y [X,Y ...]
#include <cstdio>
#include <string>

#include "app/program.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: editor_clicks FOLDER X,Y [X,Y ...]\n");
        return 2;
    }
    ScriptedRun run;
    run.args = {"-e"};
    run.workDir = argv[1];
    run.programPath = std::string(argv[1]) + "/game";
    uint64_t t = 1500;
    ScriptStep prime{t, ScriptStep::Call};
    prime.fn = [] { mouseMotion(1, 1); };
    run.script.push_back(prime);
    for (int i = 2; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) {
            std::fprintf(stderr, "editor_clicks: not a point: %s\n", argv[i]);
            return 2;
        }
        t += 500;
        ScriptStep move{t, ScriptStep::MouseTo};
        move.x = x;
        move.y = y;
        ScriptStep press{t + 100, ScriptStep::Buttons};
        press.buttons = 1;
        ScriptStep release{t + 200, ScriptStep::Buttons};
        release.buttons = 0;
        run.script.insert(run.script.end(), {move, press, release});
    }
    ScriptStep escDown{t + 800, ScriptStep::KeyDown};
    escDown.key = keyByName("Esc");
    ScriptStep escUp{t + 1800, ScriptStep::KeyUp};
    escUp.key = keyByName("Esc");
    run.script.insert(run.script.end(), {escDown, escUp});
    const RunResult result = runScripted(run, programMain);
    if (result.exitCode != 0) std::fputs(result.output.c_str(), stderr);
    return result.exitCode;
}
