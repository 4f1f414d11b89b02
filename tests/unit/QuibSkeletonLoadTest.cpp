// The skeletal lines of the loader: what a figure with bones loads into, and
// the file:line errors of checking mode for each kind of mistake. Runs in a
// folder without images/, so no sheet is loaded and no GL is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/SkeletalArm.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextLoadFixture.h"

namespace {

struct QuibSkeletonLoad : TextLoadFixture {};

} // namespace

TEST_F(QuibSkeletonLoad, ReadsTheFigureAndItsTimelinesScaledToTheScreen)
{
    ASSERT_TRUE(load(skeletalArmFile(), nullptr, glm::vec2(2.0f, 3.0f))) << errorRecord;
    ASSERT_EQ(set.skeletons.size(), 1u);
    const QuibSkeleton& K = set.skeletons[0];
    EXPECT_EQ(K.figure, "arm");
    ASSERT_EQ(K.bones.size(), 4u);
    EXPECT_EQ(K.bones[0].parent, -1);
    EXPECT_EQ(K.bones[2].parent, 1);
    EXPECT_EQ(K.bones[3].parent, 0);
    // Lengths and positions in design pixels times the rescale; angles and
    // scales as written.
    EXPECT_FLOAT_EQ(K.bones[2].length, 8.0f);
    EXPECT_FLOAT_EQ(K.bones[0].setup.x, 200.0f);
    EXPECT_FLOAT_EQ(K.bones[0].setup.y, 150.0f);
    EXPECT_FLOAT_EQ(K.bones[2].setup.x, 6.0f);
    ASSERT_EQ(K.slots.size(), 3u);
    EXPECT_EQ(K.slots[2].bone, 2);
    EXPECT_EQ(K.slots[2].part, 2);
    ASSERT_EQ(set.part_places.size(), 3u);
    EXPECT_FLOAT_EQ(set.part_places[2].x, 8.0f);
    EXPECT_FLOAT_EQ(set.part_places[0].sx, 1.0f); // parts without a line: identity
    ASSERT_EQ(K.constraints.size(), 1u);
    EXPECT_EQ(K.constraints[0].child, 2);
    EXPECT_EQ(K.constraints[0].target, 3);
    EXPECT_EQ(set.max_slots, 3);

    // Three animations, all skeletal, found by name as flat ones are.
    ASSERT_EQ(set.skeletal_animations.size(), 3u);
    const QuibAnimation& raise = set.animations[set.Get_Animation_Index("arm", "raise")];
    ASSERT_GE(raise.skeletal, 0);
    const QuibSkeletalAnimation& S = set.skeletal_animations[raise.skeletal];
    EXPECT_FLOAT_EQ(raise.duration, 1000.0f);
    ASSERT_EQ(S.timelines.size(), 2u); // upper's and lower's rotation, keys interleaved
    EXPECT_EQ(S.timelines[0].Key_Count(), 3);
    EXPECT_EQ(S.timelines[0].curves[0].kind, KeyCurve::BEZIER);
    EXPECT_EQ(S.timelines[1].curves[0].kind, KeyCurve::LINEAR);
    ASSERT_EQ(S.events.size(), 2u);
    EXPECT_EQ(S.events[0].int_value, 1);
    EXPECT_EQ(S.events[0].text, "left"); // the declaration's values
    EXPECT_EQ(S.events[1].int_value, 2);
    EXPECT_FLOAT_EQ(S.events[1].float_value, 0.5f); // left empty: the declaration's
    EXPECT_EQ(S.events[1].text, "right");
    // Without ANIMATION_DURATION, the last key's time.
    EXPECT_FLOAT_EQ(set.animations[set.Get_Animation_Index("arm", "reach")].duration, 400.0f);
    EXPECT_FLOAT_EQ(set.animations[set.Get_Animation_Index("arm", "rest")].duration, 200.0f);
}

