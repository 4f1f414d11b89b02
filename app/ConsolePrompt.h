// The wait at the end of a failed run: single key presses from the console,
// without echo, until Enter or Escape.
#pragma once

// Returns at once when standard input is not a terminal or reaches end of file.
void WaitForEnterOrEscape();
