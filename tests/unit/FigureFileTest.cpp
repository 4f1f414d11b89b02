// How the animator tools open a file: the figures and animation names read
// from the dictionary, where the sheet is looked for, the loader's failure
// turned into "FILE:LINE: text" (also when a missing sheet took the error
// record first), and the length of one play-through.
#include <gtest/gtest.h>

#include "anim/QuibPlayer.h"
#include "tests/support/TestSupport.h"
#include "tools/animtools/FigureFile.h"

namespace {

const std::string CORPUS = std::string(QUIB_SOURCE_DIR) + "/tests/fuzz/corpus/quib_loader/";

// A one-figure file with `keys` keys at 0, 90, 180 ... ms on a sheet that
// is not there (no GL context is needed then).
std::string figureFile(int keys, bool looping)
{
    // The first line names the sheet, while the second SPRITESHEET_FILENAME names the figure:
    // Bob.png makes the figure "Bob", the name the play-through test passes to Init. These ten
    // lines also fix the line numbers expected in messages.
    std::string text =
        "SPRITESHEET_FILENAME,none.png\nNUM_PARTS,1\nROOT_INDEX,0\nNUM_ANIMATIONS,1\n"
        "SPRITESHEET_FILENAME,Bob.png\nPART_INDEX,0\nPART_RECTANGLE,0,0,4,4\n"
        "LOCAL_POINTS_M1M2M3M4,0,0,4,0,4,4,0,4\nANIMATION_NAME,a\nANIMATION_NUMBER,0\n";
    if (looping)
        text += "LOOPING,1\n";
    text += "ANIMATION_KEY_COUNT," + std::to_string(keys) + "\n";
    for (int k = 0; k < keys; k++)
        text += "KEY," + std::to_string(k) + "\nTIME," + std::to_string(90 * k) +
                "\nPART,0\nORDER,0\nK_SCALE,1,1\nK_ALPHA,1\n";
    return text;
}

} // namespace

TEST(FigureFile, NamesTheFiguresOfACombinedFileAndLooksForTheSheetBesideOrAbove)
{
    TempDir dir;
    system(("mkdir -p '" + dir.file("images/animation") + "'").c_str());
    writeFile(dir.file("images/animation/two.txt"), readFile(CORPUS + "combined_two_figures.txt"));
    // The file exists, so the search for the sheet succeeds, but its content cannot be decoded.
    // Load still returns true; only sheetLoaded and the message tell of the failure.
    writeFile(dir.file("images/all.png"), "not a picture");

    FigureFile file;
    StdoutCapture quiet;
    ASSERT_TRUE(file.Load(dir.file("images/animation/two.txt"), 1.0f)) << file.message;
    quiet.stop();
    ASSERT_EQ(file.figures.size(), 2u);
    EXPECT_EQ(file.figures[0].name, "Hero");
    EXPECT_EQ(file.figures[0].animations, std::vector<std::string>{"idle"});
    EXPECT_EQ(file.figures[1].name, "CiderSheet");
    // The result is an index into figures, in file order, with -1 for an unknown name.
    EXPECT_EQ(file.Find_Figure("CiderSheet"), 1);
    EXPECT_EQ(file.Find_Figure("Nobody"), -1);
    // The path is compared as text, so the ".." step has to stay in it unresolved.
    EXPECT_EQ(file.sheetPath, dir.file("images/animation/../all.png")) << "found in the parent";
    EXPECT_FALSE(file.sheetLoaded);
    EXPECT_EQ(file.message, dir.file("images/animation/two.txt") + ":1: the sheet " +
                                dir.file("images/animation/../all.png") + " does not load");
}

TEST(FigureFile, FailuresReadAsFileLineText)
{
    TempDir dir;
    const std::string f = dir.file("bad.txt");
    std::string orderOutOfRange = figureFile(2, true);
    orderOutOfRange.replace(orderOutOfRange.find("ORDER,0"), 7, "ORDER,3");
    struct Case {
        const char* what;
        std::string content;
        std::string message;
        bool present = true;
    };
    const Case cases[] = {
        {"a bad line names its line and keyword", orderOutOfRange,
         f + ":16: ORDER 3 is outside the figure's 1 slots"},
        {"a failure without a line names the file", readFile(CORPUS + "part_index_too_big.txt"),
         f + ": Quib file integrity problem: part index p>=part_count"},
        {"an empty file", "", f + ": file read error"},
        {"another first line", "HELLO,x\n",
         f + ":1: the first line must be SPRITESHEET_FILENAME or COMBO_FILENAME"},
        {"a blank first line", "\n",
         f + ":1: the first line must be SPRITESHEET_FILENAME or COMBO_FILENAME"},
        {"no file", "", f + ": File not found: " + f, false},
    };
    // All cases share one path, so each write replaces the previous content, and the missing-file
    // case must delete what the case before it left behind.
    for (const Case& c : cases) {
        if (!c.present)
            remove(f.c_str());
        else
            writeFile(f, c.content);
        FigureFile file;
        StdoutCapture quiet;
        EXPECT_FALSE(file.Load(f, 1.0f)) << c.what;
        quiet.stop();
        EXPECT_EQ(file.message, c.message) << c.what;
    }
}

TEST(FigureFile, OnePlayThroughIsOneLoopOrTheFramesUntilTheLastKeyHolds)
{
    struct Case {
        int keys;
        bool looping;
        float speed;
        long long frames;
    };
    // Keys 90 ms apart: the clock passes 90 ms on frame 6 (100 ms) and
    // 180 ms on frame 11 (183.3 ms).
    const Case cases[] = {
        {2, true, 1.0f, 6}, {2, false, 1.0f, 6}, {3, true, 1.0f, 11},
        {3, true, 2.0f, 6}, {1, true, 1.0f, 1},  {2, true, 0.0f, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeFile(dir.file("a.txt"), figureFile(c.keys, c.looping));
        FigureFile file;
        StdoutCapture quiet;
        ASSERT_TRUE(file.Load(dir.file("a.txt"), 1.0f));
        QuibPlayer player;
        // The player is given the address of file.set, so file is declared first and outlives it.
        player.Init("Bob", glm::vec2(0.0f), &file.set, nullptr);
        player.Set_Animation("a", false);
        player.speed = c.speed;
        // The speed scales the clock's step of about 16.7 ms per frame: at speed 2 the 180 ms of
        // three keys pass on frame 6 (200 ms) instead of frame 11. A single key, or speed 0 where
        // the clock would never reach the last key, counts as one frame.
        const long long frames = FigureFile::Frames_Per_Play(player);
        quiet.stop();
        EXPECT_EQ(frames, c.frames)
            << c.keys << " keys, looping " << c.looping << ", speed " << c.speed;
        EXPECT_EQ(player.timer, 0.0f) << "the player itself is not moved";
    }
}
