// Reads the text of a "QuibMotion" animation file into a figure set: the
// first line (the sheet), the header's counts, then one body line at a time,
// each looked up by its keyword in one table that names the handler of its
// group. Lines and fields stay views into the text, so a line costs no
// allocation. What the set comes to hold is costed as it is allotted and
// bounded by the text's size.
#pragma once

#include <locale.h>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

class QuibDiagnostics;
class QuibMotion;

// Reads text, the whole of the file fileName and not empty, into set, which
// has been cleared and has work.bytes_read set; numbers are read in cLocale,
// the "C" locale. Every line it cannot use safely fails
// the read with a message naming the file, the line and the keyword. With
// diagnostics, each problem goes there instead, nothing is recorded or
// printed, reading goes on past a bad line, and the result is false when any
// error was found.
bool readQuibText(QuibMotion& set, const std::string& fileName, std::string_view text,
                  glm::vec2 rescale, locale_t cLocale, QuibDiagnostics* diagnostics);
