// One problem found in a text animation file: where it is, the keyword of
// that line, and what is wrong.
#pragma once

#include <string>

struct QuibDiagnostic {
    bool error = false;  // the loader refuses the file; otherwise a warning
    int line = 0;        // 1-based; 0 for the file as a whole
    std::string keyword; // field 0 of the line, or "FILE" / "HEADER"
    std::string message; // what is wrong, without file and line
    std::string record;  // for errors: the text the game's error record would get
    // More than 0: this entry is no problem of its own but stands for that
    // many further warnings like the one before it, which are not listed.
    long long more = 0;
};
