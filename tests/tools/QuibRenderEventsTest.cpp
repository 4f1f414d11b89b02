// quib-render --events: one line per event on standard output, for each
// frame drawn, with the frame, the event's time in its animation, its name
// and values. The game's walk says far_foot_down at 120 ms, which its clock
// passes on frame 8 (7 x 16.67 = 116.7 ms, 8 x 16.67 = 133.3 ms), and
// near_foot_down at 420 ms, passed on frame 26; the walk starts again on
// frame 36 (600 ms, past its 590), so each comes again 36 frames on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string ANIMATION = std::string(QUIB_ASSETS_DIR) + "/images/animation/QuibBreath1.txt";
const std::string FAR = "far_foot_down 0 0 \"\"\n";
const std::string NEAR = "near_foot_down 0 0 \"\"\n";

} // namespace

TEST(QuibRenderEvents, PrintsTheEventsOfEveryFrameDrawn)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"two loops and a bit",
         {"walk", "--frames", "1:80"},
         "frame 8, 120 ms: " + FAR + "frame 26, 420 ms: " + NEAR + "frame 44, 120 ms: " + FAR +
             "frame 62, 420 ms: " + NEAR + "frame 80, 120 ms: " + FAR},
        // The first frame asked for has its events too, the frame after the
        // last none.
        {"from an event's frame", {"walk", "--frames", "26:43"}, "frame 26, 420 ms: " + NEAR},
        // Mixed in from idle: the walk's clock starts at the switch.
        {"after a switch",
         {"walk", "--from", "idle", "--at", "30", "--frames", "1:10"},
         "frame 8, 120 ms: " + FAR},
        {"an animation without events", {"idle", "--frames", "1:300", "--scale", "0.1"}, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> command = {QUIB_RENDER_BINARY, ANIMATION, "CiderSheet"};
        command.insert(command.end(), c.args.begin(), c.args.end());
        command.insert(command.end(), {"-o", dir.file("strip.png"), "--strip"});
        std::vector<std::string> withEvents = command;
        withEvents.push_back("--events");
        const ProgramRun run = runProgram(dir.path(), withEvents);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        const size_t summary = run.out.find(" frame(s) of ");
        ASSERT_NE(summary, std::string::npos) << run.out;
        const std::string printed = run.out.substr(0, run.out.rfind('\n', summary) + 1);
        EXPECT_EQ(printed, c.lines) << c.what;

        // Without --events the same run prints its summary alone.
        const ProgramRun quiet = runProgram(dir.path(), command);
        EXPECT_EQ(quiet.status, 0) << c.what;
        EXPECT_EQ(quiet.out, run.out.substr(printed.size())) << c.what;
    }
}
