// The pairs of sheet rectangles that cut into each other, counted and the
// first few listed, in time n log^2 n plus the pairs compared for the list,
// however many pairs overlap. Rectangles that are exactly alike share one
// picture on purpose and do not count.
#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

class RectangleOverlaps {
public:
    // The one test: x, y, width, height; edges that only touch do not cut.
    static bool Overlap(const glm::vec4& a, const glm::vec4& b);

    // `rectangles` (width and height above 0) in index order; `place` gives
    // each one's place in the order of the list (a permutation of 0..n-1).
    // Counts every overlapping pair and lists the first `wanted` as (later,
    // earlier) by index: by the later one's place, then by the earlier's index.
    void Run(const std::vector<glm::vec4>& rectangles, const std::vector<int>& place, int wanted);

    long long total = 0;
    std::vector<std::pair<int, int>> listed;
    long long pairs_compared = 0; // pairs put through Overlap one by one
    long long counting_steps = 0; // additions and look-ups in the counting trees
};
