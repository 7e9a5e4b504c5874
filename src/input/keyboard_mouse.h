// The keyboard mouse: while Scroll Lock is on, the arrow keys steer the mouse service's
// cursor and Space and Alt are its buttons. Included by the keyboard handler, which runs
// the key step, and by the timer handler, which runs the movement step.
#pragma once

// Run by the keyboard handler for each byte while Scroll Lock is on: in a graphics mode,
// with an arrow, Space or Alt held (or a button down), Space and Alt become the left and
// right buttons and the arrows set the steps, the speed growing by one per event up to 10.
// True when the event is consumed (then no character is queued for it).
bool keyboardMouseKeyStep();
// Run by the timer handler on every fourth fast tick while the speed is not 0: moves the
// cursor by the speed along each axis with a step, stopping at 0 and at the clip limits.
void keyboardMouseMoveStep();
