// The mix table and key curve lines of the loader: what they store, the
// lookup order of mix times, and the errors checking mode collects for them.
// Runs in a folder without images/, so no sheet is loaded and no GL is needed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextLoadFixture.h"

namespace {

// Two figures in one file, "a" with idle/walk/blink, "b" with idle only.
// Mix lines before the first figure belong to the figure named "".
std::string combined(const std::string& mixA, const std::string& keysOfWalk,
                     const std::string& mixB = "")
{
    std::string f = "COMBO_FILENAME,sheet.png,x,x,2,4\n"
                    "MIX_DEFAULT,11\n"
                    "SPRITESHEET_FILENAME,a.png\nTOTAL_NUM_PARTS,1\nROOT_INDEX,0\n"
                    "PART_INDEX,0\nPART_NAME,body\n" +
                    mixA;
    // Only "walk" takes its keys from the caller, key count included, so a test can leave out or
    // misplace any line there while the other animations stay valid.
    for (const char* name : {"idle", "walk", "blink"}) {
        f += std::string("ANIMATION_NAME,") + name + "\nANIMATION_NUMBER,0\n";
        // The name is made a std::string so that the text is compared and not the pointers.
        if (std::string(name) == "walk")
            f += keysOfWalk;
        else
            f += "ANIMATION_KEY_COUNT,1\nKEY,0\nTIME,0\nPART,0\n";
    }
    // mixB stands after b's SPRITESHEET_FILENAME and before its animation, so its lines go into
    // b's table and leave a's alone.
    f += "SPRITESHEET_FILENAME,b.png\nTOTAL_NUM_PARTS,1\nROOT_INDEX,0\nPART_INDEX,1\n" + mixB +
         "ANIMATION_NAME,idle\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,1\nKEY,0\nPART,0\n";
    return f;
}

// CURVE stands before PART in the first key and after it in the other two, so its place within a
// key must not matter. The last key has control points outside 0..1 for the clamping check.
const std::string WALK_KEYS = "ANIMATION_KEY_COUNT,3\n"
                              "KEY,0\nTIME,0\nCURVE,BEZIER,0.42,0,0.58,1\nPART,0\n"
                              "KEY,1\nPART,0\nTIME,100\nCURVE,STEPPED\n"
                              "KEY,2\nTIME,200\nPART,0\nCURVE,BEZIER,-1,0.5,3,-0.25\n";

// Runs the same text through both ways of loading: with a collector for checking mode, and with a
// null one as the game loads.
struct QuibMixLoad : TextLoadFixture {
    bool load(const std::string& text, bool checking)
    {
        // The base class has to be named here: this load hides the inherited one, and an
        // unqualified call would turn the pointer into a bool and call itself without end.
        return TextLoadFixture::load(text, checking ? &diagnostics : nullptr);
    }
};

} // namespace

