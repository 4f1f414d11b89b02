// Start-up failures of the real game binary: what the console shows, that the
// process ends with status 0, and how the exit prompt treats keys.
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

const char* const PROMPT = "\nPress Enter or Escape to exit";

struct FailureCase {
    const char* name;
    std::vector<std::string> env;
    std::string expected;  // regular expression for the whole output
};

} // namespace

TEST(StartupFailure, PlatformFailuresPrintTheLineTheRecordAndThePrompt)
{
    TempDir work;
    const FailureCase cases[] = {
        {"unknown video driver",
         {"SDL_VIDEODRIVER=no_such_driver"},
         "\"SDL could not initialize\" SDL_Error: [^\n]+\nSDL could not initialize\n"
         "Press Enter or Escape to exit"},
        // Without any display SDL falls back to its offscreen driver, whose EGL
        // context GLEW (built for GLX) cannot use.
        {"no display", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
         "\"glewInit FAIL\"\nglewInit FAIL\nPress Enter or Escape to exit"},
    };
    for (const FailureCase& c : cases) {
        const GameRun run = runGame(work.path(), c.env);
        EXPECT_FALSE(run.timedOut) << c.name;
        EXPECT_EQ(run.exitStatus, 0) << c.name;
        EXPECT_TRUE(std::regex_match(run.output, std::regex(c.expected)))
            << c.name << ": got\n" << run.output;
    }
}

TEST(StartupFailure, MissingBackgroundShowsTheImageLoadersRecord)
{
    TempDir work;  // a working folder with no assets at all
    const GameRun run = runGame(work.path(), {});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    const std::string expected = "Error: \"[^\n]*\"\nCan't load Images/background.png" +
                                 std::string(PROMPT);
    EXPECT_TRUE(std::regex_match(run.output, std::regex(expected))) << run.output;
}

TEST(StartupFailure, InATerminalOnlyEnterOrEscapeEndTheWait)
{
    TempDir work;
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const struct { const char* name; std::string keys; bool ends; } cases[] = {
        {"other keys", "xq 1", false},
        {"Enter after other keys", "ab\r", true},
        {"Escape", "\x1b", true},
    };
    for (const auto& c : cases) {
        const GameRun run = runGame(work.path(), noDisplay, c.keys, c.ends ? 8000 : 3000);
        EXPECT_NE(run.output.find("Press Enter or Escape to exit"), std::string::npos)
            << c.name << ": " << run.output;
        EXPECT_EQ(run.timedOut, !c.ends) << c.name;
        if (c.ends) {
            EXPECT_EQ(run.exitStatus, 0) << c.name;
        }
        // No echo: the typed letters never show up after the prompt.
        const size_t prompt = run.output.find("Press Enter");
        if (prompt != std::string::npos) {
            EXPECT_EQ(run.output.find_first_of("xqab", prompt + 30), std::string::npos)
                << c.name << ": " << run.output;
        }
    }
}
