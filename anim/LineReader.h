// The text of an animation file, cut into lines on demand. A carriage return
// right before a line feed is not part of the line. Lines are views into the
// text, so reading one costs no allocation.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

struct LineReader {
    std::string_view text;
    size_t pos = 0;
    int number = 0; // 1-based number of the line last read

    // Called once per line of the file: kept inline for the loader's loop.
    bool next(std::string_view& line)
    {
        if (pos >= text.size())
            return false;
        const char* start = text.data() + pos;
        const size_t rest = text.size() - pos;
        const char* feed = static_cast<const char*>(memchr(start, '\n', rest));
        size_t len = feed == nullptr ? rest : static_cast<size_t>(feed - start);
        pos += feed == nullptr ? len : len + 1;
        if (feed != nullptr && len > 0 && start[len - 1] == '\r')
            len--;
        line = std::string_view(start, len);
        number++;
        return true;
    }
};
