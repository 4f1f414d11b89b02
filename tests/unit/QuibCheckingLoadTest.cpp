// The loader's checking mode (Load_TXT with a QuibDiagnostics): every bad
// line collected with its line and keyword while reading goes on, the lines
// that depend on a failed one passed over, nothing recorded or printed, the
// same set as the game's load, and the lines of what it read. Runs in a
// folder without images/, so no sheet is loaded and no GL is needed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextLoadFixture.h"

namespace {

// Single-figure header (lines 1 to 4): 2 parts, 1 animation; then one part
// (lines 5 to 7) and an animation of two keys with two slots (lines 8 to 22).
const std::string GOOD = "SPRITESHEET_FILENAME,sheet.png\n" // 1
                         "parts,2\n"                        // 2
                         "root,0\n"                         // 3
                         "anims,1\n"                        // 4
                         "PART_INDEX,0\n"                   // 5
                         "PART_NAME,body\n"                 // 6
                         "PART_RECTANGLE,0,0,8,8\n"         // 7
                         "ANIMATION_NAME,idle\n"            // 8
                         "ANIMATION_NUMBER,0\n"             // 9
                         "LOOPING,1\n"                      // 10
                         "ANIMATION_KEY_COUNT,2\n"          // 11
                         "KEY,0\n"                          // 12
                         "TIME,0\n"                         // 13
                         "PART,0\n"                         // 14
                         "K_ALPHA,1\n"                      // 15
                         "PART,1\n"                         // 16
                         "K_SCALE,1,1\n"                    // 17
                         "KEY,1\n"                          // 18
                         "TIME,100\n"                       // 19
                         "PART,0\n"                         // 20
                         "PART,1\n"                         // 21
                         "K_POS,3,4\n";                     // 22

// GOOD with line `number` (1-based) replaced by `text` (which may hold
// several lines, or none).
std::string withLine(int number, const std::string& text)
{
    std::string out;
    int line = 1;
    size_t start = 0;
    // GOOD ends with a newline, so each search finds one and the loop stops after the last line. A
    // `number` outside 1 to 22 matches no line and gives GOOD back unchanged.
    while (start < GOOD.size()) {
        const size_t end = GOOD.find('\n', start);
        // The replacement gets its newline here, so callers pass text without one. An empty text
        // adds nothing at all: the line disappears, and the numbers of the lines after it drop by
        // one.
        out += line == number ? text + (text.empty() ? "" : "\n")
                              : GOOD.substr(start, end - start + 1);
        start = end + 1;
        line++;
    }
    return out;
}

// One error a check should report. The message is the bare text, without the file, line and
// keyword that the full record puts before it. The pointers are not copies, so a message built at
// run time must be held in a string that outlives the table.
struct Expected {
    int line;
    const char* keyword;
    const char* message;
};

// The tests share the members that come with the base fixture, above all `set`, the figure being
// loaded, and `diagnostics`, which receives the problems. Passing `diagnostics` to the load is
// what turns on checking.
struct QuibCheckingLoad : TextLoadFixture {
    bool check(const std::string& text) { return load(text, &diagnostics); }

    // Compares the errors alone, in the order in which they were recorded, and leaves warnings
    // out, so a sample may cause warnings without failing. `what` names the case in the failure
    // text.
    void expectErrors(const std::vector<Expected>& expected, const std::string& what)
    {
        std::vector<QuibDiagnostic> errors;
        for (const QuibDiagnostic& d : diagnostics.problems)
            if (d.error)
                errors.push_back(d);
        // Guards the indexing below when fewer errors came back than expected. In a helper, an
        // ASSERT ends only the helper; the calling test goes on to its next case.
        ASSERT_EQ(errors.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(errors[i].line, expected[i].line) << what << ", error " << i;
            EXPECT_EQ(errors[i].keyword, expected[i].keyword) << what << ", error " << i;
            EXPECT_EQ(errors[i].message, expected[i].message) << what << ", error " << i;
        }
    }
};

} // namespace