// The lookup goes from the most to the least specific entry: the exact pair, (from,*), (*,to),
// (*,*), the figure's default, and 0 if the figure has no table.
TEST_F(QuibMixLoad, MixTimesAreLookedUpPairThenFromThenToThenDefault)
{
    const std::string mixA = "MIX_DEFAULT,100\n"
                             "MIX,idle,walk,200\n"
                             "MIX,idle,*,300\n"
                             "MIX,*,blink,400\n"
                             "MIX,walk,idle,0\n"
                             "MIX,idle,walk,250\n"; // the later line of a pair wins
    ASSERT_TRUE(load(combined(mixA, WALK_KEYS, "MIX,*,*,7\n"), false));
    ASSERT_EQ(set.mixes.count("a"), 1u);
    const QuibMixTable& A = set.mixes.at("a");
    EXPECT_TRUE(A.has_default);
    EXPECT_EQ(A.default_ms, 100);
    // The five MIX lines are all kept, the repeated idle to walk pair too. The later line wins
    // when a time is looked up, not by replacing the earlier entry.
    ASSERT_EQ(A.pairs.size(), 5u);
    EXPECT_EQ(A.pairs[1].from, "idle");
    EXPECT_EQ(A.pairs[1].to, "*");
    EXPECT_EQ(A.pairs[1].line, 10);

    struct Case {
        const char* figure;
        const char* from;
        const char* to;
        int ms;
    };
    // Blink to walk matches no pair and falls to a's default of 100, while blink to blink is
    // caught by (*,blink) with 400. Walk to idle stays 0, since a stored 0 is an answer and does
    // not fall through to the default. Figure "c" gets 0 and not the 11 of the figure named "".
    const Case cases[] = {
        {"a", "idle", "walk", 250},  {"a", "idle", "blink", 300}, // (A,*) before (*,B)
        {"a", "walk", "blink", 400}, {"a", "walk", "idle", 0},    // an explicit cut
        {"a", "blink", "walk", 100}, {"a", "blink", "blink", 400},
        {"b", "idle", "idle", 7}, // (*,*) stands before the default
        {"", "idle", "walk", 11}, // the line before any figure
        {"c", "idle", "walk", 0}, // no table: a cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.Mix_Time(c.figure, c.from, c.to), c.ms)
            << c.figure << ": " << c.from << " -> " << c.to;
}

TEST_F(QuibMixLoad, CurvesAreKeptPerKeyAndAbsentWithoutCurveLines)
{
    ASSERT_TRUE(load(combined("", WALK_KEYS), false));
    const QuibAnimation& idle = set.animations[set.Get_Animation_Index("a", "idle")];
    EXPECT_TRUE(idle.curves.empty()) << "no CURVE line, no curves held";
    // Curve_Of has to answer for a key even when the list of curves is empty, and linear is that
    // answer.
    EXPECT_EQ(idle.Curve_Of(0).kind, KeyCurve::LINEAR);

    const QuibAnimation& walk = set.animations[set.Get_Animation_Index("a", "walk")];
    ASSERT_EQ(walk.curves.size(), 3u);
    EXPECT_EQ(walk.curves[0].kind, KeyCurve::BEZIER);
    EXPECT_EQ(walk.curves[0].x1, 0.42f);
    // The four values are read in the order x1, y1, x2, y2, so the closing 1 of "0.42,0,0.58,1" is
    // y2.
    EXPECT_EQ(walk.curves[0].y2, 1.0f);
    EXPECT_EQ(walk.curves[1].kind, KeyCurve::STEPPED);
    // Control points outside 0..1 in time are clamped; y may overshoot.
    EXPECT_EQ(walk.curves[2].x1, 0.0f);
    // From "-1,0.5,3,-0.25" the x values -1 and 3 become 0 and 1, while the y values 0.5 and -0.25
    // are kept as written.
    EXPECT_EQ(walk.curves[2].x2, 1.0f);
    EXPECT_EQ(walk.curves[2].y1, 0.5f);
    EXPECT_EQ(walk.curves[2].y2, -0.25f);

    // Checking reads the same, and knows the keywords.
    ASSERT_TRUE(load(combined("MIX,idle,walk,5\n", WALK_KEYS), true));
    // Warnings fail the test here as well as errors, so a keyword that checking mode did not know
    // would show up.
    for (const QuibDiagnostic& d : diagnostics.problems)
        ADD_FAILURE() << d.line << " " << d.keyword << ": " << d.message;
    EXPECT_EQ(set.animations[set.Get_Animation_Index("a", "walk")].curves[1].kind,
              KeyCurve::STEPPED);
    EXPECT_EQ(set.Mix_Time("a", "idle", "walk"), 5);
}

// Each case puts one kind of fault either into a's mix lines or into walk's keys, and both ways of
// loading must refuse the file.
TEST_F(QuibMixLoad, BadMixAndCurveLinesAreErrors)
{
    struct Case {
        const char* what;
        std::string mixA;
        std::string walk;
        const char* keyword;
        const char* message;
    };
    // Two cases write the keyword once bare and once with only a comma: a missing value and an
    // empty one must give the same message. 99999999999 is a well-formed number but exceeds a
    // 32-bit int, so it is reported as out of range and not as no number.
    const Case cases[] = {
        {"MIX with two values", "MIX,idle,walk\n", WALK_KEYS, "MIX", "needs 3 values"},
        {"MIX_DEFAULT without a value", "MIX_DEFAULT\nMIX_DEFAULT,\n", WALK_KEYS, "MIX_DEFAULT",
         "value '' is not a number"},
        {"MIX time not a number", "MIX,idle,walk,soon\n", WALK_KEYS, "MIX",
         "value 'soon' is not a number"},
        {"MIX time out of range", "MIX,idle,walk,99999999999\n", WALK_KEYS, "MIX",
         "value '99999999999' is out of range"},
        {"negative MIX time", "MIX,*,walk,-5\n", WALK_KEYS, "MIX",
         "mix time -5 ms must not be negative"},
        {"negative default", "MIX_DEFAULT,-1\n", WALK_KEYS, "MIX_DEFAULT",
         "mix time -1 ms must not be negative"},
        {"MIX without a name", "MIX,,walk,5\n", WALK_KEYS, "MIX",
         "needs an animation name or * on both sides"},
        {"unknown curve", "", "ANIMATION_KEY_COUNT,1\nKEY,0\nCURVE,EASE_IN\n", "CURVE",
         "curve 'EASE_IN' is not LINEAR, STEPPED or BEZIER"},
        {"curve without a name", "", "ANIMATION_KEY_COUNT,1\nKEY,0\nCURVE\nCURVE,\n", "CURVE",
         "curve '' is not LINEAR, STEPPED or BEZIER"},
        {"Bezier with three values", "", "ANIMATION_KEY_COUNT,1\nKEY,0\nCURVE,BEZIER,0,0,1\n",
         "CURVE", "needs 5 values"},
        {"Bezier value not a number", "", "ANIMATION_KEY_COUNT,1\nKEY,0\nCURVE,BEZIER,0,a,1,1\n",
         "CURVE", "value 'a' is not a number"},
        {"Bezier value infinite", "", "ANIMATION_KEY_COUNT,1\nKEY,0\nCURVE,BEZIER,0,inf,1,1\n",
         "CURVE", "value 'inf' is out of range"},
        {"curve before the key count", "", "CURVE,LINEAR\nANIMATION_KEY_COUNT,1\nKEY,0\n", "CURVE",
         "comes before ANIMATION_KEY_COUNT"},
        {"curve before the first key", "", "ANIMATION_KEY_COUNT,1\nCURVE,STEPPED\nKEY,0\n", "CURVE",
         "comes before the animation's first KEY"},
    };
    for (const Case& c : cases) {
        const std::string text = combined(c.mixA, c.walk);
        EXPECT_FALSE(load(text, true)) << c.what;
        int errors = 0;
        for (const QuibDiagnostic& d : diagnostics.problems) {
            // Warnings may come along with the fault; only errors have to match the expected
            // keyword and message.
            if (!d.error)
                continue;
            errors++;
            EXPECT_EQ(d.keyword, c.keyword) << c.what;
            EXPECT_EQ(d.message, c.message) << c.what;
        }
        // Without this a case that collected no error would pass, as the loop would have compared
        // nothing. More than one is allowed because some cases hold the faulty line twice.
        EXPECT_GE(errors, 1) << c.what;
        // The game's load refuses the file too, naming the line.
        EXPECT_FALSE(load(text, false)) << c.what;
        // This load has no collector, so the fault is looked for in the printed text, as keyword,
        // blank and message: "MIX needs 3 values".
        EXPECT_NE(printed.find(std::string(c.keyword) + " " + c.message), std::string::npos)
            << c.what << ": " << printed;
        // Clears the error record after the refused loads so that nothing carries over into the
        // next case or test.
        resetErrorRecord();
    }
}
