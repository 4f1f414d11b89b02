// How the animator tools open a file: the figures and animation names read
// from the dictionary, where the sheet is looked for, what stops the file
// reported in quib-check's own lines (also a file or sheet that is no
// regular file), and the length of one play-through.
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "anim/QuibPlayer.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tools/animtools/DiagnosticText.h"
#include "tools/animtools/FigureFile.h"
#include "tools/quib-check/FileCheck.h"

namespace {

const std::string CORPUS = std::string(QUIB_SOURCE_DIR) + "/tests/fuzz/corpus/quib_loader/";

// A one-figure file with `keys` keys at 0, 90, 180 ... ms on a sheet that
// is not there (no GL context is needed then).
std::string figureFile(int keys, bool looping)
{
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

// Every line quib-check prints for `path`, as its own check makes them.
std::vector<std::string> checkerLines(const std::string& path)
{
    // The expected lines come from a real FileCheck run, so a test comparing with them fails as
    // soon as FigureFile and the checker differ in wording, order or count.
    FileCheck check;
    check.Run(path);
    std::vector<std::string> lines;
    for (const QuibDiagnostic& d : check.diagnostics.problems)
        lines.push_back(DiagnosticText::Line(path, d));
    return lines;
}

} // namespace

TEST(FigureFile, NamesTheFiguresOfACombinedFileAndLooksForTheSheetBesideOrAbove)
{
    TempDir dir;
    system(("mkdir -p '" + dir.file("images/animation") + "'").c_str());
    writeFile(dir.file("images/animation/two.txt"), readFile(CORPUS + "combined_two_figures.txt"));
    // The sheet lies one folder above the file and nothing called all.png lies beside it, so the
    // search has to go up to the parent. Its text content makes it a sheet that is found yet
    // cannot be decoded.
    writeFile(dir.file("images/all.png"), "not a picture");

    FigureFile file;
    LogCapture quiet;
    // A sheet that does not load leaves Load() true: the figures are readable, and the failure
    // shows in sheetLoaded, message and problems instead.
    ASSERT_TRUE(file.Load(dir.file("images/animation/two.txt"), 1.0f)) << file.message;
    quiet.stop();
    ASSERT_EQ(file.figures.size(), 2u);
    EXPECT_EQ(file.figures[0].name, "Hero");
    EXPECT_EQ(file.figures[0].animations, std::vector<std::string>{"idle"});
    EXPECT_EQ(file.figures[1].name, "CiderSheet");
    EXPECT_EQ(file.Find_Figure("CiderSheet"), 1);
    EXPECT_EQ(file.Find_Figure("Nobody"), -1);
    // The path keeps the ".." step as it was built, and the message below quotes the same
    // spelling.
    EXPECT_EQ(file.sheetPath, dir.file("images/animation/../all.png")) << "found in the parent";
    EXPECT_FALSE(file.sheetLoaded);
    const std::string path = dir.file("images/animation/two.txt");
    EXPECT_EQ(file.message, path + ":1: COMBO_FILENAME: sheet \"" +
                                dir.file("images/animation/../all.png") +
                                "\" does not load: Unsupported image format");
    EXPECT_EQ(file.problems, checkerLines(path)) << "as quib-check says it";
}

TEST(FigureFile, FailuresReadAsQuibCheckPrintsThem)
{
    TempDir dir;
    const std::string f = dir.file("bad.txt");
    std::string orderOutOfRange = figureFile(2, true);
    orderOutOfRange.replace(orderOutOfRange.find("ORDER,0"), 7, "ORDER,3");
    std::string twoBadLines = orderOutOfRange;
    twoBadLines.replace(twoBadLines.find("K_ALPHA,1"), 9, "K_ALPHA,x");
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> lines; // the errors; the sheet is never there
        // Comes last with a default so that only the missing-file case has to give it.
        bool present = true;
    };
    const std::string unexpected = "Unexpected first line while loading .TXT QuibMotion file: " + f;
    const Case cases[] = {
        {"a bad line names its line and keyword",
         orderOutOfRange,
         {f + ":16: ORDER: 3 is outside the figure's 1 slots"}},
        {"every bad line, in line order",
         twoBadLines,
         {f + ":16: ORDER: 3 is outside the figure's 1 slots",
          f + ":18: K_ALPHA: value 'x' is not a number"}},
        {"a failure of the file's structure names its line too",
         readFile(CORPUS + "part_index_too_big.txt"),
         {f + ":5: PART_INDEX: Quib file integrity problem: part index p>=part_count"}},
        {"an empty file", "", {f + ":1: HEADER: file read error"}},
        {"another first line", "HELLO,x\n", {f + ":1: HELLO: " + unexpected}},
        {"a blank first line", "\n", {f + ":1: : " + unexpected}},
        {"no file", "", {f + ":0: FILE: File not found: " + f}, false},
    };
    // The cases share one path, so the missing-file case must first delete what the case before it
    // wrote.
    for (const Case& c : cases) {
        if (!c.present)
            remove(f.c_str());
        else
            writeFile(f, c.content);
        FigureFile file;
        LogCapture quiet;
        EXPECT_FALSE(file.Load(f, 1.0f)) << c.what;
        quiet.stop();
        std::vector<std::string> errors;
        // none.png is never there, so a file read far enough also gets a line about its sheet.
        // That line is left out of the comparison with c.lines but stays in the full comparison
        // with the checker below.
        for (const std::string& line : file.problems)
            if (line.find(":1: SPRITESHEET_FILENAME: sheet ") == std::string::npos)
                errors.push_back(line);
        EXPECT_EQ(errors, c.lines) << c.what;
        EXPECT_EQ(file.message, c.lines.front()) << c.what << ": the first error comes first";
        EXPECT_EQ(file.problems, checkerLines(f)) << c.what << ": as quib-check says it";
    }
}

