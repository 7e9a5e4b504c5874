// The editor's help pages.
#pragma once

extern bool helpFirst;

void showHelp();
void drawHelpScreen();
void drawHelpPage2();
