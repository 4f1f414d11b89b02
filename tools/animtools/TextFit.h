// Text cut to a window's width for the tools' on-screen lines: wrapped after
// a space where there is one, and ended in "..." when it does not fit the
// lines allowed. The full text goes to the terminal.
#pragma once

#include <string>
#include <vector>

class TextFit {
public:
    // `text` in at most `maxLines` lines of at most `columns` characters
    // (at least 4). A line breaks after the last space within it, unless that
    // would leave it less than half full; text left over replaces the end of
    // the last line with "...". Empty text gives no line.
    static std::vector<std::string> Lines(const std::string& text, size_t columns, size_t maxLines);
};
