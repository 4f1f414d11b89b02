#include "anim/QuibFields.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quibfields {

namespace {

bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// From each line's first comma the scan jumps to the end of that line, and
// from there to the next comma, which also passes over every line without
// one.
int countDataLines(std::string_view text)
{
    long long lines = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
        if (comma == nullptr)
            break;
        lines++;
        const char* feed =
            static_cast<const char*>(memchr(comma, '\n', static_cast<size_t>(end - comma)));
        if (feed == nullptr)
            break;
        p = feed + 1;
    }
    return lines > INT_MAX ? INT_MAX : static_cast<int>(lines);
}

NumberRead readInteger(std::string_view field, int& value)
{
    const char* p = field.data();
    const char* end = p + field.size();
    while (p < end && isCSpace(*p))
        p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || !isDigit(*p))
        return NumberRead::NotANumber;
    // Past INT_MAX + 1 the digits that follow no longer matter: out of range.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; p < end && isDigit(*p); p++)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*p - '0');
    const long long v = negative ? -magnitude : magnitude;
    if (v < INT_MIN || v > INT_MAX)
        return NumberRead::OutOfRange;
    value = static_cast<int>(v);
    return NumberRead::Ok;
}

// Plain decimal numbers (sign, digits, point, exponent) go through
// from_chars, which rounds exactly as strtod does; anything else (leading
// white space, hexadecimal, infinity, nan, results that leave the normal
// range of double) is handed to strtod itself, so both read exactly the same
// inputs.
NumberRead readDecimal(std::string_view field, locale_t cLocale, float& value)
{
    const char* begin = field.data();
    const char* end = begin + field.size();
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    const char* number = p;
    int digits = 0;
    bool nonZero = false;
    for (; p < end && isDigit(*p); p++, digits++)
        nonZero |= *p != '0';
    const bool hexPrefix = digits == 1 && *number == '0' && p < end && (*p == 'x' || *p == 'X');
    if (p < end && *p == '.')
        for (p++; p < end && isDigit(*p); p++, digits++)
            nonZero |= *p != '0';
    if (digits > 0 && p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            q++;
        if (q < end && isDigit(*q)) {
            while (q < end && isDigit(*q))
                q++;
            p = q;
        }
    }

    double v = 0.0;
    bool done = false;
    if (digits > 0 && !hexPrefix) {
        if (!nonZero) {
            v = negative ? -0.0 : 0.0;
            done = true;
        } else {
#if defined(__cpp_lib_to_chars)
            const std::from_chars_result got = std::from_chars(number, p, v);
            if (got.ec == std::errc() && got.ptr == p && std::fabs(v) >= DBL_MIN &&
                std::fabs(v) <= DBL_MAX) {
                v = negative ? -v : v;
                done = true;
            }
#endif
            // A standard library without from_chars for floating point (the
            // browser build's) reads every field through strtod below.
        }
    }
    if (!done) {
        const std::string text(field); // strtod needs the terminating zero
        char* stop = nullptr;
        errno = 0;
        v = strtod_l(text.c_str(), &stop, cLocale);
        if (stop == text.c_str() || std::isnan(v))
            return NumberRead::NotANumber;
        if (errno == ERANGE)
            return NumberRead::OutOfRange;
    }
    if (std::fabs(v) > FLT_MAX)
        return NumberRead::OutOfRange;
    value = static_cast<float>(v);
    return NumberRead::Ok;
}

} // namespace quibfields
