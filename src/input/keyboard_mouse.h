// The keyboard mouse: while Scroll Lock is on, the arrow keys steer the mouse service's
// cursor and Space and Alt are its buttons. Included by the keyboard handler, which runs
// the key step, and by the timer handler, which runs the movement step.
#pragma once

// Run by the keyboard handler for each byte while Scroll Lock is on: true when the event
// is consumed (then no character is queued for it).
bool keyboardMouseKeyStep();
// Run by the timer handler on every fourth fast tick while the speed is not 0.
void keyboardMouseMoveStep();
