// The program's entry: start-up, the game or the editor, shutdown.
#pragma once

// The credit lines of the console report.
extern const char* const kStartCredits[2];
extern const char* const kEndCredits[3];

int programMain();
