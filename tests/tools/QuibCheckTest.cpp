// quib-check run as a program: clean on the game's own file, each broken file
// named by file, line and keyword, every warning at its line, the exit
// status, the summary, and the JSON document.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/SkeletalArm.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

// The checker prints a path as it was given, so tests that expect a message about this file put
// this same string in front of it.
const std::string COMMITTED = std::string(QUIB_ASSETS_DIR) + "/images/animation/QuibBreath1.txt";
// The same figure keyed the flat way (whose summary lists keys and curves),
// copied into `dir` with the sheet beside it, as the game's file stands;
// returns where.
std::string flatCopy(const std::string& dir)
{
    // The path repeats the game's folder layout because the sheet is looked for beside the file or
    // one folder up: from images/animation the copy below finds images/CiderSheet.png.
    const std::string path = dir + "/images/animation/QuibBreath1.txt";
    // The outer folder comes first, as mkdir makes one level only. The results are not looked at:
    // a folder that could not be made shows up later, when the checker finds no file there.
    mkdir((dir + "/images").c_str(), 0755);
    mkdir((dir + "/images/animation").c_str(), 0755);
    writeFile(dir + "/images/CiderSheet.png",
              readFile(std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png"));
    // The fixture is stored under another name, QuibBreath1-flat.txt, and takes the game's file
    // name only here in the copy.
    writeFile(path,
              readFile(std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt"));
    return path;
}

// Runs quib-check with `args` in the folder `dir`.
ProgramRun runCheck(const std::string& dir, std::vector<std::string> args)
{
    // The program itself has to be the first argument. `args` is the function's own copy, so the
    // caller's list stays as it was and can be used for a second run.
    args.insert(args.begin(), QUIB_CHECK_BINARY);
    // The child runs inside `dir`, so a bare name such as anim.txt is found there and comes back
    // in messages without a folder, which lets the expected texts be written out in full.
    return runProgram(dir, args);
}

// Splits at line feeds. A closing line feed ends the last line and starts no new one: "a\nb\n"
// gives two lines, and empty text gives none, so counts of lines match what was printed.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // On a last line without its line feed `end` is npos, and the length becomes far larger
        // than the text; substr cuts it to what is left, so the line is still kept whole.
        lines.push_back(text.substr(start, end - start));
        // Moving to text.size() ends the loop for an unfinished last line; npos + 1 would wrap
        // round to 0 and start again from the top.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A clean figure of two parts on a 64 x 32 sheet and one looping animation
// of three keys whose last key repeats its first. Line numbers as listed.
std::vector<std::string> baseLines()
{
    // The tests address these lines by number, so a line added or removed here moves the target of
    // their edits and the line numbers in their expected messages.
    std::vector<std::string> lines = {
        "SPRITESHEET_FILENAME,sheet.png",            // 1
        "parts,2",                                   // 2
        "root,0",                                    // 3
        "anims,1",                                   // 4
        "SPRITESHEET_FILENAME,sheet.png",            // 5
        "PART_INDEX,0",                              // 6
        "PART_NAME,body",                            // 7
        "PART_RECTANGLE,0,0,16,16",                  // 8
        "LOCAL_POINTS_M1M2M3M4,-8,-8,8,-8,8,8,-8,8", // 9
        "PART_INDEX,1",                              // 10
        "PART_NAME,head",                            // 11
        "PART_RECTANGLE,16,0,16,16",                 // 12
        "LOCAL_POINTS_M1M2M3M4,-8,-8,8,-8,8,8,-8,8", // 13
        "ANIMATION_NAME,idle",                       // 14
        "ANIMATION_NUMBER,0",                        // 15
        "LOOPING,1",                                 // 16
        "ANIMATION_KEY_COUNT,3",                     // 17
    };
    // Keys at lines 18, 30 and 42; each: KEY, TIME, then per slot PART,
    // ORDER, K_SCALE, K_ALPHA, K_POS (body at +2, head at +7).
    const int bob[3] = {0, 2, 0};
    for (int k = 0; k < 3; k++) {
        lines.push_back("KEY," + std::to_string(k));
        // The keys stand at 0, 100 and 200 ms: the first at 0 and each later than the one before,
        // as a file without timing warnings needs.
        lines.push_back("TIME," + std::to_string(100 * k));
        for (int s = 0; s < 2; s++) {
            lines.push_back("PART," + std::to_string(s));
            lines.push_back("ORDER," + std::to_string(s));
            lines.push_back("K_SCALE,1,1");
            lines.push_back("K_ALPHA,1");
            // The head sits 16 above the body and moves with it: in key 1 the body is at 2 and the
            // head at 2 - 16 = -14. Key 2 returns to 0 and -16, the same as key 0, so the loop
            // closes without a jump.
            lines.push_back("K_POS,0," + std::to_string(bob[k] - 16 * s));
        }
    }
    // The result is built anew on each call, so a caller may change its lines without touching
    // what the next one gets.
    return lines;
}

// The base file with some lines replaced (1-based; a replacement may hold
// several lines, or none).
std::string edited(const std::vector<std::pair<int, std::string>>& edits)
{
    // Edits go by the numbers of the base file, 1 to 53, whatever other edits are in the list,
    // because lines are swapped whole in the vector before the text is joined.
    std::vector<std::string> lines = baseLines();
    for (const auto& edit : edits)
        lines[edit.first - 1] = edit.second;
    // An empty string stands for a deleted line, not a blank one. To get blank lines into the
    // file, a replacement has to hold them between line feeds, as in "NOTE\n\nNOTE".
    std::string text;
    for (const std::string& line : lines)
        if (!line.empty())
            text += line + "\n";
    return text;
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder of its
// own and files written by one test cannot be seen by another.
struct QuibCheck : ::testing::Test {
    TempDir dir;

    // The sheet has to be there before any check: a figure whose sheet cannot be found is an
    // error, which would drown what a test looks for. Its size matters too, since rectangles are
    // measured against 64 x 32. The pixels take four bytes each and are all alike.
    void SetUp() override
    {
        ASSERT_TRUE(
            writeRgbaPng(dir.file("sheet.png"), 64, 32, std::vector<uint8_t>(64 * 32 * 4, 200)));
    }

    // Each call overwrites anim.txt, so a test may call this again and again, but only the last
    // text stays on disk. Options go in front of the file name, and messages begin with
    // "anim.txt:".
    ProgramRun check(const std::string& text, std::vector<std::string> args = {})
    {
        writeFile(dir.file("anim.txt"), text);
        args.push_back("anim.txt");
        return runCheck(dir.path(), args);
    }
};

} // namespace

// A clean file prints nothing at all, not even a line to say so. The run with --werror adds that
// there were no warnings in the exit status either, as a single one would turn it to 1.
TEST_F(QuibCheck, TheGamesOwnFileAndTheBaseFixtureAreClean)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{COMMITTED}, std::vector<std::string>{"--werror", COMMITTED}}) {
        const ProgramRun run = runCheck(dir.path(), args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The other tests edit this base and look at what the edit alone brings about, so the base
    // itself has to be silent.
    const ProgramRun base = check(edited({}), {"--werror"});
    EXPECT_EQ(base.status, 0) << base.out;
    EXPECT_EQ(base.out, "");

    // Looks that are meant: parts sharing one picture, and a cycle whose
    // last key is the pose just before its first.
    const ProgramRun meant =
        check(edited({{12, "PART_RECTANGLE,0,0,16,16"}, {36, "K_POS,0,4"}, {48, "K_POS,0,2"}}),
              {"--werror"});
    EXPECT_EQ(meant.status, 0) << meant.out;
    EXPECT_EQ(meant.out, "");
}

// Each text has a single fault, and the whole output is compared, so a fault that set off further
// messages would fail here as much as a wrong line number would.
TEST_F(QuibCheck, EachBrokenFileIsNamedByFileLineAndKeyword)
{
    writeFile(dir.file("broken.png"), "not a picture");
    std::string binary;
    // Since 131 is odd, the step visits all 256 byte values before it repeats: 7, 138, 13 and so
    // on. In 3000 bytes each value turns up at least 11 times, NUL and the other control bytes
    // included.
    for (int i = 0; i < 3000; i++)
        binary += static_cast<char>((i * 131 + 7) % 256);
    // The two bytes are the little-endian byte-order mark. Below, each ASCII character is followed
    // by a zero byte, which makes it a proper UTF-16 unit; the zero is appended as a char, because
    // as a C string it would add nothing.
    std::string utf16 = "\xff\xfe";
    for (char c : edited({}))
        utf16 += std::string(1, c) + '\0';
    // The strings are std::string and not const char* because some of the texts hold NUL bytes,
    // where a C string would end.
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // the one line printed
    };
    const Case cases[] = {
        {"part index", edited({{10, "PART_INDEX,2"}}),
         "anim.txt:10: PART_INDEX: Quib file integrity problem: part index p>=part_count"},
        {"animation index", edited({{53, "K_POS,0,-16\nANIMATION_NUMBER,1"}}),
         "anim.txt:54: ANIMATION_NUMBER: animation 1 \"idle\" is beyond the 1 the header declares: "
         "raise the animation count on line 4 (anims) from 1 to 2"},
        {"number", edited({{24, "K_POS,0,zero"}}),
         "anim.txt:24: K_POS: value 'zero' is not a number"},
        {"values", edited({{22, "K_SCALE,1"}}), "anim.txt:22: K_SCALE: needs 2 values"},
        {"key", edited({{30, "KEY,3"}}),
         "anim.txt:30: KEY: 3 is outside 0 to 2: animation \"idle\" has 3 keys "
         "(ANIMATION_KEY_COUNT on line 17)"},
        {"order", edited({{21, "ORDER,5"}}),
         "anim.txt:21: ORDER: 5 is outside the figure's 2 slots"},
        {"slot line first", edited({{30, "KEY,1\nK_ROT,1"}}),
         "anim.txt:31: K_ROT: comes before the key's first PART"},
        {"header count", edited({{2, "parts,-1"}}),
         "anim.txt:2: parts: count must not be negative"},
        {"empty", "", "anim.txt:1: HEADER: file read error"},
        {"short header", "SPRITESHEET_FILENAME,sheet.png\nparts,2\nroot,0\n",
         "anim.txt:4: HEADER: file read error"},
        // The game does not start without its sheet.
        {"sheet missing", edited({{1, "SPRITESHEET_FILENAME,art/nosuch.png"}}),
         "anim.txt:1: SPRITESHEET_FILENAME: sheet \"nosuch.png\" is neither beside the file nor "
         "in the folder above it"},
        {"sheet broken", edited({{1, "SPRITESHEET_FILENAME,broken.png"}}),
         "anim.txt:1: SPRITESHEET_FILENAME: sheet \"broken.png\" does not load: Unsupported "
         "image format"},
        {"no sheet name", edited({{1, "SPRITESHEET_FILENAME,"}}),
         "anim.txt:1: SPRITESHEET_FILENAME: names no sheet: the game loads its parts from the "
         "picture named here"},
        {"first line", "BOGUS,sheet.png\n",
         "anim.txt:1: BOGUS: Unexpected first line while loading .TXT QuibMotion file: anim.txt"},
        // The game draws a file whose key names one slot's place twice, but
        // without the part of the slot it leaves out.
        {"order twice", edited({{26, "ORDER,0"}}),
         "anim.txt:26: ORDER: ORDER 0 of slot 1 of key 0 of \"idle\" is slot 0's too (line 21): "
         "slot 0 is drawn twice and slot 1 never"},
        {"space in a curve", edited({{19, "TIME,0\nCURVE, BEZIER,0,0,1,1"}}),
         "anim.txt:20: CURVE: curve ' BEZIER' is not LINEAR, STEPPED or BEZIER: remove the space "
         "before BEZIER"},
        {"spaces around a curve", edited({{19, "TIME,0\nCURVE, STEPPED  "}}),
         "anim.txt:20: CURVE: curve ' STEPPED  ' is not LINEAR, STEPPED or BEZIER: remove the "
         "spaces around STEPPED"},
        // A file that is no text: one line, none for its "lines".
        {"a picture", readFile(dir.file("sheet.png")),
         "anim.txt:0: FILE: not a text file: it starts like a PNG picture"},
        {"binary data", binary, "anim.txt:0: FILE: not a text file: it holds binary data"},
        {"UTF-16", utf16,
         "anim.txt:0: FILE: not a text file: it starts like UTF-16 text, which the game does not "
         "read: save it as UTF-8"},
    };
    // An error gives status 1 without --werror. The comparison is with one line and its line feed,
    // so nothing may come before or after it.
    for (const Case& c : cases) {
        const ProgramRun run = check(c.text);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, c.expected + "\n") << c.what;
    }

    // Files the loader refuses before reading a line.
    writeFile(dir.file("anim.dat"), edited({}));
    // The text in anim.dat is the clean base, so the refusal can only come from its name. The
    // second file is checked even though the first was refused, and the lines come in the order of
    // the arguments.
    ProgramRun run = runCheck(dir.path(), {"anim.dat", "missing.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "anim.dat:0: FILE: Load_TXT filename extension must be .txt  file: anim.dat\n"
              "missing.txt:0: FILE: File not found: missing.txt\n");
}

// Recovery is tested here: after a fault the checker goes on to the next line that does not depend
// on it, and it stays quiet about lines that do. Too little recovery hides later faults, too much
// invents new ones.
TEST_F(QuibCheck, OneRunReportsEveryProblemOfEveryFileInLineOrder)
{
    writeFile(dir.file("good.txt"), edited({}));
    writeFile(dir.file("bad.txt"), edited({{10, "PART_INDEX,7"},
                                           {24, "K_POS,0,zero"},
                                           {30, "KEY,9"},
                                           {41, "K_POS,1"},
                                           {45, "BOGUS,1"}}));
    // The clean file comes second, so the output shows that it adds no line of its own, and the
    // status that it does not wipe out the failure of the first.
    const ProgramRun run = runCheck(dir.path(), {"bad.txt", "good.txt"});
    EXPECT_EQ(run.status, 1);
    // The part lines after the bad PART_INDEX and the key after the bad KEY
    // depend on them and are passed over.
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{
                  "bad.txt:10: PART_INDEX: Quib file integrity problem: part index p>=part_count",
                  "bad.txt:24: K_POS: value 'zero' is not a number",
                  "bad.txt:30: KEY: 9 is outside 0 to 2: animation \"idle\" has 3 keys "
                  "(ANIMATION_KEY_COUNT on line 17)",
                  "bad.txt:45: BOGUS: warning: unknown keyword; the line is ignored",
              }));
}

