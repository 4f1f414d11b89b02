// The annotated example of docs/animation-format.md, taken from the document
// itself and loaded through the game's loader: it loads, it plays as the
// notes under it say, and quib-check, where the document sends an author,
// finds nothing wrong with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// The text of the first ```quibmotion block of the document (the flat
// example), or of the second (the skeletal one).
std::string exampleFrom(const std::string& document, int block = 0)
{
    const std::string open = "```quibmotion\n";
    size_t begin = document.find(open);
    for (int b = 0; b < block && begin != std::string::npos; b++)
        begin = document.find(open, begin + open.size());
    if (begin == std::string::npos)
        return std::string();
    const size_t end = document.find("\n```", begin + open.size());
    if (end == std::string::npos)
        return std::string();
    return document.substr(begin + open.size(), end + 1 - begin - open.size());
}

// Animate calls until a looping animation is back at its first pair with
// the clock at 0, or a non-looping one has finished.
int framesOfOnePlay(QuibPlayer& player)
{
    for (int k = 1; k < 10000; k++) {
        player.Animate();
        if (player.finished || (player.current_key == 0 && player.timer == 0.0f))
            return k;
    }
    return -1;
}

} // namespace

TEST(FormatDocExample, IsCleanInQuibCheckWhereTheDocumentSavesIt)
{
    const std::string example =
        exampleFrom(readFile(std::string(QUIB_SOURCE_DIR) + "/docs/animation-format.md"));
    ASSERT_FALSE(example.empty()) << "no ```quibmotion block in the document";
    // Saved as the document says: images/animation/Nod.txt beside the game's
    // images/CiderSheet.png.
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p '" + dir.file("images/animation") + "' && cp '" + QUIB_ASSETS_DIR +
                      "/images/CiderSheet.png' '" + dir.file("images") + "'")
                         .c_str()),
              0);
    writeFile(dir.file("images/animation/Nod.txt"), example);

    const ProgramRun strict =
        runProgram(dir.path(), {QUIB_CHECK_BINARY, "--werror", "images/animation/Nod.txt"});
    EXPECT_EQ(strict.status, 0) << strict.out;
    EXPECT_EQ(strict.out, "") << "no errors and no warnings";

    // The summary agrees with the notes under the example.
    const ProgramRun summary =
        runProgram(dir.path(), {QUIB_CHECK_BINARY, "--summary", "images/animation/Nod.txt"});
    EXPECT_EQ(summary.status, 0) << summary.out;
    EXPECT_NE(summary.out.find("animation \"breathe\": 3 keys, 1190 ms, 72 frames at 60 Hz, "
                               "looping\n"),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("animation \"nod\": 2 keys, 390 ms, 24 frames at 60 Hz, not "
                               "looping\n"),
              std::string::npos)
        << summary.out;
}

TEST(FormatDocExample, LoadsThroughTheGameLoaderAndPlaysAsDescribed)
{
    const std::string example =
        exampleFrom(readFile(std::string(QUIB_SOURCE_DIR) + "/docs/animation-format.md"));
    ASSERT_FALSE(example.empty()) << "no ```quibmotion block in the document";
    TempDir dir;
    writeFile(dir.file("Nod.txt"), example);

    QuibMotion set;
    LogCapture console;
    const bool loaded = set.Load_TXT(dir.file("Nod.txt"), glm::vec2(1.0f, 1.0f));
    const std::string printed = console.stop();
    resetErrorRecord();
    ASSERT_TRUE(loaded) << printed;
    // Without a GL context only the sheet is missing; nothing else is said.
    EXPECT_EQ(printed.find("Quib file error"), std::string::npos) << printed;

    EXPECT_EQ(set.part_count, 3);
    EXPECT_EQ(set.max_parts, 3);
    EXPECT_EQ(set.total_animations, 2);
    EXPECT_EQ(set.parts[2].name, "head");
    EXPECT_EQ(set.parts[0].rectangle, glm::vec4(45.0f, 104.0f, 84.0f, 18.0f));
    ASSERT_EQ(set.dictionary.count("CiderSheetbreathe"), 1u);
    ASSERT_EQ(set.dictionary.count("CiderSheetnod"), 1u);
    EXPECT_EQ(set.dictionary.count("breathe"), 0u) << "the body names the figure";

    QuibPlayer player;
    player.Init("CiderSheet", glm::vec2(0.0f), &set, nullptr);
    player.Set_Animation("breathe", false);
    EXPECT_TRUE(set.animations[player.anim_index].looping);
    EXPECT_EQ(framesOfOnePlay(player), 72) << "breathe loops after 72 frames";

    player.Set_Animation("nod", false);
    EXPECT_FALSE(set.animations[player.anim_index].looping);
    EXPECT_EQ(framesOfOnePlay(player), 24) << "nod holds its last key after 24 frames";
    EXPECT_FALSE(player.finals[2].hidden);
    // The head holds its last key: origin (4, -73) turned by 0.3 radians.
    const glm::vec2 m1 = set.parts[2].local_points[0];
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    EXPECT_NEAR(player.finals[2].corners[0].x, m1.x * c + 4.0f - m1.y * s, 1e-3f);
    EXPECT_NEAR(player.finals[2].corners[0].y, m1.x * s - 73.0f + m1.y * c, 1e-3f);

    // The mix table under the example: 300 ms from nod to breathe, the
    // default 150 ms otherwise, in frames of the player.
    EXPECT_EQ(set.Mix_Time("CiderSheet", "nod", "breathe"), 300);
    EXPECT_EQ(set.Mix_Time("CiderSheet", "breathe", "nod"), 150);
    for (const char* to : {"breathe", "nod"}) {
        player.Set_Animation(to, false);
        int frames = 0;
        while (player.Mixing() && frames < 100) {
            player.Animate();
            frames++;
        }
        EXPECT_EQ(frames, std::string(to) == "breathe" ? 18 : 9) << "mix into " << to;
    }
}

