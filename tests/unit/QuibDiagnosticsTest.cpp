// The checker's collection of problems: warnings of one kind listed up to
// the cap, the earliest by line whatever order they come in, the rest
// counted and stood for by one "and N more like it" entry after the last
// listed; errors all kept; and the loader's ignored lines collected that way.
#include <string>

#include <gtest/gtest.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int CAP = QuibDiagnostics::LISTED_PER_KIND;

int countOfKind(const QuibDiagnostics& d, const std::string& message)
{
    int count = 0;
    for (const QuibDiagnostic& p : d.problems)
        count += p.message == message;
    return count;
}

} // namespace

TEST(QuibDiagnostics, ListsTheEarliestOfAKindAndCountsTheRest)
{
    QuibDiagnostics d;
    // 8,013 alpha warnings, lines falling from 9,000: the listed ones must
    // be the 20 lowest lines, whichever came first.
    for (int i = 0; i < 8013; i++)
        d.Add_Warning(9000 - i, "K_ALPHA", "alpha " + std::to_string(i), "alpha");
    d.Add_Warning(5, "TIME", "a late start");
    for (int i = 0; i < 30; i++)
        d.Add_Error(20000 + i, "K_POS", "not a number", "record");
    EXPECT_EQ(d.Warning_Count(), 8014);
    EXPECT_EQ(d.Error_Count(), 30);
    EXPECT_EQ(d.problems.size(), static_cast<size_t>(CAP + 1 + 30)) << "errors are all kept";

    d.Sort_By_Line();
    d.Sort_By_Line(); // once more changes nothing
    ASSERT_EQ(d.problems.size(), static_cast<size_t>(CAP + 1 + 30 + 1));
    EXPECT_EQ(d.problems[0].message, "a late start");
    EXPECT_EQ(d.problems[1].line, 9000 - 8012);
    const QuibDiagnostic& last = d.problems[static_cast<size_t>(CAP)];
    EXPECT_EQ(last.line, 9000 - 8012 + CAP - 1);
    const QuibDiagnostic& more = d.problems[static_cast<size_t>(CAP) + 1];
    EXPECT_FALSE(more.error);
    EXPECT_EQ(more.line, last.line);
    EXPECT_EQ(more.keyword, "K_ALPHA");
    EXPECT_EQ(more.message, "and 7,993 more like it");
    EXPECT_EQ(more.more, 7993);
    EXPECT_EQ(d.Warning_Count(), 8014) << "the entry for the rest is no warning of its own";

    // Later ones, and ones only counted, add to the same entry.
    d.Add_Warning(1, "K_ALPHA", "alpha early", "alpha");
    d.Add_Unlisted("alpha", 1000000);
    d.Sort_By_Line();
    EXPECT_EQ(d.problems[0].message, "alpha early");
    EXPECT_EQ(countOfKind(d, "and 1,007,994 more like it"), 1);
    EXPECT_EQ(d.Warning_Count(), 8014 + 1 + 1000000);

    d.Clear();
    EXPECT_TRUE(d.problems.empty());
    EXPECT_EQ(d.Warning_Count(), 0);
    EXPECT_EQ(d.Error_Count(), 0);
}

TEST(QuibDiagnostics, AKindWithinTheCapIsListedWholeAndInOrder)
{
    QuibDiagnostics d;
    for (int line : {30, 10, 20, 10})
        d.Add_Warning(line, "PART_RECTANGLE", "overlap at " + std::to_string(line), "overlap");
    for (int i = 0; i < CAP; i++)
        d.Add_Warning(40 + i, "", "line has no comma and is ignored");
    d.Sort_By_Line();
    ASSERT_EQ(d.problems.size(), static_cast<size_t>(4 + CAP));
    EXPECT_EQ(d.problems[0].line, 10);
    EXPECT_EQ(d.problems[1].line, 10);
    EXPECT_EQ(d.problems[2].line, 20);
    EXPECT_EQ(d.problems[3].line, 30);
    for (const QuibDiagnostic& p : d.problems)
        EXPECT_EQ(p.more, 0);
}

TEST(QuibDiagnostics, TheLoadersIgnoredLinesAreCountedNotKept)
{
    // Blank lines and unknown keywords, all different: two kinds.
    std::string text = "SPRITESHEET_FILENAME,sheet.png\nparts,1\nroot,0\nanims,0\n"
                       "PART_INDEX,0\nPART_RECTANGLE,0,0,4,4\n";
    for (int i = 0; i < 5000; i++)
        text += "\nK_SHEAR" + std::to_string(i) + ",1\n";
    TempDir dir;
    writeFile(dir.file("many.txt"), text);
    QuibMotion set;
    QuibDiagnostics d;
    ASSERT_TRUE(set.Load_TXT(dir.file("many.txt"), glm::vec2(1.0f), &d));
    EXPECT_EQ(d.Warning_Count(), 10000);
    ASSERT_EQ(d.problems.size(), static_cast<size_t>(2 * CAP));
    EXPECT_EQ(d.problems[0].line, 7);
    EXPECT_EQ(d.problems[1].keyword, "K_SHEAR0");
    d.Sort_By_Line();
    EXPECT_EQ(countOfKind(d, "and 4,980 more like it"), 2);
    EXPECT_EQ(d.problems.back().keyword, "K_SHEAR19");
    EXPECT_EQ(d.problems.back().line, 6 + 2 * CAP);
}
