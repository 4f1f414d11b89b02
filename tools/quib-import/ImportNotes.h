// What an import could not carry over exactly, counted by kind: each kind is
// reported once per file with its count and a hint for the animator.
#pragma once

#include <string>
#include <vector>

class ImportNotes {
public:
    // Counts `count` more of `what`; the hint of its first mention is kept.
    void add(const std::string& what, const std::string& hint, long long count = 1);
    bool empty() const { return entries.empty(); }
    // One line per kind in the order first seen: "COUNT WHAT: HINT".
    std::vector<std::string> lines() const;

private:
    struct Entry {
        std::string what, hint;
        long long count = 0;
    };
    std::vector<Entry> entries;
};
