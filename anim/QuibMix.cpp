// Mix time lookup of one figure's table.
#include "anim/QuibMix.h"

int QuibMixTable::Mix_Time(const std::string& from, const std::string& to) const
{
    // 1: (from, to), 2: (from, *), 3: (*, to), 4: (*, *); lower wins, and
    // of two lines that match alike the later one.
    int best = 5;
    int ms = has_default ? default_ms : 0;
    for (const QuibMixPair& pair : pairs) {
        const bool anyFrom = pair.from == "*";
        const bool anyTo = pair.to == "*";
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
