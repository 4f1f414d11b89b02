// The X server going away under a running program: the game and quib-view
// must end by themselves, with the one line that says so, whether the server
// was asked to stop (SIGTERM) or killed (SIGKILL). Each is tried ten times,
// as a single run could be lucky in where the program was when the server
// went. And the window alone going away (destroyed by another client, as
// `xdotool windowclose` does): the program ends as a close of the window
// ends it, with nothing of Xlib's on the console.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DisplayLoss.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"

namespace {

// Standard error joined to standard output, where Xlib prints its errors.
std::vector<std::string> withStandardError(const std::vector<std::string>& command)
{
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                      command.empty() ? QUIB_GAME_BINARY : command[0]};
    if (!command.empty())
        shell.insert(shell.end(), command.begin() + 1, command.end());
    return shell;
}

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

namespace {

enum class Ending { CloseRequest, Destroy, UnmapThenDestroy, KillClient };

struct WindowRun {
    int status = -1;
    std::string console; // standard output and standard error
};

// Starts the program on a private server, lets it show a few frames and
// ends its window the given way.
WindowRun endTheWindow(const Program& program, Ending ending)
{
    WindowRun run;
    XServer server;
    EXPECT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    SwapCounter swaps;
    EXPECT_TRUE(swaps.ready());
    if (!server.ready() || !swaps.ready())
        return run;
    std::vector<std::string> env = swaps.environment();
    env.push_back("DISPLAY=" + server.name());
    GameProcess process(QUIB_ASSETS_DIR, env, withStandardError(program.command));
    EXPECT_TRUE(process.started());
    const unsigned long window = server.waitForWindow(program.title, GUARD_MS);
    EXPECT_NE(window, 0u) << "no window; it printed:\n" << process.output();
    EXPECT_TRUE(swaps.waitFrames(3, GUARD_MS)) << "it draws no frames";
    if (window == 0)
        return run;
    switch (ending) {
    case Ending::CloseRequest:
        EXPECT_TRUE(server.sendCloseRequest(window));
        break;
    case Ending::Destroy:
        EXPECT_TRUE(server.destroyWindow(window));
        break;
    case Ending::UnmapThenDestroy: {
        // Hidden, the program draws nothing, so no call of its own on the
        // window fails: it must learn of the destruction from the server.
        const uint64_t hidden = swaps.windowHidden();
        EXPECT_TRUE(server.unmapWindow(window));
        EXPECT_TRUE(swaps.waitWindowHidden(hidden + 1));
        EXPECT_TRUE(swaps.waitLoops(swaps.loops() + 3));
        EXPECT_TRUE(server.destroyWindow(window));
        break;
    }
    case Ending::KillClient:
        EXPECT_TRUE(server.killClientOf(window));
        break;
    }
    EXPECT_TRUE(process.waitForExit(GUARD_MS)) << "still running; it printed:\n"
                                               << process.output();
    run.status = process.exitStatus();
    run.console = process.output();
    return run;
}

void destroyTheWindowOf(const Program& program)
{
    // A close request first: what the program prints and its status then
    // are what a destroyed window must give as well.
    const WindowRun closed = endTheWindow(program, Ending::CloseRequest);
    ASSERT_EQ(closed.status, 0) << closed.console;
    for (const Ending ending : {Ending::Destroy, Ending::UnmapThenDestroy}) {
        SCOPED_TRACE(ending == Ending::Destroy ? "destroyed while drawing"
                                               : "destroyed while unmapped");
        const WindowRun destroyed = endTheWindow(program, ending);
        EXPECT_EQ(destroyed.status, 0);
        EXPECT_EQ(destroyed.console, closed.console);
        EXPECT_EQ(destroyed.console.find("X Error"), std::string::npos) << destroyed.console;
    }
}

} // namespace

TEST(WindowDestroyed, TheGameEndsAsWhenItsWindowIsClosed)
{
    destroyTheWindowOf({"the game", {}, "QuibOpenGL Game", 0});
}

TEST(WindowDestroyed, QuibViewEndsAsWhenItsWindowIsClosed)
{
    const std::string file = "images/animation/QuibBreath1.txt";
    destroyTheWindowOf({"quib-view", {QUIB_VIEW_BINARY, file}, "quib-view - " + file, 0});
}

// The client's whole connection closed by the server is a lost display, not
// a lost window: the game says so in its one line and ends with status 0.
TEST(WindowDestroyed, TheGameWhoseConnectionIsKilledEndsWithTheDisplayLossLine)
{
    const WindowRun killed =
        endTheWindow({"the game", {}, "QuibOpenGL Game", 0}, Ending::KillClient);
    EXPECT_EQ(killed.status, 0);
    const std::string line = std::string(DisplayLoss::MESSAGE) + "\n";
    ASSERT_GE(killed.console.size(), line.size()) << killed.console;
    EXPECT_EQ(killed.console.substr(killed.console.size() - line.size()), line) << killed.console;
    EXPECT_EQ(killed.console.find("X Error"), std::string::npos) << killed.console;
}
