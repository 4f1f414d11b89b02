// The one form every animator tool reports a problem of an animation file in:
// "FILE:LINE: KEYWORD: message", with "warning: " before a warning's message.
// quib-check prints it, quib-view shows it and quib-render prints it.
#pragma once

#include <cstddef>
#include <string>

#include "anim/QuibDiagnostic.h"

class DiagnosticText {
public:
    static std::string Line(const std::string& path, const QuibDiagnostic& problem);
    // The problem's message, with why the path could not be read when the
    // loader only says "could not open file" or "File not found" (a
    // directory, a symlink loop, no permission).
    static std::string Message(const std::string& path, const QuibDiagnostic& problem);
    // Length of the well-formed UTF-8 character at text[i], 0 when there is
    // none (a byte the tools print escaped).
    static size_t Utf8_Length(const std::string& text, size_t i);
};
