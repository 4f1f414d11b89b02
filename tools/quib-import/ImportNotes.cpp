/*
 * Tallies import losses by kind in a plain list searched from the front, so the order of first
 * mention is also the order of the printed lines.
 */
#include "ImportNotes.h"

void ImportNotes::add(const std::string& what, const std::string& hint, long long count)
{
    for (Entry& entry : entries) {
        if (entry.what == what) {
            entry.count += count;
            return;
        }
    }
    entries.push_back(Entry{what, hint, count});
}

std::vector<std::string> ImportNotes::lines() const
{
    std::vector<std::string> out;
    for (const Entry& entry : entries)
        out.push_back(std::to_string(entry.count) + " " + entry.what + ": " + entry.hint);
    return out;
}
