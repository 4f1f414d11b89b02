/*
 * Cuts greedily from the front: each pass takes up to `columns` characters, or fewer to end after
 * a space, and the next line starts there.
 */
#include "tools/animtools/TextFit.h"

#include <algorithm>

std::vector<std::string> TextFit::Lines(const std::string& text, size_t columns, size_t maxLines)
{
    std::vector<std::string> lines;
    columns = std::max<size_t>(columns, 4);
    size_t at = 0;
    while (at < text.size() && lines.size() < maxLines) {
        size_t end = std::min(text.size(), at + columns);
        if (end < text.size()) {
            const size_t space = text.rfind(' ', end - 1);
            if (space != std::string::npos && space >= at + columns / 2)
                end = space + 1;
        }
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    if (at < text.size() && !lines.empty()) {
        std::string& last = lines.back();
        // With 10 columns, a last line of 9 is cut to 7 before the dots.
        if (last.size() + 3 > columns)
            last.resize(columns - 3);
        last += "...";
    }
    return lines;
}
