#include "anim/QuibDiagnostics.h"

#include <algorithm>

void QuibDiagnostics::Clear()
{
    problems.clear();
    body_read = false;
    sheet_keyword.clear();
    sheet_file.clear();
    sheet_path.clear();
    parts.clear();
    animations.clear();
}

void QuibDiagnostics::Add_Error(int line, const std::string& keyword, const std::string& message,
                                const std::string& record)
{
    problems.push_back(QuibDiagnostic{true, line, keyword, message, record});
}

void QuibDiagnostics::Add_Warning(int line, const std::string& keyword, const std::string& message)
{
    problems.push_back(QuibDiagnostic{false, line, keyword, message, std::string()});
}

int QuibDiagnostics::Error_Count() const
{
    return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                          [](const QuibDiagnostic& d) { return d.error; }));
}

int QuibDiagnostics::Warning_Count() const
{
    return static_cast<int>(problems.size()) - Error_Count();
}

void QuibDiagnostics::Sort_By_Line()
{
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const QuibDiagnostic& a, const QuibDiagnostic& b) { return a.line < b.line; });
}