TEST_F(QuibSkeletonLoad, EachMistakeIsAnErrorAtItsLine)
{
    struct Case {
        const char* figureLines;    // added before the first animation
        const char* animationLines; // added to "raise"
        const char* bad;            // the line at fault
        const char* message;        // part of the problem
    };
    const Case cases[] = {
        {"BONE,wrist,palm,1,0,0,0,0,1,1\n", "", "BONE,wrist", "'palm' is no bone declared before"},
        {"BONE,self,self,1,0,0,0,0,1,1\n", "", "BONE,self", "cannot be its own parent"},
        {"BONE,upper,root,1,0,0,0,0,1,1\n", "", "BONE,upper,root,1", "declared twice"},
        {"BONE,x,root,1,0,nan,0,0,1,1\n", "", "BONE,x", "'nan' is not a number"},
        {"BONE,x,root,1,0,1e39,0,0,1,1\n", "", "BONE,x", "out of range"},
        {"BONE_INHERIT,1,2\n", "", "BONE_INHERIT", "must be 0 or 1"},
        {"SLOT,extra,shoulder,0,1\n", "", "SLOT,extra", "'shoulder' is no bone of figure \"arm\""},
        {"SLOT,extra,upper,7,1\n", "", "SLOT,extra", "7 names no part"},
        {"IK,bad,root,lower,target,1,1\n", "", "IK,bad", "\"lower\" is not a child of \"root\""},
        {"IK,bad,upper,lower,lower,1,1\n", "", "IK,bad", "moves with the bones it bends"},
        {"BONE,tip,lower,1,4,0,0,0,1,1\nIK,bad,upper,lower,tip,1,1\n", "", "IK,bad",
         "moves with the bones it bends"},
        {"IK,bad,upper,lower,target,0,1\n", "", "IK,bad", "bend 0 is not 1 or -1"},
        {"EVENT,step,0,0,\n", "", "EVENT,step,0", "declared twice"},
        {"", "T_ROTATE,upper,400,1\n", "T_ROTATE,upper,400", "keys must not go back in time"},
        {"", "T_ALPHA,upper,-5,1\n", "T_ALPHA", "before the start"},
        {"", "T_EVENT,600,jump\n", "T_EVENT,600", "'jump' is no declared event"},
        {"", "T_EVENT,100,step\n", "T_EVENT,100", "events must not go back in time"},
        {"", "T_SCALE,elbow,0,1,1\n", "T_SCALE", "'elbow' is no bone"},
        {"", "T_PART,upper2,0,1\n", "T_PART", "'upper2' is no slot"},
        {"", "T_IK,grab,0,1\n", "T_IK", "'grab' is no IK constraint"},
        {"", "T_TRANSLATE,upper,0,inf,0\n", "T_TRANSLATE", "out of range"},
        {"", "T_ORDER,0,0,1,1\n", "T_ORDER", "listed twice"},
        {"", "T_ORDER,0,0,1\n", "T_ORDER", "lists 2 slots; figure \"arm\" has 3"},
        {"", "T_ORDER,0,0,1,3\n", "T_ORDER", "3 is outside the figure's 3 slots"},
        {"", "T_CURVE,LINEAR\n", "T_CURVE,LINEAR", "follows no timeline key"},
        {"", "T_PART,upper,600,9\n", "T_PART,upper,600", "9 names no part"},
        {"", "ANIMATION_DURATION,-1\n", "ANIMATION_DURATION,-1", "before the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::string text = skeletalArmFile(c.figureLines, c.animationLines);
        // The line at fault: the first holding the text among those added.
        const size_t added = text.find(*c.figureLines != 0 ? c.figureLines : c.animationLines);
        const size_t at = text.find(c.bad, added);
        ASSERT_NE(at, std::string::npos);
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
        EXPECT_FALSE(load(text, &diagnostics));
        ASSERT_EQ(diagnostics.Error_Count(), 1) << c.message;
        const QuibDiagnostic* error = nullptr;
        for (const QuibDiagnostic& d : diagnostics.problems)
            if (d.error)
                error = &d;
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, line);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
        // The game's load fails on the same line, and says so.
        EXPECT_FALSE(load(text, nullptr));
        EXPECT_NE(printed.find("anim.txt line " + std::to_string(line) + ": "), std::string::npos)
            << printed;
    }
}