TEST_F(QuibCheckingLoad, CollectsEveryBadLineAndReadsOnWithoutRecordingOrPrinting)
{
    std::string text = GOOD;
    text.replace(text.find("PART_RECTANGLE,0,0,8,8"), 22, "PART_RECTANGLE,0,0,8"); // line 7
    text.replace(text.find("K_ALPHA,1"), 9, "K_ALPHA,one");                        // line 15
    text += "K_ROT,1e99\n";                                                        // line 23
    EXPECT_FALSE(check(text));
    expectErrors({{7, "PART_RECTANGLE", "needs 4 values"},
                  {15, "K_ALPHA", "value 'one' is not a number"},
                  {23, "K_ROT", "value '1e99' is out of range"}},
                 "three bad lines");
    EXPECT_EQ(diagnostics.problems.front().record,
              "Quib file error: anim.txt line 7: PART_RECTANGLE needs 4 values");
    EXPECT_EQ(errorRecord, "0 errors");
    EXPECT_EQ(printed, "");
    // True although the check failed: the flag tells that reading got past the header, not that
    // the lines were good. The header failures tested further down leave it false.
    EXPECT_TRUE(diagnostics.body_read);
    // Lines after a bad one are still read.
    ASSERT_EQ(set.total_animations, 1);
    EXPECT_EQ(set.animations[0].keys[1][1].pos, glm::vec2(3.0f, 4.0f));

    // The game's load stops at the first of them and prints the same text
    // (its record holds the sheet that did not load here).
    QuibMotion game;
    // The game's load prints its errors, so the output is captured to be compared with the record
    // that checking collected.
    LogCapture out;
    EXPECT_FALSE(game.Load_TXT("anim.txt", glm::vec2(1.0f)));
    const std::string gamePrinted = out.stop();
    EXPECT_NE(gamePrinted.find("\"" + diagnostics.problems.front().record + "\"\n"),
              std::string::npos)
        << gamePrinted;
    EXPECT_EQ(gamePrinted.find("K_ALPHA"), std::string::npos) << gamePrinted;
}

TEST_F(QuibCheckingLoad, LinesThatDependOnAFailedLineAreNotReportedAgain)
{
    // `errors` lists just the lines that are wrong in themselves. expectErrors compares the exact
    // number, so a dependent line reported as well would fail the case.
    struct Case {
        const char* what;
        std::string text;
        std::vector<Expected> errors;
    };
    const std::string partIndex = "Quib file integrity problem: part index p>=part_count";
    // Each animation beyond the header's count says which count to raise to what.
    const std::string beyond1 = "animation 1 \"idle\" is beyond the 1 the header declares: raise "
                                "the animation count on line 4 (anims) from 1 to 2";
    // Numbers count from 0, so animation 2 needs a count of 3. The advice always starts from the 1
    // in the header, not from what the previous message suggested.
    const std::string beyond2 = "animation 2 \"idle\" is beyond the 1 the header declares: raise "
                                "the animation count on line 4 (anims) from 1 to 3";
    // 1,000 slots x 100 keys are more than the file's size pays for; what the
    // refused line asked for is not held, so the second animation still fits.
    std::string tooManyKeys = "SPRITESHEET_FILENAME,sheet.png\nparts,1000\nroot,0\nanims,2\n"
                              "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,100\n"
                              "KEY,0\nPART,0\nANIMATION_NAME,b\nANIMATION_NUMBER,1\n"
                              "ANIMATION_KEY_COUNT,1\nKEY,0\nPART,0\nK_POS,3,4\n";
    // Each filler line adds two bytes, which brings the text to 200,211 bytes.
    for (int i = 0; i < 100000; i++)
        tooManyKeys += ",\n";
    // The limit grows with the file: 32 bytes for each of its bytes plus 256 KiB. Here that is 32
    // * 200,211 + 262,144 = 6,668,896 bytes, or about 66 for each of the 100,000 slot and key
    // pairs the first animation asks for.
    const std::string memory =
        "asks for more memory than the " +
        std::to_string(32 * static_cast<long long>(tooManyKeys.size()) + 256 * 1024) +
        " bytes a file of " + std::to_string(tooManyKeys.size()) + " bytes may use";
    const Case cases[] = {
        {"part lines after a bad PART_INDEX",
         withLine(5, "PART_INDEX,9"),
         {{5, "PART_INDEX", partIndex.c_str()}}},
        {"a second animation beyond the declared one",
         GOOD + "ANIMATION_NUMBER,1\nLOOPING,1\nANIMATION_KEY_COUNT,1\nKEY,0\nPART,0\n"
                "ANIMATION_NUMBER,2\n",
         {{23, "ANIMATION_NUMBER", beyond1.c_str()}, {28, "ANIMATION_NUMBER", beyond2.c_str()}}},
        {"key lines after a bad ANIMATION_KEY_COUNT",
         withLine(11, "ANIMATION_KEY_COUNT,-2"),
         {{11, "ANIMATION_KEY_COUNT", "count must not be negative"}}},
        {"key lines after a bad KEY",
         withLine(18, "KEY,2"),
         {{18, "KEY",
           "2 is outside 0 to 1: animation \"idle\" has 2 keys (ANIMATION_KEY_COUNT on line 11)"}}},
        {"slot lines after a bad PART",
         withLine(16, "PART,5"),
         {{16, "PART", "5 names no part (part 5 of 2)"}}},
        {"key lines of an animation whose keys the file cannot pay for",
         tooManyKeys,
         {{7, "ANIMATION_KEY_COUNT", memory.c_str()}}},
        {"a failed line lets the next of its kind start afresh",
         withLine(12, "KEY,x"),
         {{12, "KEY", "value 'x' is not a number"}}},
    };
    // The cases run on the same set and diagnostics, so each load has to drop the problems of the
    // one before; any left over would upset the exact count.
    for (const Case& c : cases) {
        EXPECT_FALSE(check(c.text)) << c.what;
        expectErrors(c.errors, c.what);
    }
}

