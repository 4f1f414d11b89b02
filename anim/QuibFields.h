// Fields and numbers of the text animation format: the one splitter of a
// line into fields (the loader's and QuibMotion::Split), the count of data
// lines that bounds what a file may declare, and integers and decimals read
// exactly as strtol and strtod read them in the "C" locale.
#pragma once

#include <cstddef>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <vector>

namespace quibfields {

// Cuts a line at every separator and appends the fields to `fields` in
// order, untrimmed; a line without a separator has none. After `most`
// fields (at least 1) the rest of the line is dropped. Field is std::string
// for copies or std::string_view for views into the line. Called once per
// line of a file, so it lives here to be inlined into the loader.
template <typename Field>
void splitFields(std::string_view line, char separator, size_t most, std::vector<Field>& fields)
{
    const char* start = line.data();
    const char* end = start + line.size();
    const char* cut = static_cast<const char*>(memchr(start, separator, line.size()));
    if (cut == nullptr)
        return;
    size_t count = 0;
    while (cut != nullptr) {
        fields.emplace_back(start, static_cast<size_t>(cut - start));
        if (++count == most)
            return;
        start = cut + 1;
        cut = static_cast<const char*>(memchr(start, separator, static_cast<size_t>(end - start)));
    }
    fields.emplace_back(start, static_cast<size_t>(end - start));
}

// Lines holding a comma (the data lines), at most INT_MAX.
int countDataLines(std::string_view text);

enum class NumberRead { Ok, NotANumber, OutOfRange };

// Reads a field as strtol does in base 10 in the "C" locale: white space,
// an optional sign, digits; whatever follows the digits is ignored. value
// is left as it was unless the result is Ok.
NumberRead readInteger(std::string_view field, int& value);

// Reads a field as strtod does in cLocale (the "C" locale), then as a
// float; out of range when it does not fit a float. value is left as it was
// unless the result is Ok.
NumberRead readDecimal(std::string_view field, locale_t cLocale, float& value);

} // namespace quibfields