// Neither the file nor its sheet is opened when it is no regular file (a FIFO
// would wait for a writer), and a sheet whose header declares more pixels
// than a driver takes is refused before it is decoded.
TEST(FigureFile, WhatIsNoRegularFileOrTooLargeIsReportedWithoutOpeningOrDecodingIt)
{
    TempDir dir;
    const std::string f = dir.file("anim.txt");
    // Must stay the name figureFile() writes, or the obstacles made here would not be met.
    const std::string sheet = dir.file("none.png"); // figureFile's sheet
    ASSERT_EQ(mkfifo(dir.file("fifo.txt").c_str(), 0644), 0);
    // `make` puts the obstacle in place after the loop has cleared the sheet and written a good
    // file, so each case meets just its own. The first makes nothing, as its FIFO lies under
    // another path.
    const struct {
        const char* what;
        std::function<void()> make;
        std::string path;
        std::vector<std::string> lines;
    } cases[] = {
        {"the file is a FIFO",
         [] {},
         dir.file("fifo.txt"),
         {dir.file("fifo.txt") + ":0: FILE: could not open file (" + dir.file("fifo.txt") +
          " is a FIFO, not a regular file)"}},
        {"the sheet is a FIFO",
         [&] { mkfifo(sheet.c_str(), 0644); },
         f,
         {f + ":1: SPRITESHEET_FILENAME: sheet \"" + sheet + "\" does not load: Couldn't open " +
          sheet + ": not a regular file"}},
        {"the sheet is a folder",
         [&] { mkdir(sheet.c_str(), 0755); },
         f,
         {f + ":1: SPRITESHEET_FILENAME: sheet \"" + sheet + "\" does not load: Couldn't open " +
          sheet + ": not a regular file"}},
        {"the sheet declares 30000 x 30000 pixels",
         [&] { writeFile(sheet, pngDeclaring(30000, 30000)); },
         f,
         {f + ":1: SPRITESHEET_FILENAME: sheet \"" + sheet +
          "\" does not load: Image is 30000 x 30000 pixels, larger than the GL_MAX_TEXTURE_SIZE "
          "of Mesa and most drivers (no driver asked) of 16384"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case may have left a FIFO or a folder here, and either would get in the way of
        // the next: mkdir fails on an existing name, and opening a FIFO to write would wait for a
        // reader.
        system(("rm -rf '" + sheet + "'").c_str());
        writeFile(f, figureFile(2, true));
        c.make();
        FigureFile file;
        LogCapture quiet;
        file.Load(c.path, 1.0f);
        quiet.stop();
        EXPECT_EQ(file.problems, c.lines);
        EXPECT_FALSE(file.sheetLoaded);
        EXPECT_EQ(file.problems, checkerLines(c.path)) << "as quib-check says it";
    }
}

TEST(FigureFile, OnePlayThroughIsOneLoopOrTheFramesUntilTheLastKeyHolds)
{
    // At speed 2 a frame moves the clock 33.3 ms, so 180 ms is passed on frame 6 (200 ms). One key
    // spans no time and speed 0 never moves the clock; both are expected to count as one frame.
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
        LogCapture quiet;
        ASSERT_TRUE(file.Load(dir.file("a.txt"), 1.0f));
        QuibPlayer player;
        // Bob is the figure's name, from its Bob.png line. The player is given a pointer to
        // file.set, so `file` is declared first and outlives it.
        player.Init("Bob", glm::vec2(0.0f), &file.set, nullptr);
        player.Set_Animation("a", false);
        player.speed = c.speed;
        const long long frames = FigureFile::Frames_Per_Play(player);
        quiet.stop();
        EXPECT_EQ(frames, c.frames)
            << c.keys << " keys, looping " << c.looping << ", speed " << c.speed;
        EXPECT_EQ(player.timer, 0.0f) << "the player itself is not moved";
    }
}

TEST(FigureFile, StampTellsAVersionWithTheSameSizeAndModificationTimeFromTheOldOne)
{
    TempDir dir;
    const std::string file = dir.file("a.txt");
    const std::string other = dir.file("b.txt");
    const std::string q = "'" + file + "'", o = "'" + other + "'";
    // "one" and "two" have the same length and touch -r copies the modification time, so size and
    // time cannot tell the versions apart. The copy moved into place is a different inode; the
    // file rewritten in place keeps its inode, but its change time moves and touch cannot set that
    // back. Reading must not count as a change.
    struct Case {
        const char* what;
        std::string command; // run after writing "one" to the file
        bool changed;
    } cases[] = {
        {"left alone", "true", false},
        {"read", "cat " + q + " >/dev/null", false},
        {"cp -p over a new name, then mv",
         "printf two > " + o + " && touch -r " + q + " " + o + " && cp -p " + o + " " + q +
             ".new && mv " + q + ".new " + q,
         true},
        {"rewritten in place, time set back",
         "cp -p " + q + " " + o + " && printf two > " + q + " && touch -r " + o + " " + q, true},
        {"removed", "rm " + q, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh "one", and the first stamp is taken before the command
        // runs.
        writeFile(file, "one");
        const FigureFile::Stamp before = FigureFile::Stamp_Of(file);
        ASSERT_TRUE(before.present);
        ASSERT_EQ(system(c.command.c_str()), 0) << c.what;
        const FigureFile::Stamp after = FigureFile::Stamp_Of(file);
        EXPECT_EQ(after != before, c.changed) << c.what;
        if (after.present) {
            EXPECT_EQ(after.size, before.size) << c.what << ": the same size";
        }
    }
}
