// The mix table of one figure: how long Set_Animation blends from the pose
// on screen into the animation it switches to, per ordered pair of
// animation names ("*" for any) with a default.
#pragma once

#include <string>
#include <vector>

// One "MIX,FROM,TO,MS" line.
struct QuibMixPair {
    std::string from; // an animation name or "*"
    std::string to;   // an animation name or "*"
    int ms = 0;
    int line = 0; // its line in the file
};

struct QuibMixTable {
    int default_ms = 0; // "MIX_DEFAULT", the last one of the figure
    bool has_default = false;
    int default_line = 0;
    std::vector<QuibMixPair> pairs; // in file order

    // The mix time from `from` to `to`: the last line for (from, to), else
    // for (from, *), else for (*, to), else the default; 0 without any.
    // Once Index has run, each of those four names costs one hash and the
    // few slots it probes, however many lines the table has; a table
    // changed since (or never indexed) is read line by line instead, with
    // the same answer.
    int Mix_Time(const std::string& from, const std::string& to) const;
    // The same, with the number of pairs the lookup compared against the
    // names asked for added to `touched`.
    int Mix_Time(const std::string& from, const std::string& to, long long& touched) const;

    // Builds the lookup for the pairs as they are now; the loader calls it
    // when a file is read. Later lines for the same two names replace
    // earlier ones in it.
    void Index();
    // True when the lookup covers every pair.
    bool Indexed() const { return indexed_pairs == pairs.size() && !slots.empty(); }

    // Open addressing over the pairs: each slot holds a pair's place in
    // `pairs`, or -1. Places rather than pointers, so a copied or moved
    // table keeps a lookup that is right for it.
    std::vector<int> slots;
    size_t indexed_pairs = 0;

private:
    // The place of the pair for exactly these names, -1 when there is none.
    int find(const std::string& from, const std::string& to, long long& touched) const;
    int scan(const std::string& from, const std::string& to, long long& touched) const;
};
