// The X server going away under a running program: the game and quib-view
// must end by themselves, with the one line that says so, whether the server
// was asked to stop (SIGTERM) or killed (SIGKILL). Each is tried ten times,
// as a single run could be lucky in where the program was when the server
// went.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DisplayLoss.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"

namespace {

// Only guards against a program that never ends.
constexpr int GUARD_MS = 60000;
constexpr int RUNS = 10;

struct Program {
    const char* name;
    std::vector<std::string> command; // empty: the game
    std::string title;
    int exitStatus; // after the loss
};

// Starts the program on a private server, lets it show a few frames, takes
// the server away with `signal` and checks how the program ends.
void loseTheDisplayUnder(const Program& program, int signal, int run)
{
    const std::string what = std::string(program.name) + ", run " + std::to_string(run) +
                             (signal == SIGKILL ? " (SIGKILL)" : " (SIGTERM)");
    XServer server;
    ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    std::vector<std::string> env = swaps.environment();
    env.push_back("DISPLAY=" + server.name());
    GameProcess process(QUIB_ASSETS_DIR, env, program.command);
    ASSERT_TRUE(process.started()) << what;
    ASSERT_NE(server.waitForWindow(program.title, GUARD_MS), 0u)
        << what << ": no window; it printed:\n"
        << process.output();
    ASSERT_TRUE(swaps.waitFrames(3, GUARD_MS)) << what << ": it draws no frames";

    ASSERT_TRUE(server.stopServer(signal)) << what;
    ASSERT_TRUE(process.waitForExit(GUARD_MS)) << what << ": still running without its display";
    EXPECT_EQ(process.exitStatus(), program.exitStatus) << what;

    // The line comes last, once, after whatever the program printed before.
    const std::string line = std::string(DisplayLoss::MESSAGE) + "\n";
    const std::string& out = process.output();
    ASSERT_GE(out.size(), line.size()) << what << ": it printed:\n" << out;
    EXPECT_EQ(out.substr(out.size() - line.size()), line) << what << ": it printed:\n" << out;
    EXPECT_EQ(out.find(DisplayLoss::MESSAGE), out.size() - line.size()) << what << ": it printed:\n"
                                                                        << out;
}

void loseTheDisplayRepeatedly(const Program& program)
{
    for (int run = 0; run < RUNS; run++) {
        loseTheDisplayUnder(program, run % 2 == 0 ? SIGTERM : SIGKILL, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

// The game's console then shows that line alone, and the game ends with
// status 0 as it always does.
TEST(DisplayLoss, TheGameEndsWithOneLineWhenItsXServerGoesAway)
{
    loseTheDisplayRepeatedly({"the game", {}, "QuibOpenGL Game", 0});
}

TEST(DisplayLoss, QuibViewEndsWithOneLineWhenItsXServerGoesAway)
{
    const std::string file = "images/animation/QuibBreath1.txt";
    loseTheDisplayRepeatedly({"quib-view", {QUIB_VIEW_BINARY, file}, "quib-view - " + file, 1});
}