// A warning leaves the file usable: the status stays 0 unless --werror is given. Each case runs
// both ways, which pins down that the message is a warning and not an error.
TEST_F(QuibCheck, WarningsPointAtTheLineOfWhatIsProbablyWrong)
{
    writeFile(dir.file("broken.png"), "not a picture");
    // One edit may rightly bring more than one warning, so a case names just the line it is about,
    // and may give only the start of it.
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // one of the lines printed
    };
    // The numbers follow from the edits. A rectangle from 56 that is 16 wide ends at 72, past the
    // 64 of the sheet; one at 8, 8 cuts the body's, which ends at 16, 16. A body left at y 9 by
    // the last key jumps to 0 when the loop starts over. A rotation of -150 is taken for degrees,
    // and -150 * pi / 180 gives the -2.618 suggested.
    const Case cases[] = {
        {"times", edited({{31, "TIME,0"}}),
         "anim.txt:31: TIME: warning: key 1 of \"idle\" at 0 ms is not after key 0 at 0 ms"},
        {"late start", edited({{19, "TIME,50"}}),
         "anim.txt:19: TIME: warning: animation \"idle\" starts at 50 ms, not 0: playback starts "
         "at 0 and runs behind its first key"},
        {"slot never shown", edited({{2, "parts,3"}}),
         "anim.txt:15: ANIMATION_NUMBER: warning: slot 2 of \"idle\" is never shown: no key lists "
         "it"},
        {"key short of slots", edited({{37, "PART_PIVOT,0"}}),
         "anim.txt:30: KEY: warning: key 1 of \"idle\" lists 1 of the 2 slots its other keys list; "
         "the rest are not shown"},
        {"part shown by none",
         edited({{2, "parts,3"},
                 {13, "LOCAL_POINTS_M1M2M3M4,-8,-8,8,-8,8,8,-8,8\nPART_INDEX,2\n"
                      "PART_NAME,hat\nPART_RECTANGLE,32,0,8,8"}}),
         "anim.txt:14: PART_INDEX: warning: part 2 \"hat\" is shown by no animation"},
        {"alpha", edited({{35, "K_ALPHA,1.5"}}),
         "anim.txt:35: K_ALPHA: warning: alpha 1.5 of slot 0 of key 1 of \"idle\" is outside 0 to "
         "1"},
        {"negative alpha", edited({{40, "K_ALPHA,-0.25"}}),
         "anim.txt:40: K_ALPHA: warning: alpha -0.25 of slot 1 of key 1 of \"idle\" is outside 0 "
         "to 1"},
        {"zero scale", edited({{34, "K_SCALE,0,1"}}),
         "anim.txt:34: K_SCALE: warning: scale 0, 1 of slot 0 of key 1 of \"idle\" flattens the "
         "part to nothing"},
        {"swap to an undefined part", edited({{2, "parts,3"}, {37, "PART,2"}}),
         "anim.txt:37: PART: warning: slot 1 of key 1 of \"idle\" shows part 2, which has no "
         "PART_INDEX line"},
        {"outside the sheet", edited({{12, "PART_RECTANGLE,56,0,16,16"}}),
         "anim.txt:12: PART_RECTANGLE: warning: rectangle 56, 0, 16, 16 of part 1 reaches outside "
         "the 64 x 32 sheet"},
        {"overlap", edited({{12, "PART_RECTANGLE,8,8,16,16"}}),
         "anim.txt:12: PART_RECTANGLE: warning: rectangle of part 1 overlaps that of part 0 on the "
         "sheet"},
        {"no area", edited({{8, "PART_RECTANGLE,0,0,0,16"}}),
         "anim.txt:8: PART_RECTANGLE: warning: rectangle 0, 0, 0, 16 of part 0 has no area"},
        {"loop jump", edited({{48, "K_POS,0,9"}}),
         "anim.txt:42: KEY: warning: looping animation \"idle\" jumps from its last key 2 back to "
         "key 0: slot 0 K_POS goes from 0, 9 to 0, 0"},
        {"name used twice",
         edited({{4, "anims,2"}, {53, "K_POS,0,-16\nANIMATION_NUMBER,1\nANIMATION_KEY_COUNT,1"}}),
         "anim.txt:54: ANIMATION_NUMBER: warning: animation \"idle\" repeats the name of animation "
         "0 (line 15); the game finds only that one"},
        {"no comma", edited({{14, "just words\nANIMATION_NAME,idle"}}),
         "anim.txt:14: just words: warning: line has no comma and is ignored"},
        {"unknown keyword", edited({{14, "K_SHEAR,1\nANIMATION_NAME,idle"}}),
         "anim.txt:14: K_SHEAR: warning: unknown keyword; the line is ignored"},
        // A Bezier's y is how far the eased value goes: 0 to 1, a little past
        // to overshoot; 5 and 2e9 fling the part away.
        {"curve y far out", edited({{19, "TIME,0\nCURVE,BEZIER,0.25,5,0.75,1"}}),
         "anim.txt:20: CURVE: warning: control point y1 5 is outside -1 to 2: the eased value "
         "swings that far past the keys it moves between"},
        {"curve y very far out", edited({{19, "TIME,0\nCURVE,BEZIER,0.25,0,0.75,2e9"}}),
         "anim.txt:20: CURVE: warning: control point y2 2e9 is outside -1 to 2"},
        {"curve y below", edited({{19, "TIME,0\nCURVE,BEZIER,0.25,-1.5,0.75,1"}}),
         "anim.txt:20: CURVE: warning: control point y1 -1.5 is outside -1 to 2"},
        {"rotation in degrees", edited({{24, "K_POS,0,0\nK_ROT,-150"}}),
         "anim.txt:25: K_ROT: warning: rotation -150 is more than two turns: rotations are in "
         "radians, so if it is meant in degrees write -2.618"},
    };
    // The first run has to end in 0 and the one with --werror in 1, on the same text.
    for (const Case& c : cases) {
        const ProgramRun run = check(c.text);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
        // The search goes through whole lines and matches from their start, so the text cannot be
        // found by chance in the middle of another message. A line shorter than the expected text
        // never matches.
        bool found = false;
        for (const std::string& line : linesOf(run.out))
            found = found || line.compare(0, c.expected.size(), c.expected) == 0;
        EXPECT_TRUE(found) << c.what << ": no line\n" << c.expected << "\nin\n" << run.out;
        EXPECT_EQ(check(c.text, {"--werror"}).status, 1) << c.what;
    }
}