TEST_F(QuibCheckingLoad, FailuresThatEndALoadAreCollectedToo)
{
    struct Case {
        const char* name;
        std::string text;
        Expected error;
    };
    const Case cases[] = {
        {"anim.Txt", GOOD, {0, "FILE", "Load_TXT filename extension must be .txt  file: anim.Txt"}},
        {"empty.txt", "", {1, "HEADER", "file read error"}},
        {"short.txt",
         "SPRITESHEET_FILENAME,sheet.png\nparts,2\n",
         {3, "HEADER", "file read error"}},
        {"other.txt",
         "BOGUS,x\n",
         {1, "BOGUS", "Unexpected first line while loading .TXT QuibMotion file: other.txt"}},
        {"header.txt", withLine(4, "anims,many"), {4, "anims", "value 'many' is not a number"}},
    };
    for (const Case& c : cases) {
        writeFile(c.name, c.text);
        LogCapture out;
        // Calls Load_TXT directly and not through check(), because the file's name is part of what
        // is tested here.
        EXPECT_FALSE(set.Load_TXT(c.name, glm::vec2(1.0f), &diagnostics)) << c.name;
        EXPECT_EQ(out.stop(), "") << c.name;
        expectErrors({c.error}, c.name);
        EXPECT_FALSE(diagnostics.body_read) << c.name;
    }
    EXPECT_FALSE(set.Load_TXT("missing.txt", glm::vec2(1.0f), &diagnostics));
    expectErrors({{0, "FILE", "File not found: missing.txt"}}, "missing file");
    EXPECT_EQ(errorRecord, "0 errors");
}

