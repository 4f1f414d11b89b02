// The checks quib-check makes on the text of an animation file itself, line
// by line, beside what the loader reports: values the loader does not read
// or reads other than they look (a decimal comma, "425.7" in an integer
// field, hexadecimal), unknown keywords with the keyword they are close to,
// a drawing order that names a slot twice, curves and rotations far out of
// their range, channels a key leaves at their defaults, counts larger than what the file
// writes, a file that ends part way, animations under the empty figure name.
// Every warning points at the line at fault, or where a missing line would
// stand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"

class TextCheck {
public:
    // Lines the checker reports in its own words, so that the loader's own
    // warnings about them are dropped (QuibDiagnostics::silent_lines): lines
    // without a comma and lines with a keyword the body does not know.
    static std::vector<int> Own_Lines(std::string_view text);

    // Checks `text`. The line-by-line checks always run; those about the
    // file's structure only when `set` loaded without an error.
    static void Run(std::string_view text, const QuibMotion& set, bool loaded,
                    QuibDiagnostics& diagnostics);

    // What a file that is no text holds ("it starts like a PNG picture",
    // "it holds binary data"), "" for text: a text may have a stray control
    // byte or a name that is not UTF-8, but not many.
    static std::string Binary_Kind(std::string_view text);

    // Shortest text that reads back as the same float; whole numbers in full.
    static std::string Number_Text(float v);

    // The known keyword within two edits of `word` (case counts as no edit),
    // "" when there is none or `word` is one.
    static std::string Nearest_Keyword(std::string_view word);
    // Marks in `shown` (one entry a part) the parts a skeletal figure's slots
    // show at setup and those its animations swap in.
    static void Mark_Skeletal_Parts(const QuibMotion& set, std::vector<bool>& shown);
};