// Three results are kept apart: 0 when the run found no error, 1 when a file has one, or a warning
// under --werror, and 2 when the command line itself is wrong and nothing can be checked.
TEST_F(QuibCheck, ExitStatusSaysCleanErrorsOrWrongUsage)
{
    writeFile(dir.file("good.txt"), edited({}));
    // Key 1 is put at 0 ms, the time of key 0, which is only a warning.
    writeFile(dir.file("warned.txt"), edited({{31, "TIME,0"}}));
    // Part index 2 is beyond the two parts, 0 and 1, that the header declares, which is an error.
    writeFile(dir.file("bad.txt"), edited({{10, "PART_INDEX,2"}}));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Options alone are wrong usage, since a run needs at least one file, but --help is a full
    // request by itself and ends in 0. After "--" the next word is taken as a file. One bad file
    // is enough for status 1 whatever the others are.
    const Case cases[] = {
        {{"good.txt"}, 0},
        {{"warned.txt"}, 0},
        {{"--werror", "warned.txt"}, 1},
        {{"good.txt", "bad.txt"}, 1},
        {{"--summary", "--json", "good.txt"}, 0},
        {{"--", "good.txt"}, 0},
        {{}, 2},
        {{"--summary"}, 2},
        {{"--frobnicate", "good.txt"}, 2},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runCheck(dir.path(), c.args);
        // The arguments are joined only to name the failing case; the row without any shows as an
        // empty line.
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        EXPECT_EQ(run.status, c.status) << joined << "\n" << run.out << run.err;
        // The usage text is looked for on the error stream, so a script that reads the output is
        // not handed it in place of a report.
        if (c.status == 2) {
            EXPECT_NE(run.err.find("usage: quib-check"), std::string::npos) << joined;
        }
    }
}

