// What happens when the X server goes away under a running program: one line
// on standard output and the end of the process, at once.
#pragma once

class DisplayLoss {
public:
    // The line printed (a line feed follows it).
    static const char* const MESSAGE;

    // From now on a broken connection to the X server prints MESSAGE and
    // ends the process with `exitStatus` (0, or 1 for anything else). Call it
    // once SDL's video start-up is done (SDL may set Xlib's handler there).
    // In the browser it does nothing.
    static void endProcessOnLoss(int exitStatus);
};