TEST_F(QuibSkeletonLoad, SkeletalLinesOutsideTheirPlaceAreErrors)
{
    // In a flat figure, and before the figure's first bone.
    const std::string flat = "SPRITESHEET_FILENAME,sheet.png\nNUM_PARTS,1\nROOT_INDEX,0\n"
                             "NUM_ANIMATIONS,1\nPART_INDEX,0\nSLOT,s,b,0,1\n"
                             "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nT_ROTATE,b,0,1\n";
    EXPECT_FALSE(load(flat, &diagnostics));
    ASSERT_EQ(diagnostics.Error_Count(), 2);
    EXPECT_EQ(diagnostics.problems[0].line, 6);
    EXPECT_EQ(diagnostics.problems[0].message, "comes before the figure's first BONE");
    EXPECT_EQ(diagnostics.problems[1].line, 9);
    EXPECT_EQ(diagnostics.problems[1].message, "comes outside an animation of a figure with bones");
}

TEST_F(QuibSkeletonLoad, TenThousandBonesInOneChainLoadWithinTheBudget)
{
    // Each bone the child of the one before: no recursion over the tree
    // anywhere, so the depth costs no stack.
    std::string text =
        "SPRITESHEET_FILENAME,sheet.png\nNUM_PARTS,1\nROOT_INDEX,0\nNUM_ANIMATIONS,1\n"
        "SPRITESHEET_FILENAME,chain.png\nPART_INDEX,0\n"
        "LOCAL_POINTS_M1M2M3M4,0,0,1,0,1,1,0,1\n"
        "BONE,b0,-,1,0,0,0,0,1,1\n";
    const int bones = 10000;
    for (int b = 1; b < bones; b++)
        text +=
            "BONE,b" + std::to_string(b) + ",b" + std::to_string(b - 1) + ",1,1,0,0.001,0,1,1\n";
    text += "BONE,goal,-,0,50,50,0,0,1,1\nSLOT,tip,b9999,0,1\n"
            "IK,tip,b9998,b9999,goal,1,1\n"
            "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nT_ROTATE,b0,0,0\nT_ROTATE,b0,100,1\n";
    ASSERT_TRUE(load(text, nullptr)) << errorRecord;
    ASSERT_EQ(set.skeletons.size(), 1u);
    EXPECT_EQ(set.skeletons[0].bones.size(), static_cast<size_t>(bones + 1));
    EXPECT_LE(set.work.held_bytes, set.work.allowed_bytes);
    // The depth-first order keeps the chain in order.
    EXPECT_EQ(set.skeletons[0].update_order[bones - 1], bones - 1);
    EXPECT_EQ(set.skeletons[0].subtree_end[0], bones);
}

TEST_F(QuibSkeletonLoad, RecordsCountAgainstTheMemoryBudget)
{
    // One short line may not make the loader hold much: a timeline key of
    // an order over many slots costs its width.
    std::string text =
        "SPRITESHEET_FILENAME,sheet.png\nNUM_PARTS,1\nROOT_INDEX,0\nNUM_ANIMATIONS,1\n"
        "PART_INDEX,0\nBONE,b,-,0,0,0,0,0,1,1\n";
    for (int s = 0; s < 3000; s++)
        text += "SLOT,s" + std::to_string(s) + ",b,0,1\n";
    text += "ANIMATION_NAME,a\nANIMATION_NUMBER,0\n";
    std::string order = "T_ORDER,0";
    for (int s = 0; s < 3000; s++)
        order += "," + std::to_string(s);
    order += "\n";
    const std::string firstKey = text + order;
    ASSERT_TRUE(load(firstKey, nullptr)) << errorRecord;
    const long long held = set.work.held_bytes;
    EXPECT_LE(held, set.work.allowed_bytes);
    // Each further key costs at least its 3000 slot numbers.
    std::string more = firstKey;
    for (int k = 1; k <= 10; k++)
        more += "T_ORDER," + std::to_string(k) + order.substr(order.find(',', 8));
    ASSERT_TRUE(load(more, nullptr)) << errorRecord;
    EXPECT_GE(set.work.held_bytes - held, 10LL * 3000 * 4);
}