TEST(FormatDocExample, TheNodEasesInAndOut)
{
    const std::string example =
        exampleFrom(readFile(std::string(QUIB_SOURCE_DIR) + "/docs/animation-format.md"));
    TempDir dir;
    writeFile(dir.file("Nod.txt"), example);
    QuibMotion set;
    LogCapture console;
    ASSERT_TRUE(set.Load_TXT(dir.file("Nod.txt"), glm::vec2(1.0f, 1.0f)));
    console.stop();
    resetErrorRecord();
    QuibPlayer player;
    player.Init("CiderSheet", glm::vec2(0.0f), &set, nullptr);
    player.Set_Animation("nod", false);
    // The head's origin goes from x 0 to x 4: slowly at first, halfway at
    // the middle of the span.
    const glm::vec2 m1 = set.parts[2].local_points[0];
    std::vector<float> x;
    for (int frame = 1; frame <= 24; frame++) {
        player.Animate();
        const float r = std::atan2(player.finals[2].corners[1].y - player.finals[2].corners[0].y,
                                   player.finals[2].corners[1].x - player.finals[2].corners[0].x);
        x.push_back(player.finals[2].corners[0].x - (m1.x * std::cos(r) - m1.y * std::sin(r)));
    }
    EXPECT_LT(x[1], 4.0f * 2 * 16.67f / 390.0f * 0.5f) << "starts slower than a straight span";
    EXPECT_NEAR(x[11], 2.0f, 0.15f) << "halfway at 195 ms";
}

TEST(FormatDocExample, TheSkeletalExampleIsCleanAndPlaysAsDescribed)
{
    const std::string example =
        exampleFrom(readFile(std::string(QUIB_SOURCE_DIR) + "/docs/animation-format.md"), 1);
    ASSERT_FALSE(example.empty()) << "no second ```quibmotion block in the document";
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p '" + dir.file("images/animation") + "' && cp '" + QUIB_ASSETS_DIR +
                      "/images/CiderSheet.png' '" + dir.file("images") + "'")
                         .c_str()),
              0);
    writeFile(dir.file("images/animation/Wave.txt"), example);
    const ProgramRun strict =
        runProgram(dir.path(), {QUIB_CHECK_BINARY, "--werror", "images/animation/Wave.txt"});
    EXPECT_EQ(strict.status, 0) << strict.out;
    EXPECT_EQ(strict.out, "") << "no errors and no warnings";
    const ProgramRun summary =
        runProgram(dir.path(), {QUIB_CHECK_BINARY, "--summary", "images/animation/Wave.txt"});
    EXPECT_NE(summary.out.find("skeleton: 6 bones, 5 slots, 1 IK constraint, 1 event\n"),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("animation \"wave\": 3 timelines, 9 keys, 1 event, 900 ms"),
              std::string::npos)
        << summary.out;

    QuibMotion set;
    LogCapture console;
    const bool loaded = set.Load_TXT(dir.file("images/animation/Wave.txt"), glm::vec2(1.0f));
    console.stop();
    resetErrorRecord();
    ASSERT_TRUE(loaded);
    QuibPlayer player;
    player.Init("CiderSheet", glm::vec2(0.0f), &set, nullptr);

    // wave_done once, on the frame that passes 900 ms; the torso, which no
    // line animates, holds its setup pose all along.
    player.Set_Animation("wave", false);
    player.Animate();
    const Final torso = player.finals[1];
    int done = 0;
    for (int frame = 2; frame <= 80; frame++) {
        const float before = player.timer;
        player.Animate();
        for (const QuibEvent& e : player.Events()) {
            EXPECT_EQ(e.name, "wave_done");
            EXPECT_TRUE(before < 900.0f && player.timer >= 900.0f);
            done++;
        }
        EXPECT_EQ(std::memcmp(player.finals[1].corners, torso.corners, sizeof torso.corners), 0);
    }
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(player.finished);

    // reach: the forearm's end stays on the goal, which is always in reach.
    player.Set_Animation("reach", false);
    for (int frame = 1; frame <= 100; frame++) {
        player.Animate();
        if (player.Mixing())
            continue;
        const QuibSkeletonPose& pose = player.skeleton;
        const glm::vec2 end = pose.origin[4] + pose.matrix[4] * glm::vec2(21.0f, 0.0f);
        EXPECT_LT(glm::length(end - pose.origin[5]), 1e-3f) << "frame " << frame;
    }
}
