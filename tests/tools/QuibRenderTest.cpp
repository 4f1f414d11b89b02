// quib-render run as a program on what could stop it: files with a slot at
// the ends of the float range (refused with the limit named, nothing
// written; quib-check takes the same files), an animation whose first key
// comes late (the runtime's line for it, printed on every frame, stays out
// of the output), and SIGTERM or SIGINT while it draws (it stops at once
// with a message). The sanitizer build runs these too, so an undefined
// conversion anywhere on the way fails them.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/HugeValueFiles.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string SHEET = std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png";

// A folder holding the animation file `text` as NAME and the game's sheet
// beside it.
void prepare(const TempDir& dir, const std::string& name, const std::string& text)
{
    writeFile(dir.file(name), text);
    writeFile(dir.file("CiderSheet.png"), readFile(SHEET));
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// One part of no size that stays put for 2e9 ms (120 million frames), with
// its first key at `firstKeyMs`: a picture of 2 x 2 pixels per frame.
std::string longAnimation(int firstKeyMs)
{
    std::string text = "SPRITESHEET_FILENAME,CiderSheet.png\n"
                       "NUM_PARTS,1\n"
                       "ROOT_INDEX,0\n"
                       "NUM_ANIMATIONS,1\n"
                       "PART_INDEX,0\n"
                       "PART_NAME,dot\n"
                       "PART_RECTANGLE,0,0,1,1\n"
                       "LOCAL_POINTS_M1M2M3M4,0,0,0,0,0,0,0,0\n"
                       "PART_PARENT,0\n"
                       "ANIMATION_NAME,long\n"
                       "ANIMATION_NUMBER,0\n"
                       "ANIMATION_KEY_COUNT,2\n";
    const int times[2] = {firstKeyMs, 2000000000};
    for (int k = 0; k < 2; k++)
        text += "KEY," + std::to_string(k) + "\nTIME," + std::to_string(times[k]) +
                "\nPART,0\nORDER,0\nK_SCALE,1,1\nK_ROT,0\nK_POS,0,0\nK_ALPHA,1\n";
    return text;
}

} // namespace

TEST(QuibRender, HugeValuesAreRefusedNamingTheLimit)
{
    // One slot out among parts near the origin, and the whole figure out
    // (once drawn as an empty picture at 2e9).
    for (const bool everySlot : {false, true}) {
        for (const HugeValueCase& c : hugeValueCases()) {
            const std::string name = c.name + (everySlot ? ", every slot" : ", one slot");
            TempDir dir;
            prepare(dir, "huge.txt", hugeValueFile(c, everySlot));
            const ProgramRun run =
                runProgram(dir.path(), {QUIB_RENDER_BINARY, "huge.txt", "CiderSheet", "idle", "-o",
                                        "out.png", "--strip", "--frames", "1:20"});
            EXPECT_EQ(run.status, 1) << name << ": " << run.err;
            // One line of its own, and no sanitizer report.
            EXPECT_EQ(lineCount(run.err), 1) << name << ": " << run.err;
            EXPECT_EQ(run.err.rfind("quib-render: ", 0), 0u) << name << ": " << run.err;
            EXPECT_TRUE(run.err.find("limit") != std::string::npos ||
                        run.err.find("at infinity or not a number") != std::string::npos)
                << name << ": " << run.err;
            EXPECT_FALSE(fileExists(dir.file("out.png"))) << name;
            EXPECT_EQ(run.out, "") << name;
        }
    }
}

TEST(QuibRender, QuibCheckTakesTheHugeValueFiles)
{
    for (const HugeValueCase& c : hugeValueCases()) {
        TempDir dir;
        prepare(dir, "huge.txt", hugeValueFile(c));
        for (const char* option : {"--werror", "--summary", "--json"}) {
            const ProgramRun run = runProgram(dir.path(), {QUIB_CHECK_BINARY, option, "huge.txt"});
            EXPECT_EQ(run.status, 0) << c.name << " " << option << ": " << run.out << run.err;
            EXPECT_EQ(run.err, "") << c.name << " " << option;
        }
    }
}

TEST(QuibRender, ALateFirstKeyPrintsNothingPerFrame)
{
    // Until the clock reaches the first key the runtime prints a line on
    // every step; 300 frames of seeking used to print megabytes.
    TempDir dir;
    prepare(dir, "late.txt", longAnimation(1000000000));
    const ProgramRun run = runProgram(dir.path(), {QUIB_RENDER_BINARY, "late.txt", "", "long", "-o",
                                                   "strip.png", "--strip", "--frames", "1:300"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_LT(run.out.size(), 100u) << "printed " << run.out.size() << " bytes";
    EXPECT_EQ(run.out, "300 frame(s) of 2 x 2 pixels, --canvas 2x2-1-1\n");
    // A play of 120 million frames is not measured whole, and it says so,
    // after the file's warnings as quib-check prints them.
    const ProgramRun check = runProgram(dir.path(), {QUIB_CHECK_BINARY, "late.txt"});
    EXPECT_NE(check.out.find("late.txt:14: TIME: warning: "), std::string::npos) << check.out;
    EXPECT_EQ(run.err, check.out +
                           "quib-render: one play of long is longer than the limit of 100000 "
                           "frames; the canvas is measured over frames 1:100000 and those drawn\n");
    EXPECT_TRUE(fileExists(dir.file("strip.png")));
}

TEST(QuibRender, TermAndInterruptSignalsEndARunningRender)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        prepare(dir, "long.txt", longAnimation(0));
        const std::string err = dir.file("err.txt");
        fflush(stdout);
        fflush(stderr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Signals as a terminal's foreground job gets them, whatever
            // this process inherited.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            const int out = open("/dev/null", O_WRONLY);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || errFd < 0 || chdir(dir.path().c_str()) != 0)
                _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            execl(QUIB_RENDER_BINARY, QUIB_RENDER_BINARY, "long.txt", "", "long", "-o", "frames",
                  "--frames", "1:99999", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Once the first picture is there it is drawing. The waits only
        // guard against a hang.
        for (int i = 0; i < 12000 && !fileExists(dir.file("frames/long_0001.png")); i++)
            usleep(10000);
        EXPECT_TRUE(fileExists(dir.file("frames/long_0001.png")));
        kill(pid, signal);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 6000 && (done = waitpid(pid, &status, WNOHANG)) == 0; i++)
            usleep(10000);
        if (done != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "quib-render went on after signal " << signal;
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " killed it instead";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const ProgramRun check = runProgram(dir.path(), {QUIB_CHECK_BINARY, "long.txt"});
        EXPECT_EQ(readFile(err),
                  check.out + "quib-render: interrupted while drawing frames 1:99999\n");
        EXPECT_FALSE(fileExists(dir.file("frames/long_99999.png")));
    }
}
