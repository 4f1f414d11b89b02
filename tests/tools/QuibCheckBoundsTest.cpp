// quib-check on files made to blow it up: 8,000 parts that all overlap,
// megabytes of blank lines, 16,000 two-key animations too long to play out.
// Its peak memory (the child's ru_maxrss) stays within a few times the
// file's size over what a tiny file takes, its output is the capped list,
// and the work inside (pairs compared, clock steps, problems kept) is
// counted, not timed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tools/quib-check/FileCheck.h"

namespace {

std::string header(int parts, int animations)
{
    return "SPRITESHEET_FILENAME,sheet.png\nparts," + std::to_string(parts) + "\nroot,0\nanims," +
           std::to_string(animations) + "\nSPRITESHEET_FILENAME,sheet.png\n";
}

const char* const POINTS = "LOCAL_POINTS_M1M2M3M4,-8,-8,8,-8,8,8,-8,8\n";

// Every part's rectangle cuts every other's, but for exact copies (each of
// the 200 positions is used 40 times), and no animation shows any part.
std::string overlappingParts(int parts)
{
    std::string text = header(parts, 0);
    for (int p = 0; p < parts; p++)
        text += "PART_INDEX," + std::to_string(p) + "\nPART_NAME,p" + std::to_string(p) +
                "\nPART_RECTANGLE," + std::to_string(p % 50) + "," + std::to_string(p % 40) +
                ",64,64\n" + POINTS;
    return text;
}

// Lines without a comma, each warned about (blank ones would be silent).
std::string commaLessLines(int lines)
{
    std::string text = header(1, 0) + "PART_INDEX,0\nPART_RECTANGLE,0,0,4,4\n" + POINTS;
    for (int i = 0; i < lines; i++)
        text += "x\n";
    return text;
}

// Each plays for more than 33 hours, far past the 100,000 frames counted.
std::string longAnimations(int animations)
{
    std::string text = header(1, animations) + "PART_INDEX,0\nPART_RECTANGLE,0,0,4,4\n" + POINTS;
    for (int a = 0; a < animations; a++) {
        text += "ANIMATION_NAME,a" + std::to_string(a) + "\nANIMATION_NUMBER," + std::to_string(a) +
                (a % 2 == 1 ? "\nLOOPING,1" : "") + "\nANIMATION_KEY_COUNT,2\n";
        for (int k = 0; k < 2; k++)
            text += "KEY," + std::to_string(k) + "\nTIME," +
                    std::to_string(k == 0 ? 0 : 2000000 + a) +
                    "\nPART,0\nORDER,0\nK_SCALE,1,1\nK_ALPHA,1\n";
    }
    return text;
}

// Peak memory allowed per byte of the file, over what a tiny file takes.
// The address sanitizer's red zones and shadow make each small block cost
// more than twice as much: with the loader's line records for the checker,
// 16,000 two-key animations peak at just over 16 bytes a byte there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long PER_BYTE = 18;
#else
constexpr long PER_BYTE = 8;
#endif

size_t countOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        count++;
    return count;
}

struct Bounds : ::testing::Test {
    TempDir dir;
    long tinyPeakKb = 0;

    void SetUp() override
    {
        ASSERT_TRUE(writeRgbaPng(dir.file("sheet.png"), 128, 128,
                                 std::vector<uint8_t>(128 * 128 * 4, 200)));
        writeFile(dir.file("tiny.txt"), commaLessLines(0));
        const ProgramRun tiny = check({"--summary", "--json", "tiny.txt"});
        ASSERT_EQ(tiny.status, 0) << tiny.out << tiny.err;
        tinyPeakKb = tiny.peakKb;
        ASSERT_GT(tinyPeakKb, 0);
    }

    // Output past 1 MB is counted but not kept.
    ProgramRun check(std::vector<std::string> args)
    {
        args.insert(args.begin(), QUIB_CHECK_BINARY);
        return runProgram(dir.path(), args, 1 << 20);
    }
};

} // namespace

TEST_F(Bounds, MemoryOutputAndWorkStayBoundedOnFilesMadeToBlowThemUp)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> options;
        long long warnings; // found, listed or not
        size_t moreLines;   // "and N more like it" lines
        size_t maxOutBytes; // of the text report
        size_t maxProblems; // kept by the checker
    };
    // Each part is also shown by no animation.
    const Case cases[] = {
        {"8,000 overlapping parts",
         overlappingParts(8000),
         {},
         8000LL * 7999 / 2 - 200LL * (40 * 39 / 2) + 8000,
         2,
         8000,
         50},
        {"4 MB of lines without a comma", commaLessLines(2000000), {}, 2000000 + 1, 1, 3000, 25},
        {"16,000 two-key animations", longAnimations(16000), {"--summary"}, 0, 0, 16000 * 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("big.txt"), c.text);
        const long fileKb = static_cast<long>(c.text.size() / 1024);

        std::vector<std::string> args = c.options;
        args.push_back("big.txt");
        const ProgramRun text = check(args);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_LE(text.outBytes, c.maxOutBytes);
        EXPECT_LE(text.peakKb, tinyPeakKb + PER_BYTE * fileKb + 4096)
            << "tiny file " << tinyPeakKb << " KiB, this one " << fileKb << " KiB";
        EXPECT_EQ(countOf(text.out, " more like it\n"), c.moreLines);

        const ProgramRun json = check({"--json", "--summary", "big.txt"});
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("\"warnings\": " + std::to_string(c.warnings) + ","),
                  std::string::npos);
        EXPECT_LE(json.outBytes, 2 * c.maxOutBytes + 4000000);
        EXPECT_LE(json.peakKb, tinyPeakKb + PER_BYTE * fileKb + 4096);

        // The same check in this process, with its work counted.
        FileCheck inside;
        inside.Run(dir.file("big.txt"));
        EXPECT_EQ(inside.diagnostics.Warning_Count(), c.warnings);
        EXPECT_LE(inside.diagnostics.problems.size(), c.maxProblems);
        // At most one pass over the earlier parts per listed pair, and tree
        // steps of the order of n log^2 n: not the 32 million pairs.
        EXPECT_LE(inside.overlaps.pairs_compared, 20LL * 8000);
        EXPECT_LE(inside.overlaps.counting_steps, 4LL * 8000 * 13 * 13);
        // A few clock steps per power of two, not 100,000 frames each.
        long long steps = 0;
        for (int a = 0; a < inside.set.total_animations; a++)
            EXPECT_EQ(FileCheck::Frames_Per_Play(inside.set, a, 100000, &steps), -1);
        EXPECT_LE(steps, 100LL * inside.set.total_animations);
    }
}
