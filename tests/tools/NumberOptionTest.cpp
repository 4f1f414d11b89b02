// The tools' numbers at the edges of their limits, where a check made after
// the multiplication would overflow (and UBSan would stop) first.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "tools/animtools/NumberOption.h"

namespace {

// Each row checks two results of Whole: the message, empty when the number was read, and the value
// handed back. The form is judged before the limit, so 99999999999999999999x gets "takes N" and
// not "above the limit of 10".
TEST(NumberOption, WholeNumbersAreRefusedByNameAndLimitWithoutOverflow)
{
    // With this limit the largest long long is read and the next number up, ending in 808, is
    // refused although no long long can hold it.
    const long long most = LLONG_MAX;
    const struct {
        const char* text;
        long long least, most;
        long long value; // when read
        const char* why; // "" when read
    } cases[] = {
        {"0", 0, 10, 0, ""},
        {"10", 0, 10, 10, ""},
        {"11", 0, 10, 0, "--n 11 is above the limit of 10"},
        {"9223372036854775807", 0, most, most, ""},
        {"9223372036854775808", 0, most, 0,
         "--n 9223372036854775808 is above the limit of 9223372036854775807"},
        {"99999999999999999999", 0, 1000000000000000000LL, 0,
         "--n 99999999999999999999 is above the limit of 1000000000000000000"},
        {"000000000000000000000000007", 0, 10, 7, ""},
        {"2", 3, 10, 0, "--n 2 is below the limit of 3"},
        {"", 0, 10, 0, "--n takes N"},
        {"-1", 0, 10, 0, "--n takes N"},
        {"+1", 0, 10, 0, "--n takes N"},
        {" 1", 0, 10, 0, "--n takes N"},
        {"1x", 0, 10, 0, "--n takes N"},
        {"99999999999999999999x", 0, 10, 0, "--n takes N"},
    };
    for (const auto& c : cases) {
        // No row can be read as -5, since a leading '-' is refused, so finding it afterwards shows
        // that a refusal left the value alone.
        long long value = -5;
        const std::string why = NumberOption::Whole("--n", c.text, c.least, c.most, "N", value);
        EXPECT_EQ(why, c.why) << c.text;
        EXPECT_EQ(value, *c.why == '\0' ? c.value : -5) << c.text;
    }
}

TEST(NumberOption, RealNumbersStayInsideTheirRange)
{
    // The range leaves out 0 but takes in 16. A nan compares false with both ends, so it is
    // refused only if the check allows for that.
    const struct {
        const char* text;
        bool read;
    } cases[] = {{"16", true},     {"0.25", true}, {"16.0001", false}, {"0", false},  {"-1", false},
                 {"1e999", false}, {"nan", false}, {"inf", false},     {"2x", false}, {"", false}};
    for (const auto& c : cases) {
        float value = -5.0f;
        const std::string why = NumberOption::Real("--s", c.text, 0.0, 16.0, value);
        EXPECT_EQ(why.empty(), c.read) << c.text << ": " << why;
        if (!c.read) {
            EXPECT_EQ(why, "--s takes a number above 0 and up to 16");
        }
    }
}

} // namespace
