// The game's tuning of its figure and the scene maker's description of the
// same figure (cider.rig), which makes the animation file for that tuning:
// the two must say the same, or the remade file stops fitting the game.
#include <string>

#include <gtest/gtest.h>

#include "anim/GameFigureTuning.h"
#include "anim/QuibClock.h"
#include "tools/scenemaker/RigDescription.h"

namespace {

using Tuning = GameFigureTuning;

const GameFigureTuning::Animation* tuningOf(const std::string& name)
{
    for (const GameFigureTuning::Animation& a : Tuning::ANIMATIONS)
        if (name == a.name)
            return &a;
    return nullptr;
}

} // namespace

TEST(GameFigureTuning, TheSceneMakersRigDescribesTheGamesTuning)
{
    RigDescription rig;
    std::string error;
    ASSERT_TRUE(rig.Load(QUIB_SOURCE_DIR "/tools/scenemaker/cider.rig", error)) << error;

    EXPECT_EQ(rig.figure, Tuning::FIGURE);
    // The rig writes the scale to four places; x and y differ in the last
    // bit of a float.
    EXPECT_NEAR(rig.rescale, Tuning::Scale().x, 1e-6);
    EXPECT_NEAR(rig.rescale, Tuning::Scale().y, 1e-6);
    EXPECT_EQ(static_cast<float>(rig.ground_speed), Tuning::WALK_STEP);
    EXPECT_EQ(static_cast<float>(rig.frame_ms), QuibClock::FRAME_MS);

    // Every animation the game tunes is in the rig with that rate and
    // offset; the others play at rate 1 where the file puts them.
    int tuned = 0;
    for (const AnimationDef& anim : rig.animations) {
        SCOPED_TRACE(anim.name);
        const GameFigureTuning::Animation* t = tuningOf(anim.name);
        tuned += t != nullptr ? 1 : 0;
        EXPECT_EQ(static_cast<float>(anim.rate), t != nullptr ? t->rate : 1.0f);
        EXPECT_EQ(static_cast<float>(anim.offset.x), t != nullptr ? t->offset.x : 0.0f);
        EXPECT_EQ(static_cast<float>(anim.offset.y), t != nullptr ? t->offset.y : 0.0f);
    }
    EXPECT_EQ(tuned, Tuning::ANIMATION_COUNT) << "an animation the game tunes is not in the rig";
}
