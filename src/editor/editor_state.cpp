// The editor's state for one run of runEditor.
#include "editor/editor_state.h"

// Plain globals through which drawing code and input handling share one editing session.
uint16_t editLevel = 0;
int16_t editScrollX = 0, editScrollY = 0;
uint8_t currentKind = 0;
// -4 and -5 mean an armed corner mode; see cornerLabel.
int16_t selection = -1;
uint16_t lastSelection = kNoSelection;
int16_t selectedX = 0, selectedY = 0;
bool mainBar = true;
uint8_t editPage = 0;
bool leftClick = false, rightClick = false, pressDrawn = false, pressWakes = false,
     marginScrolled = false, marginMarkShown = false;
bool saveFailed = false;