TEST_F(QuibCheckingLoad, GivesTheGamesSetAndTheLinesOfWhatItRead)
{
    // The first added line has no comma and so no keyword; the second has a keyword the loader
    // doesn't know. Both are passed over with a warning, so the load still succeeds.
    const std::string text = GOOD + "just words\nK_SHEAR,1\n"; // lines 23, 24
    QuibMotion game;
    writeFile("anim.txt", text);
    LogCapture out;
    // Both loads read the same file with the same pair of scale values, so any difference found
    // below comes from the checking mode. The scale differs in x and y, which would show up a
    // mix-up of the two.
    ASSERT_TRUE(game.Load_TXT("anim.txt", glm::vec2(2.0f, 3.0f)));
    ASSERT_TRUE(set.Load_TXT("anim.txt", glm::vec2(2.0f, 3.0f), &diagnostics));
    out.stop();

    ASSERT_EQ(set.part_count, game.part_count);
    ASSERT_EQ(set.total_animations, game.total_animations);
    EXPECT_EQ(set.dictionary, game.dictionary);
    EXPECT_EQ(set.parts[0].name, game.parts[0].name);
    EXPECT_EQ(set.parts[0].rectangle, game.parts[0].rectangle);
    const QuibAnimation& A = set.animations[0];
    const QuibAnimation& B = game.animations[0];
    EXPECT_EQ(A.times, B.times);
    EXPECT_EQ(A.looping, B.looping);
    EXPECT_EQ(A.next_key, B.next_key);
    // Every slot of every key is compared, including those the text gives no values for, so the
    // defaults must agree as well.
    for (int s = 0; s < set.part_count; s++)
        for (int k = 0; k < A.key_count; k++) {
            EXPECT_EQ(A.keys[s][k].part, B.keys[s][k].part);
            EXPECT_EQ(A.keys[s][k].active, B.keys[s][k].active);
            EXPECT_EQ(A.keys[s][k].pos, B.keys[s][k].pos);
            EXPECT_EQ(A.keys[s][k].alpha, B.keys[s][k].alpha);
        }

    // The only problems are warnings: the slot of line 20 that has no line
    // of its own, and the ignored lines.
    diagnostics.Sort_By_Line();
    ASSERT_EQ(diagnostics.problems.size(), 3u);
    EXPECT_FALSE(diagnostics.problems[0].error);
    EXPECT_EQ(diagnostics.problems[0].line, 20);
    EXPECT_EQ(diagnostics.problems[0].message,
              "slot 0 of key 1 of \"idle\" has no lines after its PART: is the line repeated?");
    EXPECT_EQ(diagnostics.problems[1].line, 23);
    // The line is known but there was no keyword to name, so the field is empty.
    EXPECT_EQ(diagnostics.problems[1].keyword, "");
    EXPECT_EQ(diagnostics.problems[2].line, 24);
    EXPECT_EQ(diagnostics.problems[2].keyword, "K_SHEAR");

    EXPECT_EQ(diagnostics.sheet_keyword, "SPRITESHEET_FILENAME");
    EXPECT_EQ(diagnostics.sheet_file, "sheet.png");
    EXPECT_EQ(set.sheet.id, 0u) << "checking loads no texture unless asked";
    // One entry for each part the header declares, though the text describes only the first.
    ASSERT_EQ(diagnostics.parts.size(), 2u);
    EXPECT_EQ(diagnostics.parts[0].index(), 5);
    EXPECT_EQ(diagnostics.parts[0].line(QuibKeyword::PartName), 6);
    EXPECT_EQ(diagnostics.parts[0].line(QuibKeyword::PartRectangle), 7);
    // 0 means that the text has no such line. It can't be mistaken for a real one, since lines
    // count from 1.
    EXPECT_EQ(diagnostics.parts[0].line(QuibKeyword::LocalPoints), 0);
    EXPECT_EQ(diagnostics.parts[0].last, 7);
    EXPECT_EQ(diagnostics.parts[1].index(), 0) << "part 1 has no PART_INDEX line";
    ASSERT_EQ(diagnostics.animations.size(), 1u);
    const QuibDiagnostics::AnimationLines& L = diagnostics.animations[0];
    EXPECT_EQ(L.figure, "") << "line 1 names no figure";
    EXPECT_EQ(L.name, 8);
    EXPECT_EQ(L.number, 9);
    EXPECT_EQ(L.looping, 10);
    EXPECT_EQ(L.count, 11);
    EXPECT_EQ(diagnostics.animations_started, 1);
    // One entry for each key, in key order, holding the line of its KEY; `time` does the same for
    // TIME, and `slots_listed` counts the PART lines under each key.
    EXPECT_EQ(L.key, (std::vector<int>{12, 18}));
    EXPECT_EQ(L.time, (std::vector<int>{13, 19}));
    EXPECT_EQ(L.slots_listed, (std::vector<int>{2, 2}));
    EXPECT_EQ(L.slots[0][0].part, 14);
    EXPECT_EQ(L.slots[0][0].line(QuibKeyword::KAlpha), 15);
    EXPECT_EQ(L.slots[0][0].last, 15);
    EXPECT_EQ(L.slots[1][0].line(QuibKeyword::KScale), 17);
    EXPECT_EQ(L.slots[1][1].part, 21);
    EXPECT_EQ(L.slots[1][1].line(QuibKeyword::KPos), 22);
    EXPECT_EQ(L.slots[1][1].line(QuibKeyword::KAlpha), 0) << "no K_ALPHA line for that slot";
}
