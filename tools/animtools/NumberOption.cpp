/*
 * Turns command-line text into numbers. Digits scans a run of digits, Whole adds the lower limit
 * and the demand that nothing follows the number, and Real leaves the parsing to strtod. Whole and
 * Real return an empty string on success and write value only then.
 */
#include "tools/animtools/NumberOption.h"

#include <cmath>
#include <cstdlib>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string numberText(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

bool NumberOption::Digits(const char*& text, long long most, long long& value, bool& tooLarge)
{
    tooLarge = false;
    if (!isDigit(*text))
        return false;
    value = 0;
    for (; isDigit(*text); text++) {
        const int digit = *text - '0';
        // value * 10 + digit > most, asked without computing it.
        if (tooLarge || value > (most - digit) / 10) {
            // The loop runs on after the limit is passed, so that the caller finds text past the
            // whole number and can tell whether anything follows it.
            tooLarge = true;
            continue;
        }
        value = value * 10 + digit;
    }
    return !tooLarge;
}

std::string NumberOption::Above(const std::string& name, const std::string& number, long long most)
{
    return name + " " + number + " is above the limit of " + std::to_string(most);
}

std::string NumberOption::Whole(const char* name, const char* text, long long least, long long most,
                                const char* shape, long long& value)
{
    const std::string takes = std::string(name) + " takes " + shape;
    if (text == nullptr)
        return takes;
    const char* at = text;
    bool tooLarge = false;
    long long read = 0;
    const bool ok = Digits(at, most, read, tooLarge);
    // Tested before the limit, so a huge number with a letter after it gets the shape message, not
    // the limit one.
    if (*at != '\0')
        return takes;
    if (tooLarge)
        return Above(name, text, most);
    if (!ok)
        return takes;
    if (read < least)
        return std::string(name) + " " + text + " is below the limit of " + std::to_string(least);
    value = read;
    return std::string();
}

std::string NumberOption::Real(const char* name, const char* text, double above, double most,
                               float& value)
{
    const std::string takes = std::string(name) + " takes a number above " + numberText(above) +
                              " and up to " + numberText(most);
    if (text == nullptr || *text == '\0')
        return takes;
    char* end = nullptr;
    const double read = strtod(text, &end);
    // strtod gives infinity for a number too large for a double, and isfinite refuses that along
    // with "inf" and "nan" spelled out.
    if (*end != '\0' || !std::isfinite(read) || !(read > above) || read > most)
        return takes;
    value = static_cast<float>(read);
    return std::string();
}
