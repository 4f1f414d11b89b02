#include "tools/animtools/DiagnosticText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest value between single quotes shown in full.
constexpr size_t QUOTED = 40;

// Length of the well-formed UTF-8 character at text[i], 0 when there is none.
size_t utf8Length(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned int code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const unsigned int least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Appends the character at text[i], escaped when it is a control byte or a
// byte that is not part of a UTF-8 character; returns the bytes it took.
size_t escape(std::string& out, const std::string& text, size_t i)
{
    const unsigned char u = static_cast<unsigned char>(text[i]);
    if (u >= 0x80) {
        const size_t length = utf8Length(text, i);
        if (length > 0) {
            out.append(text, i, length);
            return length;
        }
    }
    if (u == '\r') {
        out += "\\r";
    } else if (u == '\t') {
        out += "\\t";
    } else if (u < 0x20 || u >= 0x7F) {
        const char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
    } else {
        out += static_cast<char>(u);
    }
    return 1;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Control bytes (a NUL, a carriage return) and bytes that are not UTF-8
// shown as escapes, not printed raw
// or cutting the line; a value in single quotes longer than QUOTED cut with
// "..." (names and paths, in double quotes, are shown whole). An apostrophe
// between letters ("the figure's") opens no quote.
std::string shown(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        const bool opens = c == '\'' && !(i > 0 && isLetter(text[i - 1]) && i + 1 < text.size() &&
                                          isLetter(text[i + 1]));
        const size_t close = opens ? text.find(c, i + 1) : std::string::npos;
        if (close == std::string::npos) {
            i += escape(out, text, i) - 1;
            continue;
        }
        const size_t shownEnd = std::min(close, i + 1 + QUOTED);
        out += c;
        for (size_t k = i + 1; k < shownEnd;)
            k += escape(out, text, k);
        if (shownEnd < close)
            out += "...";
        out += c;
        i = close;
    }
    return out;
}

// Why a path the loader could not read is not a readable file; "" when
// nothing more can be said.
std::string whyUnreadable(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ELOOP)
            return "is a symlink loop: its links lead back to themselves";
        if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return "is a symlink to a file that does not exist";
        if (errno == EACCES)
            return "cannot be reached: a folder on the way may not be searched";
        return std::string();
    }
    if (S_ISDIR(info.st_mode))
        return "is a directory, not a file";
    if (S_ISFIFO(info.st_mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "is a socket, not a regular file";
    if (access(path.c_str(), R_OK) != 0)
        return std::string("cannot be read: ") + strerror(errno);
    return std::string();
}

} // namespace

std::string DiagnosticText::Message(const std::string& path, const QuibDiagnostic& problem)
{
    if (!problem.error || problem.line != 0 || problem.keyword != "FILE" ||
        (problem.message != "could not open file" &&
         problem.message.rfind("File not found", 0) != 0))
        return problem.message;
    const std::string why = whyUnreadable(path);
    return why.empty() ? problem.message : problem.message + " (" + path + " " + why + ")";
}

std::string DiagnosticText::Line(const std::string& path, const QuibDiagnostic& problem)
{
    std::string keyword = problem.keyword;
    if (keyword.size() > QUOTED)
        keyword = keyword.substr(0, QUOTED) + "...";
    return path + ":" + std::to_string(problem.line) + ": " + shown(keyword) + ": " +
           (problem.error ? "" : "warning: ") + shown(Message(path, problem));
}
