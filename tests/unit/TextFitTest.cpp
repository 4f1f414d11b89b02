// Lines the tools draw in their windows: wrapped at spaces, cut with "..."
// when they do not fit, never wider than the columns given.
#include <gtest/gtest.h>

#include "tools/animtools/TextFit.h"

namespace {

using Lines = std::vector<std::string>;

} // namespace

// A line broken at a space keeps that space at its end, and a cut line gives up three columns to
// the dots.
TEST(TextFit, WrapsAtSpacesAndEndsTextThatDoesNotFitInAnEllipsis)
{
    // At 20 columns the first line ends after 19 characters, since the word "is" would reach 21.
    // With two lines allowed, the second has 17 columns for text: "is outside the " takes 15, and
    // the dots make it 18.
    const std::string problem = "FILE:12: ORDER: -1 is outside the figure's parts";
    struct Case {
        const char* what;
        std::string text;
        // A width below four counts as four, enough for one character and the dots, so one column
        // still gives "a...".
        size_t columns, maxLines;
        Lines expected;
    } cases[] = {
        {"fits", "frame 3/40", 20, 1, {"frame 3/40"}},
        {"exactly fits", "abcd", 4, 1, {"abcd"}},
        {"nothing", "", 10, 3, {}},
        {"wraps after a space",
         problem,
         20,
         3,
         {"FILE:12: ORDER: -1 ", "is outside the ", "figure's parts"}},
        {"cut on its last line", problem, 20, 2, {"FILE:12: ORDER: -1 ", "is outside the ..."}},
        {"one line, cut", problem, 12, 1, {"FILE:12: ..."}},
        {"no space: cut anywhere",
         std::string(30, 'x'),
         10,
         2,
         {std::string(10, 'x'), std::string(7, 'x') + "..."}},
        {"a space too early is not taken",
         "a " + std::string(20, 'y'),
         10,
         3,
         {"a " + std::string(8, 'y'), std::string(10, 'y'), std::string(2, 'y')}},
        {"at least four columns", "abcdefgh", 1, 1, {"a..."}},
    };
    for (const Case& c : cases) {
        const Lines got = TextFit::Lines(c.text, c.columns, c.maxLines);
        EXPECT_EQ(got, c.expected) << c.what;
        for (const std::string& line : got)
            EXPECT_LE(line.size(), std::max<size_t>(c.columns, 4)) << c.what;
    }
}
