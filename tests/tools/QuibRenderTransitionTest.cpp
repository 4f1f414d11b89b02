// quib-render --from A --at FRAME against the game's player stepped by hand:
// A set and animated FRAME times, the switch, then one Animate per frame,
// each pose drawn by the same off-screen drawing on the canvas the program
// printed. The program's pictures must be those, byte for byte, at the
// rates the game sets too. The game's file gets a default mix time, so
// that a player that blends after a switch is held to the blend.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "anim/QuibPlayer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tools/animtools/FigureFile.h"
#include "tools/animtools/FrameRenderer.h"

namespace {

const std::string ASSETS = std::string(QUIB_ASSETS_DIR) + "/images";

// The game's file with a default mix time of `mixMs` after everything else,
// beside a copy of its sheet.
void prepare(const TempDir& dir, int mixMs)
{
    writeFile(dir.file("figure.txt"), readFile(ASSETS + "/animation/QuibBreath1.txt") +
                                          "MIX_DEFAULT," + std::to_string(mixMs) + "\n");
    writeFile(dir.file("CiderSheet.png"), readFile(ASSETS + "/CiderSheet.png"));
}

struct Transition {
    const char* from;
    int at;
    const char* to;
    int first, last;
    float fromRate, toRate; // 0: the file's own
    bool mirror;
};

} // namespace

TEST(QuibRenderTransition, FramesAreThePlayerSteppedByHand)
{
    const Transition cases[] = {
        {"idle", 40, "walk", 1, 14, 0.6f, 0.0f, false},
        {"walk", 17, "idle", 3, 9, 0.0f, 0.6f, true},
        {"idle", 0, "blink", 1, 6, 0.6f, 0.7f, false},
        {"walk", 250, "walk", 1, 5, 0.0f, 0.0f, false},
        {"walk", 23, "idle", 0, 3, 0.0f, 0.0f, false},
    };
    const float scale = 0.5f;
    TempDir dir;
    prepare(dir, 250);
    FigureFile file;
    ASSERT_TRUE(file.Load(dir.file("figure.txt"), scale)) << file.message;
    ASSERT_TRUE(file.sheetLoaded);

    for (const Transition& c : cases) {
        const std::string name = std::string(c.from) + " at " + std::to_string(c.at) + " to " +
                                 c.to + (c.mirror ? " mirrored" : "");
        std::vector<std::string> args = {QUIB_RENDER_BINARY,
                                         "figure.txt",
                                         "CiderSheet",
                                         c.to,
                                         "-o",
                                         "frames",
                                         "--scale",
                                         "0.5",
                                         "--from",
                                         c.from,
                                         "--at",
                                         std::to_string(c.at),
                                         "--frames",
                                         std::to_string(c.first) + ":" + std::to_string(c.last)};
        if (c.fromRate > 0.0f)
            args.insert(args.end(), {"--from-rate", std::to_string(c.fromRate)});
        if (c.toRate > 0.0f)
            args.insert(args.end(), {"--rate", std::to_string(c.toRate)});
        if (c.mirror)
            args.push_back("--mirror");
        const std::string frames = dir.file("frames");
        ASSERT_EQ(system(("rm -rf '" + frames + "'").c_str()), 0);
        const ProgramRun run = runProgram(dir.path(), args);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_NE(run.out.find(std::string("; the switch from ") + c.from +
                               (c.at > 0 ? " mixes for 250 ms\n" : " is a cut\n")),
                  std::string::npos)
            << run.out;
        int width = 0, height = 0, left = 0, top = 0;
        const size_t at = run.out.find("--canvas ");
        ASSERT_NE(at, std::string::npos) << run.out;
        ASSERT_EQ(sscanf(run.out.c_str() + at, "--canvas %dx%d%d%d", &width, &height, &left, &top),
                  4)
            << run.out;

        // The rates as the program sets them, and as the game sets them.
        for (QuibAnimation& animation : file.set.animations)
            animation.rate = 1.0f;
        QuibPlayer player;
        player.Init("CiderSheet", glm::vec2(0.0f), &file.set, nullptr);
        if (c.fromRate > 0.0f)
            file.set.animations[player.Find_Animation(c.from)].rate = c.fromRate;
        if (c.toRate > 0.0f)
            file.set.animations[player.Find_Animation(c.to)].rate = c.toRate;
        player.Set_Animation(c.from, c.mirror);
        for (int i = 0; i < c.at; i++)
            player.Animate();
        player.Set_Animation(c.to, c.mirror);

        // The same animation played alone, for frames the mix must change.
        QuibPlayer alone;
        alone.Init("CiderSheet", glm::vec2(0.0f), &file.set, nullptr);
        alone.Set_Animation(c.to, c.mirror);

        FrameRenderer renderer;
        ASSERT_TRUE(renderer.Init(width, height));
        std::vector<uint8_t> drawn, plain;
        // Frame 0 is the pose at the switch: A's own at its frame FRAME.
        QuibPlayer before;
        before.Init("CiderSheet", glm::vec2(0.0f), &file.set, nullptr);
        before.Set_Animation(c.from, c.mirror);
        before.Seek_Frame(c.at);
        for (int frame = 0; frame <= c.last; frame++) {
            if (frame > 0) {
                player.Animate();
                alone.Animate();
                // A switch after A has shown a pose blends from it for 250
                // ms, longer than every case's frames.
                EXPECT_EQ(player.Mixing(), c.at > 0) << name << ", frame " << frame;
            }
            if (frame < c.first)
                continue;
            renderer.Draw(player, file.set, left, top, drawn);
            renderer.Draw(alone, file.set, left, top, plain);
            if (frame == 0 && c.at > 0) {
                std::vector<uint8_t> switchPose;
                renderer.Draw(before, file.set, left, top, switchPose);
                EXPECT_TRUE(drawn == switchPose) << name << ", frame 0";
            }
            if (player.Mixing()) {
                EXPECT_FALSE(drawn == plain) << name << ", frame " << frame;
            }
            char path[64];
            snprintf(path, sizeof path, "/%s_%04d.png", c.to, frame);
            int w = 0, h = 0;
            std::vector<uint8_t> written;
            ASSERT_TRUE(readRgbaPng(frames + path, w, h, written)) << name << " " << path;
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_TRUE(written == drawn) << name << ", frame " << frame;
        }
        char past[64];
        snprintf(past, sizeof past, "/%s_%04d.png", c.to, c.last + 1);
        EXPECT_NE(access((frames + past).c_str(), F_OK), 0) << name;
    }
}

TEST(QuibRenderTransition, WrongUseIsRefused)
{
    TempDir dir;
    prepare(dir, 0);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--from", "idle"}, 2, "--from A and --at FRAME go together"},
        {{"--at", "3"}, 2, "--from A and --at FRAME go together"},
        {{"--from", "idle", "--at", "-1"}, 2, "--at takes a frame number from 0"},
        {{"--from", "idle", "--at", "99999999999999999999"},
         2,
         "--at 99999999999999999999 is above the limit of 1000000000000000000"},
        {{"--from-rate", "0.6"}, 2, "--from-rate needs --from"},
        {{"--from", "idle", "--at", "1", "--frames", "99990:100001"},
         2,
         "--frames with --from reach at most frame 100000"},
        {{"--from", "run", "--at", "1"},
         1,
         "figure \"CiderSheet\" has no animation \"run\"; its animations: idle, blink, walk\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            QUIB_RENDER_BINARY, "figure.txt", "CiderSheet", "walk", "-o", "out.png", "--strip"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runProgram(dir.path(), args);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
