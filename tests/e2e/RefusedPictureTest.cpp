// Small files of picture formats whose size is not read before decoding
// (SVG, XCF, TIFF, PNM, XPM, LBM, PCX), each named .png and claiming a
// picture of gigabytes, put where the game and the tools look for a
// picture: every program refuses it with the line naming the format, and
// stays far below the memory decoding it would take.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/XServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

const std::string ANIMATION = "images/animation/QuibBreath1.txt";
const std::string SHEET = "images/CiderSheet.png";
const std::string FONT_IMAGE = "Images/FontTexture.png";
const std::string BACKGROUND = "Images/background.png";
const std::string ICON = "Images/quib-game.png";
// The sheet as the tools find it: the folder above the animation file's.
const std::string SHEET_FROM_FILE = "images/animation/../CiderSheet.png";
// Each run, sanitizer build included; decoding any of the files takes 0.4
// to over 3 GB.
constexpr long PEAK_LIMIT_KB = 300 * 1024;

std::string refusal(const std::string& path, const std::string& format)
{
    const bool vowel = format == "SVG" || format == "XCF" || format == "XPM" || format == "LBM";
    return path + " is " + (vowel ? "an " : "a ") + format +
           " picture; the game reads PNG, JPEG, GIF, BMP, QOI and TGA pictures";
}

// A copy of the game's assets with `picture` written over `role` (and over
// the window's icon, which the game loads first and passes over in silence
// when it does not load).
struct Copy {
    TempDir dir;
    Copy(const RefusedPicture& picture, const std::string& role)
    {
        std::filesystem::copy(QUIB_ASSETS_DIR, dir.path(),
                              std::filesystem::copy_options::recursive);
        writeFile(dir.file(role), picture.bytes);
        writeFile(dir.file(ICON), picture.bytes);
    }
};

void expectRefused(const ProgramRun& run, const std::string& text, const std::string& line,
                   const std::string& what)
{
    EXPECT_NE(text.find(line), std::string::npos)
        << what << ": no line \"" << line << "\"; it printed:\n"
        << run.out << run.err;
    EXPECT_GT(run.peakKb, 0) << what;
    EXPECT_LT(run.peakKb, PEAK_LIMIT_KB) << what;
}

} // namespace

TEST(RefusedPictures, TheGameRefusesEachAsItsSheetFontOrBackground)
{
    XServer server;
    ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    const std::vector<RefusedPicture> pictures = refusedPictures();
    struct Case {
        RefusedPicture picture;
        std::string role;
    };
    std::vector<Case> cases;
    for (const RefusedPicture& picture : pictures)
        cases.push_back({picture, SHEET});
    cases.push_back({pictures[1], FONT_IMAGE});
    cases.push_back({pictures[1], BACKGROUND});
    for (const Case& c : cases) {
        const std::string what = c.picture.what + " as " + c.role;
        Copy copy(c.picture, c.role);
        // No terminal: the game prints its failure and ends at once.
        const ProgramRun run =
            runProgram(copy.dir.path(), {"env", "DISPLAY=" + server.name(), "/bin/sh", "-c",
                                         "exec \"$0\" </dev/null", QUIB_GAME_BINARY});
        EXPECT_EQ(run.status, 0) << what << ":\n" << run.out << run.err;
        expectRefused(run, run.out, "Error: \"" + refusal(c.role, c.picture.format) + "\"\n", what);
        EXPECT_NE(run.out.find("Can't load " + c.role), std::string::npos) << what << run.out;
    }
}

TEST(RefusedPictures, QuibCheckAndQuibRenderRefuseEachAsTheSheet)
{
    XServer server;
    ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    for (const RefusedPicture& picture : refusedPictures()) {
        Copy copy(picture, SHEET);
        const std::string line = refusal(SHEET_FROM_FILE, picture.format);
        const ProgramRun check = runProgram(copy.dir.path(), {QUIB_CHECK_BINARY, ANIMATION});
        EXPECT_NE(check.status, 0) << picture.what;
        expectRefused(check, check.out, line, "quib-check, " + picture.what);
        const ProgramRun render = runProgram(
            copy.dir.path(), {"env", "DISPLAY=" + server.name(), QUIB_RENDER_BINARY, ANIMATION,
                              "CiderSheet", "walk", "-o", "walk.png", "--strip"});
        EXPECT_EQ(render.status, 1) << picture.what;
        expectRefused(render, render.err, line, "quib-render, " + picture.what);
    }
}

// The viewer keeps running with the problem on screen: it is ended (SDL
// takes SIGTERM for a quit) once it has printed the line, or has ended by
// itself. The wait only guards against a viewer that never prints it.
TEST(RefusedPictures, QuibViewRefusesEachAsTheSheet)
{
    XServer server;
    ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    const std::string script = "\"$0\" \"$1\" >view.txt 2>&1 & pid=$!\n"
                               "for i in $(seq 1200); do\n"
                               "  grep -q ' picture; the game reads ' view.txt && break\n"
                               "  kill -0 $pid 2>/dev/null || break\n"
                               "  sleep 0.05\n"
                               "done\n"
                               "kill -TERM $pid 2>/dev/null; wait $pid; cat view.txt\n";
    for (const RefusedPicture& picture : refusedPictures()) {
        Copy copy(picture, SHEET);
        const ProgramRun view =
            runProgram(copy.dir.path(), {"env", "DISPLAY=" + server.name(), "/bin/sh", "-c", script,
                                         QUIB_VIEW_BINARY, ANIMATION});
        expectRefused(view, view.out, refusal(SHEET_FROM_FILE, picture.format),
                      "quib-view, " + picture.what);
    }
}
