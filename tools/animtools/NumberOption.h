// The numbers the tools take on their command lines, read with every limit
// checked before the value could overflow: a number of any length is refused
// by name with its limit, never wrapped into one that passes.
#pragma once

#include <string>

class NumberOption {
public:
    // Reads the digits at `text` (no sign, no space) and moves past them.
    // False when there are none, or when the number is above `most` (then
    // `tooLarge` is set and `text` is past every digit).
    static bool Digits(const char*& text, long long most, long long& value, bool& tooLarge);

    // `text` whole as a number of `least` to `most`. "" when it is one, else
    // what to say: "NAME N is above the limit of MOST" (or below LEAST) for
    // a number out of range, "NAME takes SHAPE" for anything else.
    static std::string Whole(const char* name, const char* text, long long least, long long most,
                             const char* shape, long long& value);

    // `text` whole as a finite number above `above` and up to `most`; else
    // "NAME takes a number above ABOVE and up to MOST".
    static std::string Real(const char* name, const char* text, double above, double most,
                            float& value);

    // "NAME N is above the limit of MOST", the one wording of a refused
    // number.
    static std::string Above(const std::string& name, const std::string& number, long long most);
};
