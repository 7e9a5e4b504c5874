// Termination signals as the rest of the machine sees them (the held Esc a signal stands
// for is a device of the table, terminationSignals). Included by the scheduler, the DOS
// services and the run.
#pragma once

// Checked at every poll point and wherever a system call of the program's was cut short
// by a signal (EINTR): ends the program when a signal says so, or starts the held Esc.
void signalsCheck();
// How many files are open for writing: while any is, no signal ends the program.
void signalsFilesWriting(int open);
// The program has ended: no deadline is kept any more.
void signalsRunEnded();