// The layout is pinned by position for the first lines, which follow from the 18 parts, and by
// content for the later ones, whose place depends on how many curves are listed before them.
TEST_F(QuibCheck, SummaryListsPartsAndAnimationsWithTheirLength)
{
    const std::string FLAT = flatCopy(dir.path());
    const ProgramRun run = runCheck(dir.path(), {"--summary", FLAT});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    // One line for the file, one for the figure and one for each of 18 parts come before the first
    // animation, which is why it stands at index 20. The check has to be an ASSERT, because the
    // indexing after it would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 2u + 18u + 3u) << run.out;
    EXPECT_EQ(lines[0], FLAT + ": 18 parts, 3 animations, 1 figure");
    EXPECT_EQ(lines[1], "  figure \"CiderSheet\": parts 0 to 17");
    EXPECT_EQ(lines[2], "    part 0 \"shadow\": 84 x 18 at 45, 104");
    // Frames of one loop: the frame whose step passes the last key's time;
    // each animation's curves follow it, the figure's mix table comes last.
    auto has = [&](const std::string& line) {
        // Whole lines are compared, indentation included, so a line that has gained something at
        // its end no longer counts.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // A frame lasts 16.666666 ms, so 209 of them come to about 3483 ms and the 210th passes 3490.
    // In the same way 4072 ms take 245 frames and 590 ms take 36.
    EXPECT_EQ(lines[20], "    animation \"idle\": 6 keys, 3490 ms, 210 frames at 60 Hz, looping");
    EXPECT_EQ(lines[21], "      key 0 to 1: BEZIER 0.42, 0, 0.58, 1");
    EXPECT_TRUE(has("    animation \"blink\": 6 keys, 4072 ms, 245 frames at 60 Hz, looping"));
    EXPECT_TRUE(has("    animation \"walk\": 11 keys, 590 ms, 36 frames at 60 Hz, looping"));
    // The line number is that of the MIX line in the flat fixture, so lines added or removed above
    // it there change this text.
    EXPECT_TRUE(has("    mix \"*\" to \"blink\": 130 ms (line 4351)")) << run.out;
    // Pairs without a MIX line are listed as well, with the time they fall back to.
    EXPECT_TRUE(has("    mix \"idle\" to \"walk\": the default, 200 ms")) << run.out;

    // The game's skeletal file: its skeleton, and each animation's length
    // and frames, the same as the flat form's.
    const ProgramRun game = runCheck(dir.path(), {"--summary", COMMITTED});
    EXPECT_EQ(game.status, 0);
    const std::vector<std::string> gameLines = linesOf(game.out);
    // As above, the count is asserted before index 2 is read.
    ASSERT_GE(gameLines.size(), 3u) << game.out;
    EXPECT_EQ(gameLines[2], "    skeleton: 18 bones, 18 slots, 2 IK constraints, 2 events");
    // Only the ends of the animation lines are looked for, because the part before them, with keys
    // or timelines, differs between the two forms of the figure.
    for (const char* length :
         {"3490 ms, 210 frames at 60 Hz, looping", "4072 ms, 245 frames at 60 Hz, looping",
          "590 ms, 36 frames at 60 Hz, looping"})
        EXPECT_NE(game.out.find(length), std::string::npos) << length << "\n" << game.out;

    // A non-looping animation plays until its step passes the last key: the
    // player's float clock is past 200 ms after 12 steps of 16.666666.
    const ProgramRun once = check(edited({{16, ""}}), {"--summary"});
    // Multiplied out, 12 steps of 16.666666 give 199.999992, just short of 200. The 12th step gets
    // past it only through the rounding of the running float sum, so a clock kept in double, or
    // one computed as a product, would count 13.
    EXPECT_NE(
        once.out.find("    animation \"idle\": 3 keys, 200 ms, 12 frames at 60 Hz, not looping"),
        std::string::npos)
        << once.out;
}

// Three files in one run show how the document is put together: one entry for each file in the
// order of the arguments, with the errors and warnings added up over all of them at the top.
TEST_F(QuibCheck, JsonCarriesProblemsSheetAndFigures)
{
    writeFile(dir.file("bad.txt"), edited({{24, "K_POS,0,zero"}, {31, "TIME,0"}}));
    // Playing an animation that starts late makes the player print on every
    // frame it is behind; none of that may reach the document.
    writeFile(dir.file("late.txt"), edited({{19, "TIME,50"}}));
    const std::string FLAT = flatCopy(dir.path());
    // Index 0 in the document is the clean flat figure, 1 the broken file and 2 the one that
    // starts late.
    const ProgramRun run = runCheck(dir.path(), {"--json", FLAT, "bad.txt", "late.txt"});
    EXPECT_EQ(run.status, 1);
    // The last argument turns exceptions off: output that is no JSON gives a discarded value, and
    // the assertion after it can print what came out instead.
    const nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << run.out;
    EXPECT_EQ(doc["errors"], 1);
    // The one warning is the late start in late.txt. The repeated time in bad.txt is not counted,
    // because checks of the content need a figure that has loaded.
    EXPECT_EQ(doc["warnings"], 1) << "warnings about content wait until the file loads";
    ASSERT_EQ(doc["files"].size(), 3u);
    // The figure's last key is at 200 ms, so the count is the same 12 as in the summary; starting
    // late does not change the length.
    EXPECT_EQ(doc["files"][2]["figures"][0]["animations"][0]["frames"], 12);

    const nlohmann::json& good = doc["files"][0];
    EXPECT_EQ(good["file"], FLAT);
    EXPECT_EQ(good["loaded"], true);
    EXPECT_TRUE(good["problems"].empty());
    EXPECT_EQ(good["sheet"]["file"], "CiderSheet.png");
    EXPECT_EQ(good["sheet"]["loaded"], true);
    EXPECT_GT(good["sheet"]["width"].get<int>(), 0);
    // Sizes are asserted before an element is taken, since indexing a const array out of its range
    // is not checked by the library.
    ASSERT_EQ(good["figures"].size(), 1u);
    const nlohmann::json& figure = good["figures"][0];
    EXPECT_EQ(figure["name"], "CiderSheet");
    EXPECT_EQ(figure["parts"].size(), 18u);
    EXPECT_EQ(figure["parts"][1]["name"], "torso");
    // The four numbers are x, y, width and height, as in PART_RECTANGLE. Parsing the expected text
    // compares values and not spacing.
    EXPECT_EQ(figure["parts"][1]["rectangle"], nlohmann::json::parse("[94, 3, 62, 86]"));
    ASSERT_EQ(figure["animations"].size(), 3u);
    const nlohmann::json& walk = figure["animations"][2];
    EXPECT_EQ(walk["name"], "walk");
    EXPECT_EQ(walk["keys"], 11);
    EXPECT_EQ(walk["duration_ms"], 590);
    EXPECT_EQ(walk["frames"], 36);
    EXPECT_EQ(walk["looping"], true);

    const nlohmann::json& bad = doc["files"][1];
    EXPECT_EQ(bad["loaded"], false);
    // The file has one entry and no second one for its time, which matches the total above.
    ASSERT_EQ(bad["problems"].size(), 1u);
    const nlohmann::json& problem = bad["problems"][0];
    EXPECT_EQ(problem["line"], 24);
    EXPECT_EQ(problem["keyword"], "K_POS");
    EXPECT_EQ(problem["severity"], "error");
    // "message" leaves out the file, line and keyword, which have fields of their own, while
    // "record" is the full sentence with all of them in it. A change to the wording has to be made
    // in both.
    EXPECT_EQ(problem["message"], "value 'zero' is not a number");
    EXPECT_EQ(problem["record"],
              "Quib file error: bad.txt line 24: K_POS value 'zero' is not a number");
}

// The seeds are inputs for the loader that may be broken in many ways, so nothing is said about
// what the checker finds in them. The test asks that it gets through them all in one run and still
// writes a whole document.
TEST_F(QuibCheck, NoFuzzSeedUpsetsTheChecker)
{
    const std::string corpus = std::string(QUIB_SOURCE_DIR) + "/tests/fuzz/corpus/quib_loader";
    // With both options on, the run also has to build the lists of the summary for whatever does
    // load.
    std::vector<std::string> args = {"--json", "--summary"};
    DIR* folder = opendir(corpus.c_str());
    ASSERT_NE(folder, nullptr);
    // Names that start with a dot are passed over, which leaves out the entries "." and ".." too.
    // The order in which readdir gives the names is not fixed, and nothing below depends on it.
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            args.push_back(corpus + "/" + entry->d_name);
    closedir(folder);
    // Two of the arguments are options, so this asks for at least nine seeds. Without it an empty
    // or moved folder would let the test pass with nothing checked.
    ASSERT_GT(args.size(), 10u);

    const ProgramRun run = runCheck(dir.path(), args);
    // Both results are fine, as a seed may be clean or broken; any other status means that the run
    // did not end as a check does.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << run.out;
    // One entry for each seed, whether it loaded or not: the two options are taken off the count.
    EXPECT_EQ(doc["files"].size(), args.size() - 2);
}

// The limit holds for what is listed, not for what is counted: twenty lines of a kind, then one
// line with the number left over. The text report and the JSON document have to agree on both.
TEST_F(QuibCheck, ManyWarningsOfOneKindAreCutToTheFirstTwentyAndACount)
{
    // 24 more parts, on lines 13 to 60: part P at P, 0, 16 x 16, so 277
    // pairs overlap (part 16 is a copy of part 1), none is shown, and the
    // animation leaves 24 slots empty; then 25 misspelt lines, each with a
    // keyword of its own, on lines 101 to 125.
    std::string parts = "LOCAL_POINTS_M1M2M3M4,-8,-8,8,-8,8,8,-8,8";
    for (int p = 2; p < 26; p++)
        parts += "\nPART_INDEX," + std::to_string(p) + "\nPART_RECTANGLE," + std::to_string(p) +
                 ",0,16,16";
    std::string misspelt = "K_POS,0,-16";
    for (int i = 0; i < 25; i++)
        misspelt += "\nK_SHEAR" + std::to_string(i) + ",1";
    // The 277 pairs: among parts 2 to 25 there are 276, of which 36 lie 16 or more apart, leaving
    // 240. Part 0 cuts parts 2 to 15, which is 14 more, and part 1 cuts all 24 but its copy, which
    // is 23.
    const std::string text = edited({{2, "parts,26"}, {13, parts}, {53, misspelt}});
    const ProgramRun run = check(text);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = linesOf(run.out);
    // Counts lines and not occurrences, so a message that held the phrase twice would still count
    // once.
    auto countOf = [&lines](const std::string& what) {
        return std::count_if(lines.begin(), lines.end(), [&what](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    };
    EXPECT_EQ(countOf("overlaps that of part"), 20);
    EXPECT_EQ(countOf("is shown by no animation"), 20);
    EXPECT_EQ(countOf("is never shown: no key lists it"), 20);
    EXPECT_EQ(countOf("unknown keyword"), 20);
    // Twenty lines and one count for each of four kinds make 84, so there is no room for a fifth
    // kind of warning.
    EXPECT_EQ(lines.size(), 4u * 21u) << run.out;
    // Each count stands right after the last line listed of its kind.
    const std::vector<std::pair<std::string, std::string>> more = {
        {"anim.txt:23: PART_RECTANGLE: warning: rectangle of part 6 overlaps that of part 5 on "
         "the sheet",
         "anim.txt:23: PART_RECTANGLE: warning: and 257 more like it"},
        {"anim.txt:52: PART_INDEX: warning: part 21 is shown by no animation",
         "anim.txt:52: PART_INDEX: warning: and 4 more like it"},
        {"anim.txt:63: ANIMATION_NUMBER: warning: slot 21 of \"idle\" is never shown: no key "
         "lists it",
         "anim.txt:63: ANIMATION_NUMBER: warning: and 4 more like it"},
        {"anim.txt:121: K_SHEAR19: warning: unknown keyword; the line is ignored",
         "anim.txt:121: K_SHEAR19: warning: and 5 more like it"},
    };
    // The pairs are listed by their later part: parts 2, 3, 4, 5 and 6 cut 2, 3, 4, 5 and 6
    // earlier ones, 20 together, so the last one listed is part 6 on part 5. Of the parts not
    // shown, 2 to 25, the 20th is part 21.
    for (const auto& pair : more) {
        const auto last = std::find(lines.begin(), lines.end(), pair.first);
        ASSERT_NE(last, lines.end()) << pair.first << "\n" << run.out;
        // The line found might be the last of the output, so this has to hold before the next one
        // is read.
        ASSERT_NE(last + 1, lines.end()) << pair.first;
        EXPECT_EQ(*(last + 1), pair.second) << run.out;
    }

    const ProgramRun json = check(text, {"--json"});
    const nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << json.out;
    // The total is 350, although only 80 of them are listed.
    EXPECT_EQ(doc["warnings"], 277 + 24 + 24 + 25) << "every warning found, listed or not";
    const nlohmann::json& problems = doc["files"][0]["problems"];
    // The count lines are entries in the document too, so both forms have the same length.
    ASSERT_EQ(problems.size(), lines.size());
    int counted = 0;
    // Only the count entries have a "more" field, as a number beside the text, so a reader of the
    // document need not take it out of the message.
    for (const nlohmann::json& p : problems)
        if (p.contains("more")) {
            EXPECT_EQ(p["message"], "and " + p["more"].dump() + " more like it");
            counted += p["more"].get<int>();
        }
    // The 270 left over and the 80 listed make up the 350 found, so no warning is lost between the
    // two.
    EXPECT_EQ(counted, 257 + 4 + 4 + 5);
}

// Edits that change what the game draws, each named at the line at fault
// (or where a missing line would stand), as a warning or an error.
TEST_F(QuibCheck, EditsThatChangeThePictureAreNamedAtTheirLine)
{
    std::string cutShort;
    // The first 39 lines end in key 1 after the K_SCALE of its second slot, so the last key of the
    // three the animation declares is missing altogether.
    for (int i = 0; i < 39; i++)
        cutShort += baseLines()[i] + "\n";
    // As in the earlier table of warnings, a case gives one line to be found, and others may stand
    // beside it.
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // the start of one of the lines printed
    };
    const Case cases[] = {
        {"decimal comma", edited({{35, "K_ALPHA,0,5"}}),
         "anim.txt:35: K_ALPHA: warning: K_ALPHA reads 1 value, so ',5' after it is ignored (a "
         "decimal comma? the decimal point is '.')"},
        {"fraction in an integer", edited({{31, "TIME,100.7"}}),
         "anim.txt:31: TIME: warning: value '100.7' is read as 100: an integer ends at its "
         "digits, and '.7' is dropped"},
        {"two points", edited({{36, "K_POS,1.5.3,2"}}),
         "anim.txt:36: K_POS: warning: value '1.5.3' is read as 1.5: the number ends before '.3'"},
        {"value read in part, as written", edited({{36, "K_POS,-2.2x5,2"}}),
         "anim.txt:36: K_POS: warning: value '-2.2x5' is read as -2.2: the number ends before "
         "'x5'"},
        {"hexadecimal", edited({{36, "K_POS,0x10,2"}}),
         "anim.txt:36: K_POS: warning: value '0x10' is hexadecimal and is read as 16"},
        {"scale left out", edited({{34, ""}}),
         "anim.txt:34: K_SCALE: warning: slot 0 of key 1 of \"idle\" has no K_SCALE line: it "
         "keeps the scale 0, 0 (the part shrinks to nothing)"},
        {"position left out of one key", edited({{36, ""}}),
         "anim.txt:35: K_POS: warning: slot 0 of key 1 of \"idle\" has no K_POS line: it keeps "
         "the position 0, 0"},
        {"rotation left out of one key",
         edited({{24, "K_POS,0,0\nK_ROT,0.5"}, {48, "K_POS,0,0\nK_ROT,0.5"}}),
         "anim.txt:36: K_ROT: warning: slot 0 of key 1 of \"idle\" has no K_ROT line: it keeps the "
         "rotation 0"},
        {"part count beyond the parts", edited({{2, "parts,3"}}),
         "anim.txt:2: parts: warning: 3 parts are declared but 1 have no PART_INDEX line (the "
         "first is part 2)"},
        {"animation count beyond the animations", edited({{4, "anims,2"}}),
         "anim.txt:4: anims: warning: 2 animations are declared but 1 start"},
        {"key count one too high", edited({{17, "ANIMATION_KEY_COUNT,4"}}),
         "anim.txt:17: ANIMATION_KEY_COUNT: warning: animation \"idle\" has 4 keys but 3 are "
         "written: key 3 has no lines, so it stays at 0 ms and shows nothing"},
        {"no figure name", edited({{5, ""}}),
         "anim.txt:5: BODY: warning: no SPRITESHEET_FILENAME line starts the body, so animation "
         "\"idle\" and the others are registered under the empty figure name"},
        {"cut short", cutShort,
         "anim.txt:39: END: warning: the file ends inside animation \"idle\" after key 1 of its 3 "
         "keys: is it cut short?"},
        {"cut before the animations", edited({}).substr(0, edited({}).find("ANIMATION_NAME")),
         "anim.txt:13: END: warning: the file ends before the animation its header declares: is it "
         "cut short?"},
        {"LOOPING,0", edited({{16, "LOOPING,0"}}),
         "anim.txt:16: LOOPING: warning: LOOPING,0 still loops: the value is not read"},
        {"NOT_ACTIVE,0", edited({{33, "ORDER,0\nNOT_ACTIVE,0"}}),
         "anim.txt:34: NOT_ACTIVE: warning: NOT_ACTIVE,0 still hides the slot"},
        {"letters swapped", edited({{36, "K_PSO,0,2"}}),
         "anim.txt:36: K_PSO: warning: unknown keyword; the line is ignored (did you mean K_POS?)"},
        {"lower case", edited({{36, "k_pos,0,2"}}),
         "anim.txt:36: k_pos: warning: unknown keyword; the line is ignored (did you mean K_POS?)"},
        {"trailing space", edited({{36, "K_POS ,0,2"}}),
         "anim.txt:36: K_POS : warning: unknown keyword; the line is ignored (did you mean "
         "K_POS?)"},
        {"value without its comma", edited({{16, "LOOPING"}}),
         "anim.txt:16: LOOPING: warning: line has no comma and is ignored: LOOPING is read only "
         "with a comma after it"},
        {"header line out of place", edited({{3, "NUM_ANIMATIONS,0"}}),
         "anim.txt:3: NUM_ANIMATIONS: warning: line 3 is read as the root index whatever its "
         "keyword"},
        {"KEY line lost", edited({{30, ""}}),
         "anim.txt:30: TIME: warning: key 0 of \"idle\" gets a second TIME (the first is on line "
         "19): is the KEY line of the next key missing?"},
        {"PART line lost", edited({{37, ""}}),
         "anim.txt:37: ORDER: warning: slot 0 of key 1 of \"idle\" gets a second ORDER (the first "
         "is on line 33): is the PART line of the next slot missing?"},
        {"PART_INDEX line lost", edited({{10, ""}}),
         "anim.txt:10: PART_NAME: warning: part 0 gets a second PART_NAME (the first is on line "
         "7): is the PART_INDEX line of the next part missing?"},
        {"first PART_INDEX lost", edited({{6, ""}}),
         "anim.txt:6: PART_NAME: warning: PART_NAME comes before the figure's first PART_INDEX"},
        {"rectangle lost", edited({{8, ""}}),
         "anim.txt:8: PART_RECTANGLE: warning: part 0 has no PART_RECTANGLE: its rectangle stays "
         "0, 0, 0, 0 and it draws nothing"},
        {"ANIMATION_NAME lost", edited({{14, ""}}),
         "anim.txt:14: ANIMATION_NUMBER: warning: animation 0 has no ANIMATION_NAME line of its "
         "own, so it is named \"\""},
        {"PART repeated", edited({{20, "PART,0\nPART,0"}}),
         "anim.txt:20: PART: warning: slot 0 of key 0 of \"idle\" has no lines after its PART: is "
         "the line repeated?"},
        {"LOOPING lost", edited({{16, ""}}),
         "anim.txt:15: ANIMATION_NUMBER: warning: animation \"idle\" has no LOOPING line, yet its "
         "last key leads back to its first as a cycle's does"},
        {"no keys", edited({{17, "ANIMATION_KEY_COUNT,0"}}),
         "anim.txt:18: KEY: 0 is no key of animation \"idle\": its ANIMATION_KEY_COUNT on line 17 "
         "is 0"},
    };
    for (const Case& c : cases) {
        // The last case is an error and the others are warnings; --werror brings them all to
        // status 1, so one check serves the whole table.
        const ProgramRun run = check(c.text, {"--werror"});
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        bool found = false;
        for (const std::string& line : linesOf(run.out))
            found = found || line.compare(0, c.expected.size(), c.expected) == 0;
        EXPECT_TRUE(found) << c.what << ": no line\n" << c.expected << "\nin\n" << run.out;
    }

    // What the loader ignores and the format reference allows is silent:
    // blank lines, comments, a one-shot that ends on a hold.
    const ProgramRun quiet = check(edited({{24, "K_POS,0,0\n\n   \nNOTE,the body bobs\nNOTE"},
                                           {16, ""},
                                           {48, "K_POS,0,2"},
                                           {53, "K_POS,0,-14"}}),
                                   {"--werror"});
    // The last two edits give key 2 the body at 2 and the head at -14, as in key 1, which is the
    // hold. Without them the last key would still match the first, and with its LOOPING line gone
    // the animation would be warned about as a cycle.
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
}

// Messages show what is there: control bytes escaped, long values cut, and
// a plain word for what keeps a path from being read.
TEST_F(QuibCheck, MessagesShowWhatIsThere)
{
    // Five times as long as the 40 characters that a message shows before it cuts a value with
    // "...".
    const std::string longValue(200, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // The first text is built with its length, 11, because a C string would end at the NUL and
    // lose the x after it. The two bytes c3 a9 are one letter in valid UTF-8 and are printed as
    // they are, while e9 followed by x is no such sequence and is escaped.
    const Case cases[] = {
        {"NUL byte", edited({{36, std::string("K_POS,0,1\0x", 11)}}),
         "anim.txt:36: K_POS: warning: value '1\\x00x' is read as 1: the number ends before "
         "'\\x00x'"},
        {"byte that is no UTF-8", edited({{36, "K_POS,0,1\xe9x"}}),
         "anim.txt:36: K_POS: warning: value '1\\xe9x' is read as 1"},
        {"UTF-8 shown as it is", edited({{36, "K_POS,0,1\xc3\xa9"}}),
         "anim.txt:36: K_POS: warning: value '1\xc3\xa9' is read as 1"},
        {"carriage return inside a line", edited({{36, "K_POS,0,1\rx"}}),
         "anim.txt:36: K_POS: warning: value '1\\rx' is read as 1"},
        {"long value", edited({{36, "K_POS,0," + longValue}}),
         "anim.txt:36: K_POS: value '" + std::string(40, 'x') + "...' is not a number"},
        {"byte-order mark", "\xEF\xBB\xBF" + edited({}),
         "anim.txt:1: SPRITESHEET_FILENAME: the file starts with a UTF-8 byte-order mark (bytes "
         "EF BB BF), which the game does not skip"},
    };
    // The status is not checked, since the table mixes warnings with errors: a value read in part
    // still loads, but one of 200 letters is no number.
    for (const Case& c : cases) {
        const ProgramRun run = check(c.text);
        bool found = false;
        for (const std::string& line : linesOf(run.out))
            found = found || line.compare(0, c.expected.size(), c.expected) == 0;
        EXPECT_TRUE(found) << c.what << ": no line\n" << c.expected << "\nin\n" << run.out;
        // These three hold for the whole output and not just for the expected line: no raw NUL or
        // carriage return may reach the terminal, nor the long value in full from any other
        // message.
        EXPECT_EQ(run.out.find('\0'), std::string::npos) << c.what;
        EXPECT_EQ(run.out.find('\r'), std::string::npos) << c.what;
        EXPECT_EQ(run.out.find(longValue), std::string::npos) << c.what;
    }

    std::string oldMac = edited({});
    // With each line feed turned into a carriage return, the loader sees the whole file as one
    // line, which would otherwise look like a fault in the header.
    std::replace(oldMac.begin(), oldMac.end(), '\n', '\r');
    writeFile(dir.file("mac.txt"), oldMac);
    // The folder is named like an animation file so that it gets past the check of the extension
    // and fails only when it is to be read.
    ASSERT_EQ(mkdir(dir.file("folder.txt").c_str(), 0755), 0);
    // The link points to its own name, so following it never arrives at a file. The system reports
    // that as an error of its own, and it must not be told as a plain missing file.
    ASSERT_EQ(symlink("loop.txt", dir.file("loop.txt").c_str()), 0);
    // None of the three can be loaded, yet each gets its own line, so the first failure does not
    // end the run.
    const ProgramRun run = runCheck(dir.path(), {"mac.txt", "folder.txt", "loop.txt"});
    EXPECT_EQ(run.status, 1);
    for (const std::string& expected :
         {std::string("mac.txt:1: FILE: the lines end in a carriage return alone (old Mac line "
                      "ends), which the game does not take for a line end"),
          std::string("folder.txt:0: FILE: could not open file (folder.txt is a directory, not a "
                      "file)"),
          std::string("loop.txt:0: FILE: File not found: loop.txt (loop.txt is a symlink loop: "
                      "its links lead back to themselves)")})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin\n" << run.out;
    // The permission test makes sense only for an ordinary user, so under root this part is
    // skipped and the rest of the test still counts.
    if (geteuid() != 0) { // root reads every file
        writeFile(dir.file("locked.txt"), edited({}));
        ASSERT_EQ(chmod(dir.file("locked.txt").c_str(), 0), 0);
        const ProgramRun locked = runCheck(dir.path(), {"locked.txt"});
        EXPECT_NE(locked.out.find("could not open file (locked.txt cannot be read: Permission "
                                  "denied)"),
                  std::string::npos)
            << locked.out;
    }
}

// --expect names what a program asks the file for; the game's own list is
// clean on the game's file, and a missing animation is an error.
TEST_F(QuibCheck, ExpectedAnimationsMustBeThere)
{
    // The form is the figure's name, a colon and the animations with commas between them. The
    // order need not be that of the file.
    const ProgramRun game =
        runCheck(dir.path(), {"--werror", "--expect", "CiderSheet:idle,walk,blink", COMMITTED});
    EXPECT_EQ(game.status, 0) << game.out;
    EXPECT_EQ(game.out, "");

    // The option is also taken with an equals sign. Only "run" is reported, since "idle" is there,
    // and status 1 without --werror shows that a missing animation is an error and no warning.
    const ProgramRun renamed = runCheck(dir.path(), {"--expect=CiderSheet:idle,run", COMMITTED});
    EXPECT_EQ(renamed.status, 1);
    EXPECT_EQ(renamed.out, COMMITTED + ":0: FILE: figure \"CiderSheet\" has no animation \"run\" "
                                       "(the game plays the first animation instead)\n");

    const ProgramRun unnamed = check(edited({{5, ""}}), {"--expect", "sheet:idle"});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_NE(unnamed.out.find("anim.txt:14: ANIMATION_NUMBER: figure \"sheet\" has no animation "
                               "\"idle\": this one is registered under the empty figure name"),
              std::string::npos)
        << unnamed.out;

    // No colon, no animation after it, and an empty name between two commas are each wrong usage:
    // status 2, even though the file itself is clean.
    for (const char* wrong : {"CiderSheet", "CiderSheet:", "CiderSheet:idle,,walk"})
        EXPECT_EQ(runCheck(dir.path(), {"--expect", wrong, COMMITTED}).status, 2) << wrong;
}

// The mix table and curves: what they name must be there and fit, a pair is
// given once, control points stay within the span; --summary and --json
// list the table, the pairs that fall back to the default and the curves.
TEST_F(QuibCheck, MixesAndCurvesAreCheckedAndListed)
{
    const std::string text =
        edited({{4, "anims,2"},
                {53, "K_POS,0,-16\nANIMATION_NAME,wave\nANIMATION_NUMBER,1\n"
                     "ANIMATION_KEY_COUNT,2\nKEY,0\nTIME,0\nCURVE,BEZIER,-0.5,0,1.5,1\nPART,0\n"
                     "ORDER,0\nK_SCALE,1,1\nK_ALPHA,1\nK_POS,0,0\nKEY,1\nTIME,50\nPART,0\n"
                     "ORDER,0\nK_SCALE,1,1\nK_ALPHA,1\nK_POS,0,1\nMIX_DEFAULT,30\n"
                     "MIX,idle,wave,100\nMIX,idle,wave,40\nMIX,idle,run,10"}});
    const ProgramRun run = check(text, {"--summary"});
    EXPECT_EQ(run.status, 0) << run.out;
    // The 100 ms mix is longer than the 50 ms of "wave", and the second MIX of the same pair
    // replaces it, so the list shows 40. Slot 1 is in "idle" but not in "wave", so it is the one
    // that fades. The curve is listed as the loader keeps it: -0.5 became 0 and 1.5 became 1.
    for (const std::string& expected : {
             std::string("anim.txt:59: CURVE: warning: control point x1 -0.5 is outside 0 to 1 in "
                         "time: the loader moves it to 0"),
             std::string("anim.txt:59: CURVE: warning: control point x2 1.5 is outside 0 to 1 in "
                         "time: the loader moves it to 1"),
             std::string("anim.txt:73: MIX: warning: MIX,idle,wave mixes for 100 ms, longer than "
                         "\"wave\" (50 ms): it ends before the mix is over"),
             std::string("anim.txt:74: MIX: warning: MIX,idle,wave is given again (the first is "
                         "on line 73): the later one counts"),
             std::string("anim.txt:75: MIX: warning: MIX,idle,run names animation \"run\", which "
                         "figure \"sheet\" does not have"),
             std::string("      key 0 to 1: BEZIER 0, 0, 1, 1"),
             std::string("    mix default: 30 ms (line 72)"),
             std::string("    mix \"idle\" to \"wave\": 40 ms (line 74), fading 1 (shown by one "
                         "side only)"),
             std::string("    mix \"wave\" to \"idle\": the default, 30 ms"),
         })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin\n" << run.out;

    // The tables are in the document without --summary being asked for.
    const ProgramRun json = check(text, {"--json"});
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    const nlohmann::json& figure = doc["files"][0]["figures"][0];
    EXPECT_EQ(figure["mix"]["default_ms"], 30);
    // All three MIX lines are kept as pairs, the one replaced and the one that names no animation
    // included, in the order of the file.
    ASSERT_EQ(figure["mix"]["pairs"].size(), 3u);
    EXPECT_EQ(figure["mix"]["pairs"][2]["to"], "run");
    EXPECT_EQ(figure["mix"]["pairs"][1]["fading"], nlohmann::json::parse("[1]"));
    // From "idle" to "wave" there is a MIX line, so only the way back falls to the default: a pair
    // counts in one direction.
    EXPECT_EQ(figure["mix"]["defaulting"], nlohmann::json::parse("[[\"wave\", \"idle\"]]"));
    EXPECT_EQ(
        figure["animations"][1]["curves"],
        nlohmann::json::parse("[{\"key\": 0, \"kind\": \"BEZIER\", \"points\": [0, 0, 1, 1]}]"));
    // An animation without curves has an empty list and not a missing field.
    EXPECT_EQ(figure["animations"][0]["curves"], nlohmann::json::array());
}

// A skeletal figure: clean as written, every keyword known, a mistake an
// error at its own line in the loader's words, and a timeline's curve
// checked as CURVE is.
TEST_F(QuibCheck, SkeletalFiguresAreCheckedThroughTheLoader)
{
    // The arm is used as it comes first, so that the messages further down can only be due to the
    // lines added to it.
    const ProgramRun clean = check(skeletalArmFile(), {"--werror"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "");

    // The first text adds a bone whose parent does not exist, the second a timeline that goes from
    // 1200 back to 900 ms with a curve between. Both faults are in one file to show that the bad
    // bone does not keep the timelines from being read.
    const std::string broken =
        skeletalArmFile("BONE,wrist,palm,1,0,0,0,0,1,1\n", "T_ROTATE,upper,1200,1\n"
                                                           "T_CURVE,BEZIER,1.5,0,0.5,1\n"
                                                           "T_ROTATE,upper,900,0\n");
    const ProgramRun run = check(broken);
    EXPECT_EQ(run.status, 1);
    // The output is compared whole and is in line order, with the warning between the two errors.
    // The curve is moved to 1 and so still loads, while the other two make the file fail.
    EXPECT_EQ(run.out,
              "anim.txt:30: BONE: parent 'palm' is no bone declared before this line\n"
              "anim.txt:45: T_CURVE: warning: control point x1 1.5 is outside 0 to 1 in time: the "
              "loader moves it to 1 so that the curve stays a function of time\n"
              "anim.txt:46: T_ROTATE: key at 900 ms comes after one at 1200 ms of the same "
              "timeline: keys must not go back in time\n");
}

namespace {

// A clean skeletal figure: two twin arms of two bones ("a", "b") bent by IK
// towards two root targets, a third bone "c", twin parts on the arms, two
// events, and one looping animation of 300 ms whose four bone timelines
// share their key times and their curves. Line numbers as listed.
std::vector<std::string> skeletalLines()
{
    // Many warnings come from comparing one item with its fellows, so the figure holds enough of
    // them for a clear majority: when one of the four timelines, or one of a, b and c under the
    // root bone, is changed, at least two are left that agree. Line numbers are used by the tests,
    // so a new line has to go in at the end or move their targets.
    return {
        "SPRITESHEET_FILENAME,sheet.png",            // 1
        "parts,4",                                   // 2
        "root,0",                                    // 3
        "anims,1",                                   // 4
        "SPRITESHEET_FILENAME,sheet.png",            // 5
        "TOTAL_NUM_PARTS,4",                         // 6
        "ROOT_INDEX,0",                              // 7
        "PART_INDEX,0",                              // 8
        "PART_NAME,p0",                              // 9
        "PART_RECTANGLE,0,0,8,8",                    // 10
        "LOCAL_POINTS_M1M2M3M4,-4,-4,4,-4,4,4,-4,4", // 11
        "PART_PLACE,0,0,1.5708,0,1,1",               // 12
        "PART_INDEX,1",                              // 13
        "PART_NAME,p1",                              // 14
        "PART_RECTANGLE,8,0,8,8",                    // 15
        "LOCAL_POINTS_M1M2M3M4,-4,-4,4,-4,4,4,-4,4", // 16
        "PART_PLACE,0,0,1.5708,0,1,1",               // 17
        "PART_INDEX,2",                              // 18
        "PART_NAME,p2",                              // 19
        "PART_RECTANGLE,16,0,8,8",                   // 20
        "LOCAL_POINTS_M1M2M3M4,-2,-4,2,-4,2,4,-2,4", // 21
        "PART_INDEX,3",                              // 22
        "PART_NAME,p3",                              // 23
        "PART_RECTANGLE,24,0,8,8",                   // 24
        "LOCAL_POINTS_M1M2M3M4,-2,-4,2,-4,2,4,-2,4", // 25
        "BONE,root,-,0,50,50,0,0,1,1",               // 26
        "BONE,a,root,10,0,0,0,0,1,1",                // 27
        "BONE_INHERIT,1,0",                          // 28
        "BONE,a2,a,10,10,0,0,0,1,1",                 // 29
        "BONE,b,root,10,5,0,0,0,1,1",                // 30
        "BONE_INHERIT,1,0",                          // 31
        "BONE,b2,b,10,10,0,0,0,1,1",                 // 32
        "BONE,c,root,0,0,0,0,0,1,1",                 // 33
        "BONE_INHERIT,1,0",                          // 34
        "BONE,ta,-,0,65,55,0,0,1,1",                 // 35
        "BONE,tb,-,0,70,55,0,0,1,1",                 // 36
        "SLOT,s0,a,0,1",                             // 37
        "SLOT,s1,b,1,1",                             // 38
        "SLOT,s2,a2,2,1",                            // 39
        "SLOT,s3,b2,3,1",                            // 40
        "IK,ika,a,a2,ta,1,1",                        // 41
        "IK,ikb,b,b2,tb,1,1",                        // 42
        "EVENT,step,0,0,",                           // 43
        "EVENT,hop,0,0,",                            // 44
        "ANIMATION_NAME,go",                         // 45
        "ANIMATION_NUMBER,0",                        // 46
        "LOOPING,1",                                 // 47
        "ANIMATION_KEY_COUNT,0",                     // 48
        "ANIMATION_DURATION,300",                    // 49
        "T_ROTATE,a,0,0",                            // 50
        "T_CURVE,BEZIER,0.42,0,0.58,1",              // 51
        "T_ROTATE,a,100,0.5",                        // 52
        "T_ROTATE,a,200,0.2",                        // 53
        "T_ROTATE,a,300,0",                          // 54
        "T_ROTATE,b,0,0",                            // 55
        "T_CURVE,BEZIER,0.42,0,0.58,1",              // 56
        "T_ROTATE,b,100,0.5",                        // 57
        "T_ROTATE,b,200,0.2",                        // 58
        "T_ROTATE,b,300,0",                          // 59
        "T_ROTATE,c,0,0",                            // 60
        "T_CURVE,BEZIER,0.42,0,0.58,1",              // 61
        "T_ROTATE,c,100,0.5",                        // 62
        "T_ROTATE,c,200,0.2",                        // 63
        "T_ROTATE,c,300,0",                          // 64
        "T_TRANSLATE,root,0,0,0",                    // 65
        "T_CURVE,BEZIER,0.42,0,0.58,1",              // 66
        "T_TRANSLATE,root,100,1,0",                  // 67
        "T_TRANSLATE,root,200,2,0",                  // 68
        "T_TRANSLATE,root,300,0,0",                  // 69
        "T_EVENT,100,step",                          // 70
        "T_EVENT,200,hop",                           // 71
    };
}

} // namespace

// What loads but is most likely not what the animator of a skeletal figure
// wrote: each edit of a clean figure, and the warning it gets at its line.
TEST_F(QuibCheck, SkeletalEditsThatLoadAreWarnedAboutAtTheirLine)
{
    // Unlike edited(), this keeps an empty string as a blank line, so deleting here means taking
    // the element out of the vector.
    auto text = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    };
    // Asserted, because on a figure that already had warnings the table below would prove nothing.
    const ProgramRun clean = check(text(skeletalLines()), {"--werror"});
    ASSERT_EQ(clean.status, 0) << clean.out;
    ASSERT_EQ(clean.out, "");

    // Either `line` and `becomes` describe the edit, or `cut` does; with a cut above 0 the other
    // two are not looked at.
    struct Case {
        const char* what;
        int line;            // the line edited
        const char* becomes; // nullptr: deleted; a line holding \n: inserted after
        int cut;             // > 0: the file ends after that line instead
        std::string expected;
    };
    const Case cases[] = {
        {"a key deleted", 53, nullptr, 0,
         "anim.txt:52: T_ROTATE: warning: the T_ROTATE timeline of \"a\" in \"go\" has no key at "
         "200 ms, where the 3 other timelines keyed at all its other times have one: is a key "
         "line missing?"},
        {"a curve deleted", 51, nullptr, 0,
         "anim.txt:50: T_ROTATE: warning: the T_ROTATE timeline of \"a\" in \"go\" eases its key "
         "at 0 ms LINEAR, where the 3 other timelines keyed at the same times ease it BEZIER: is "
         "a T_CURVE line missing or moved?"},
        {"a curve after the last key", 54, "T_ROTATE,a,300,0\nT_CURVE,STEPPED", 0,
         "anim.txt:55: T_CURVE: warning: T_CURVE follows the last key of the T_ROTATE timeline "
         "of \"a\" in \"go\" (at 300 ms), so it eases nothing"},
        {"a second curve for a key", 51, "T_CURVE,BEZIER,0.42,0,0.58,1\nT_CURVE,LINEAR", 0,
         "anim.txt:52: T_CURVE: warning: a second T_CURVE for the same key of the T_ROTATE "
         "timeline of \"a\" (the first is on line 51): the later one counts; is the key line "
         "between them missing?"},
        {"a time with a decimal comma", 53, "T_ROTATE,a,200,5,0.2", 0,
         "anim.txt:53: T_ROTATE: warning: reads rotation 5 with shear 0.2 at 200 ms: if the time "
         "is 200.5, write it with a point (a comma starts the next value)"},
        {"a bone's BONE_INHERIT deleted", 28, nullptr, 0,
         "anim.txt:27: BONE: warning: bone \"a\" takes its parent's scale, unlike the 2 other "
         "children of \"root\": is a BONE_INHERIT line missing, or one of another bone's?"},
        {"a BONE_INHERIT on one root of three", 35, "BONE,ta,-,0,65,55,0,0,1,1\nBONE_INHERIT,1,0",
         0,
         "anim.txt:36: BONE_INHERIT: warning: bone \"ta\" inherits rotation and no scale, unlike "
         "the 2 other root bones: is a BONE_INHERIT line missing, or one of another bone's?"},
        {"a loop's timeline that stops early", 54, "T_ROTATE,a,250,0.1", 0,
         "anim.txt:54: T_ROTATE: warning: the T_ROTATE timeline of \"a\" in \"go\" ends at 250 "
         "ms, before the loop's end at 300 ms: it holds its last key until then and jumps back "
         "to its first, which differs"},
        {"a twin part's PART_PLACE deleted", 17, nullptr, 0,
         "anim.txt:16: PART_PLACE: warning: part 1 \"p1\" has no PART_PLACE line, while part 0 "
         "\"p0\" of the same shape has one (line 12): it sits at its bone's origin, unturned"},
        {"an EVENT deleted", 44, nullptr, 0,
         "anim.txt:43: EVENT: warning: no EVENT line declares \"hop\", which the T_EVENT on line "
         "70 fires: is its line missing here, with the others?"},
        {"a twin chain's IK deleted", 42, nullptr, 0,
         "anim.txt:41: IK: warning: IK \"ika\" bends \"a\" and \"a2\", but no constraint bends "
         "their twins \"b\" and \"b2\" (of the same parent and lengths): is an IK line missing?"},
        {"cut before the timelines", 0, nullptr, 49,
         "anim.txt:49: END: warning: the file ends in animation \"go\" of a figure with bones, "
         "before any timeline line of it: it holds the setup pose; is the file cut short?"},
        {"cut inside the first timeline", 0, nullptr, 53,
         "anim.txt:53: END: warning: the file ends in animation \"go\", whose keys stop at 200 ms "
         "of its 300 ms: is the file cut short?"},
        {"cut inside a timeline its fellows go on in", 0, nullptr, 67,
         "anim.txt:67: T_TRANSLATE: warning: the file ends inside the T_TRANSLATE timeline of "
         "\"root\" in \"go\" at 100 ms, where the 3 other timelines keyed at its times go on to "
         "300 ms: is it cut short?"},
        {"a part's rectangle deleted", 15, nullptr, 0,
         "anim.txt:15: PART_RECTANGLE: warning: part 1 has no PART_RECTANGLE: its rectangle "
         "stays 0, 0, 0, 0 and it draws nothing"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so edits do not add up.
        std::vector<std::string> lines = skeletalLines();
        // A cut keeps the first `cut` lines: 49 stops right before the timelines, 67 after the key
        // at 100 ms of the last one, while the three others have all their keys.
        if (c.cut > 0)
            lines.resize(static_cast<size_t>(c.cut));
        else if (c.becomes == nullptr)
            lines.erase(lines.begin() + (c.line - 1));
        else
            lines[c.line - 1] = c.becomes;
        const ProgramRun run = check(text(lines));
        // The line feed at the end makes sure that the message is complete, with nothing after it.
        // Other warnings may stand beside it, and the status is not checked.
        EXPECT_NE(run.out.find(c.expected + "\n"), std::string::npos) << c.what << ":\n" << run.out;
    }
}

// The summary and the JSON document list a skeletal figure's bones, slots,
// constraints and events, and each animation's timelines.
TEST_F(QuibCheck, SkeletalFiguresAreListedInTheSummaryAndTheJsonDocument)
{
    std::string text;
    for (const std::string& line : skeletalLines())
        text += line + "\n";
    const ProgramRun summary = check(text, {"--summary"});
    ASSERT_EQ(summary.status, 0) << summary.out;
    // The four timelines have four keys each, 16 in all, and the two events are counted apart. The
    // 300 ms take 19 frames, as 18 steps of 16.666666 reach only 299.999988 and one more is needed
    // to pass the end.
    for (const char* line :
         {"    skeleton: 8 bones, 4 slots, 2 IK constraints, 2 events\n",
          "      bones: root (-), a (root), a2 (a), b (root), b2 (b), c (root), ta (-), tb (-)\n",
          "      slots: s0 on a, s1 on b, s2 on a2, s3 on b2\n",
          "      IK: ika bends a and a2 to ta, ikb bends b and b2 to tb\n",
          "      events: step, hop\n",
          "    animation \"go\": 4 timelines, 16 keys, 2 events, 300 ms, 19 frames at 60 Hz, "
          "looping\n"})
        EXPECT_NE(summary.out.find(line), std::string::npos) << line << summary.out;

    const ProgramRun json = check(text, {"--json"});
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    const nlohmann::json& figure = doc["files"][0]["figures"][0];
    const nlohmann::json& skeleton = figure["skeleton"];
    // Eight bones are asserted before two of them are read by index. They keep the order of the
    // file, so index 2 is a2.
    ASSERT_EQ(skeleton["bones"].size(), 8u);
    EXPECT_EQ(skeleton["bones"][2], nlohmann::json::parse(R"({"name": "a2", "parent": "a"})"));
    // A bone without a parent has null here, where the file and the summary write "-", so a reader
    // cannot take the dash for a bone's name.
    EXPECT_EQ(skeleton["bones"][0]["parent"], nullptr);
    EXPECT_EQ(skeleton["slots"][3], nlohmann::json::parse(R"({"name": "s3", "bone": "b2"})"));
    EXPECT_EQ(
        skeleton["ik"][1],
        nlohmann::json::parse(R"({"name": "ikb", "bone": "b", "child": "b2", "target": "tb"})"));
    EXPECT_EQ(skeleton["events"], nlohmann::json::parse(R"(["step", "hop"])"));
    const nlohmann::json& go = figure["animations"][0];
    EXPECT_EQ(go["duration_ms"], 300);
    // The numbers are those of the summary line, each in a field of its own.
    EXPECT_EQ(go["timelines"], 4);
    EXPECT_EQ(go["timeline_keys"], 16);
    EXPECT_EQ(go["events"], 2);

    // A flat figure has no skeleton, and its animations no timelines.
    const nlohmann::json flat = nlohmann::json::parse(check(edited({}), {"--json"}).out);
    // For a flat figure the skeleton is there as null, while the field for timelines is left out
    // of its animations. Reading a missing key of a const object is not allowed by the library, so
    // the second has to be asked with contains().
    EXPECT_EQ(flat["files"][0]["figures"][0]["skeleton"], nullptr);
    EXPECT_FALSE(flat["files"][0]["figures"][0]["animations"][0].contains("timelines"));
}
