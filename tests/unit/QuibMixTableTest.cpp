// The mix table's lookup by names once indexed: the same answers as reading
// every line, and a cost that does not grow with the number of lines.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibMix.h"

namespace {

QuibMixPair pair(const std::string& from, const std::string& to, int ms)
{
    QuibMixPair p;
    p.from = from;
    p.to = to;
    p.ms = ms;
    return p;
}

} // namespace

// Random tables over a few names and "*", with repeated pairs (the later
// line wins) and with or without a default: every question gets from the
// index what a walk over all lines gives.
TEST(QuibMixTable, TheIndexAnswersAsEveryLineReadInOrderDoes)
{
    const std::vector<std::string> names = {"*", "idle", "walk", "blink", "w", "alk"};
    std::mt19937 random(29);
    for (int round = 0; round < 200; round++) {
        QuibMixTable table;
        table.has_default = round % 3 != 0;
        table.default_ms = 1000 + round;
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; i++)
            table.pairs.push_back(pair(names[random() % names.size()],
                                       names[random() % names.size()], static_cast<int>(i * 7)));
        QuibMixTable indexed = table;
        indexed.Index();
        ASSERT_TRUE(indexed.Indexed());
        ASSERT_FALSE(table.Indexed());
        for (const std::string& from : names)
            for (const std::string& to : names)
                ASSERT_EQ(indexed.Mix_Time(from, to), table.Mix_Time(from, to))
                    << "round " << round << ": " << from << " -> " << to;
    }
}

// The same questions of a table of 3 lines and of 3 million: the lookup
// compares against a handful of pairs in both. A table changed after it was
// indexed is read line by line again, so it never answers from a stale index.
TEST(QuibMixTable, ALookupTouchesAFewPairsHoweverLongTheTable)
{
    auto build = [](int lines) {
        QuibMixTable table;
        table.has_default = true;
        table.default_ms = 5;
        table.pairs.reserve(static_cast<size_t>(lines));
        for (int i = 0; i + 3 < lines; i++)
            table.pairs.push_back(pair("a" + std::to_string(i), "b" + std::to_string(i % 977), i));
        table.pairs.push_back(pair("idle", "walk", 200));
        table.pairs.push_back(pair("idle", "*", 300));
        table.pairs.push_back(pair("*", "blink", 400));
        table.Index();
        return table;
    };
    const struct {
        const char* from;
        const char* to;
        int ms;
    } asked[] = {
        {"idle", "walk", 200}, {"idle", "run", 300}, {"walk", "blink", 400}, {"walk", "run", 5}};
    for (const int lines : {3, 3000000}) {
        const QuibMixTable table = build(lines);
        for (const auto& q : asked) {
            long long touched = 0;
            EXPECT_EQ(table.Mix_Time(q.from, q.to, touched), q.ms) << lines << " lines";
            EXPECT_LE(touched, 12) << lines << " lines: " << q.from << " -> " << q.to;
        }
    }

    QuibMixTable changed = build(3);
    changed.pairs.push_back(pair("idle", "walk", 1));
    long long touched = 0;
    EXPECT_EQ(changed.Mix_Time("idle", "walk", touched), 1);
    EXPECT_EQ(touched, 4) << "a changed table is read line by line";
}
