// The overlap count and list against comparing every pair: random sheets
// with shared edges, exact copies, widths that round away next to large
// coordinates, negative zero and sums past the float range, listed in any
// order; and the list's cost stays a few passes however many pairs overlap.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/quib-check/RectangleOverlaps.h"

namespace {

struct Expected {
    long long total = 0;
    std::vector<std::pair<int, int>> listed;
};

Expected everyPair(const std::vector<glm::vec4>& rectangles, const std::vector<int>& place,
                   int wanted)
{
    Expected e;
    std::vector<int> byPlace(rectangles.size());
    for (size_t i = 0; i < place.size(); i++)
        byPlace[static_cast<size_t>(place[i])] = static_cast<int>(i);
    for (int i : byPlace)
        for (int j = 0; j < i; j++) {
            if (!RectangleOverlaps::Overlap(rectangles[static_cast<size_t>(i)],
                                            rectangles[static_cast<size_t>(j)]))
                continue;
            e.total++;
            if (static_cast<int>(e.listed.size()) < wanted)
                e.listed.emplace_back(i, j);
        }
    return e;
}

// Coordinates from a short list, so edges meet and rectangles repeat.
std::vector<glm::vec4> randomSheet(std::mt19937& random, size_t n)
{
    const std::vector<float> at = {0.0f, -0.0f, 1.0f, 2.0f, 3.0f, 5.0f, 8.0f, 0.5f, 1e8f, 3e38f};
    const std::vector<float> size = {1.0f, 2.0f, 3.0f, 0.25f, 4.0f, 3e38f};
    std::vector<glm::vec4> sheet;
    for (size_t i = 0; i < n; i++) {
        if (!sheet.empty() && random() % 5 == 0) {
            sheet.push_back(sheet[random() % sheet.size()]); // an exact copy
            continue;
        }
        sheet.push_back(glm::vec4(at[random() % at.size()], at[random() % at.size()],
                                  size[random() % size.size()], size[random() % size.size()]));
    }
    return sheet;
}

} // namespace

TEST(RectangleOverlaps, CountAndListAgreeWithComparingEveryPair)
{
    std::mt19937 random(20241);
    for (int round = 0; round < 3000; round++) {
        const size_t n = 1 + random() % (round < 2500 ? 12 : 80);
        const std::vector<glm::vec4> sheet = randomSheet(random, n);
        std::vector<int> place(n);
        std::iota(place.begin(), place.end(), 0);
        if (round % 2 == 1)
            std::shuffle(place.begin(), place.end(), random);
        const int wanted = static_cast<int>(random() % 25);
        RectangleOverlaps overlaps;
        overlaps.Run(sheet, place, wanted);
        const Expected e = everyPair(sheet, place, wanted);
        ASSERT_EQ(overlaps.total, e.total) << "round " << round;
        ASSERT_EQ(overlaps.listed, e.listed) << "round " << round;
    }
}

TEST(RectangleOverlaps, EdgesThatTouchAndCopiesDoNotCountRoundedAwayWidthsStillCut)
{
    struct Case {
        const char* what;
        glm::vec4 a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"apart", {0, 0, 4, 4}, {10, 0, 4, 4}, false},
        {"touching on x", {0, 0, 4, 4}, {4, 0, 4, 4}, false},
        {"touching on y", {0, 0, 4, 4}, {0, 4, 4, 4}, false},
        {"corner to corner", {0, 0, 4, 4}, {4, 4, 4, 4}, false},
        {"cutting", {0, 0, 4, 4}, {3, 3, 4, 4}, true},
        {"one inside the other", {0, 0, 8, 8}, {2, 2, 1, 1}, true},
        {"the same picture", {0, 0, 4, 4}, {0, 0, 4, 4}, false},
        {"negative zero is zero", {-0.0f, 0, 4, 4}, {0, 0, 4, 4}, false},
        // At 1e8 a width of 1 rounds away: the rectangle is a line that
        // cuts only what reaches strictly across it, never another line.
        {"line inside", {1e8f, 0, 1, 4}, {1e8f - 64, 0, 128, 4}, true},
        {"line on an edge", {1e8f, 0, 1, 4}, {1e8f, 0, 128, 4}, false},
        {"two lines at one place", {1e8f, 0, 1, 4}, {1e8f, 1, 1, 4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectangleOverlaps::Overlap(c.a, c.b), c.overlap) << c.what;
        RectangleOverlaps overlaps;
        overlaps.Run({c.a, c.b}, {0, 1}, 5);
        EXPECT_EQ(overlaps.total, c.overlap ? 1 : 0) << c.what;
    }
}

TEST(RectangleOverlaps, ListingTakesAtMostAPassPerListedPairWhateverTheCount)
{
    // 4,000 rectangles that all cut each other but for exact copies, and
    // 4,000 in a row where only neighbours cut.
    std::vector<glm::vec4> heap, row;
    for (int i = 0; i < 4000; i++) {
        heap.push_back(glm::vec4(static_cast<float>(i % 50), static_cast<float>(i % 40), 64, 64));
        row.push_back(glm::vec4(static_cast<float>(3 * i), 0, 4, 4));
    }
    std::vector<int> place(heap.size());
    std::iota(place.begin(), place.end(), 0);
    std::reverse(place.begin(), place.end()); // listed from the last one back

    RectangleOverlaps overlaps;
    overlaps.Run(heap, place, 20);
    // Each of the 200 distinct rectangles is there 20 times.
    EXPECT_EQ(overlaps.total, 4000LL * 3999 / 2 - 200LL * (20 * 19 / 2));
    ASSERT_EQ(overlaps.listed.size(), 20u);
    EXPECT_EQ(overlaps.listed.front(), std::make_pair(3999, 0));
    EXPECT_LE(overlaps.pairs_compared, 20LL * 4000);
    // Tree steps of the order of n log^2 n, not of the 8 million pairs.
    const double logN = std::log2(4000.0);
    EXPECT_LE(overlaps.counting_steps, static_cast<long long>(4 * 4000 * logN * logN));

    overlaps.Run(row, place, 20);
    EXPECT_EQ(overlaps.total, 3999);
    EXPECT_LE(overlaps.pairs_compared, 20LL * 4000);
}
