// Mix time lookup of one figure's table.
#include "anim/QuibMix.h"

#include <cstdint>

namespace {

// FNV-1a over both names, with a byte no name holds between them (names are
// fields of a comma-separated line), so "ab"+"c" and "a"+"bc" differ.
uint64_t hashOf(const std::string& from, const std::string& to)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (const char c : from)
        add(static_cast<unsigned char>(c));
    add(',');
    for (const char c : to)
        add(static_cast<unsigned char>(c));
    return h;
}

const std::string ANY = "*";

} // namespace

void QuibMixTable::Index()
{
    // At most half full, so a probe ends within a few slots.
    size_t size = 8;
    while (size < 2 * pairs.size())
        size *= 2;
    slots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < pairs.size(); i++) {
        const QuibMixPair& pair = pairs[i];
        size_t at = static_cast<size_t>(hashOf(pair.from, pair.to)) & mask;
        while (slots[at] >= 0) {
            const QuibMixPair& held = pairs[static_cast<size_t>(slots[at])];
            if (held.from == pair.from && held.to == pair.to)
                break; // a later line for the same names: it wins
            at = (at + 1) & mask;
        }
        slots[at] = static_cast<int>(i);
    }
    indexed_pairs = pairs.size();
}

int QuibMixTable::find(const std::string& from, const std::string& to, long long& touched) const
{
    const size_t mask = slots.size() - 1;
    for (size_t at = static_cast<size_t>(hashOf(from, to)) & mask; slots[at] >= 0;
         at = (at + 1) & mask) {
        const QuibMixPair& pair = pairs[static_cast<size_t>(slots[at])];
        touched++;
        if (pair.from == from && pair.to == to)
            return slots[at];
    }
    return -1;
}

int QuibMixTable::scan(const std::string& from, const std::string& to, long long& touched) const
{
    // 1: (from, to), 2: (from, *), 3: (*, to), 4: (*, *); lower wins, and
    // of two lines that match alike the later one.
    int best = 5;
    int ms = has_default ? default_ms : 0;
    for (const QuibMixPair& pair : pairs) {
        touched++;
        const bool anyFrom = pair.from == ANY;
        const bool anyTo = pair.to == ANY;
        if ((!anyFrom && pair.from != from) || (!anyTo && pair.to != to))
            continue;
        const int rank = 1 + (anyTo ? 1 : 0) + (anyFrom ? 2 : 0);
        if (rank <= best) {
            best = rank;
            ms = pair.ms;
        }
    }
    return ms;
}

int QuibMixTable::Mix_Time(const std::string& from, const std::string& to, long long& touched) const
{
    if (!Indexed())
        return scan(from, to, touched);
    // Each of the four ranks is one pair of names: the first one found wins.
    int found = find(from, to, touched);
    if (found < 0)
        found = find(from, ANY, touched);
    if (found < 0)
        found = find(ANY, to, touched);
    if (found < 0)
        found = find(ANY, ANY, touched);
    if (found >= 0)
        return pairs[static_cast<size_t>(found)].ms;
    return has_default ? default_ms : 0;
}

int QuibMixTable::Mix_Time(const std::string& from, const std::string& to) const
{
    long long touched = 0;
    return Mix_Time(from, to, touched);
}
