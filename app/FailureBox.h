// A failed start-up shown in a message box as well as on the console, for a
// game started from the desktop, where nobody sees its console. While a
// FailureBox lives, everything the game prints still goes to standard output
// byte for byte, and is also kept for the box.
#pragma once

#include <string>

class FailureBox {
public:
    // The message box's title.
    static const char* const TITLE;

    // Starts keeping the console text (the game's own sink, standard output,
    // must be the one in place).
    FailureBox();
    // Puts standard output back as the only sink.
    ~FailureBox();
    FailureBox(const FailureBox&) = delete;
    FailureBox& operator=(const FailureBox&) = delete;

    // Shows what was printed so far in an error message box and waits until
    // it is closed. Needs no window and no SDL start-up. False when no box
    // could be shown (no display); the console has the text anyway.
    bool show() const;

    // Everything printed since construction.
    std::string text;
};
