#include "tools/animtools/DiagnosticText.h"

std::string DiagnosticText::Line(const std::string& path, const QuibDiagnostic& problem)
{
    return path + ":" + std::to_string(problem.line) + ": " + problem.keyword + ": " +
           (problem.error ? "" : "warning: ") + problem.message;
}
