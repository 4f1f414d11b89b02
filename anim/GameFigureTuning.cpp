/*
 * Works out the game's design-to-screen scale and the figure's start point from the window
 * constants, and overwrites the rate and offset of the tuned animations in the player's loaded
 * figure.
 */
#include "anim/GameFigureTuning.h"

#include <cstddef>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"

const GameFigureTuning::Animation GameFigureTuning::ANIMATIONS[ANIMATION_COUNT] = {
    {"idle", 0.6f, glm::vec2(0.0f, 6.0f)},
    {"blink", 0.7f, glm::vec2(1.0f, -4.0f)},
};

// Both axes come to 1.1008 (1024 * 0.86 / 800 and 768 * 0.86 / 600), so the figure keeps its
// proportions.
glm::vec2 GameFigureTuning::Scale()
{
    // As QuibMotion::Scale_To_Screen works it out.
    return glm::vec2(static_cast<float>(SCREEN_WIDTH) * DESIGN_SCALE / 800.0f,
                     static_cast<float>(SCREEN_HEIGHT) * DESIGN_SCALE / 600.0f);
}

glm::vec2 GameFigureTuning::Position()
{
    return glm::vec2(SCREEN_WIDTH / 2.0f - 20.0f, SCREEN_HEIGHT / 2.0f - 30.0f);
}

void GameFigureTuning::Apply(QuibPlayer& player)
{
    if (player.quib == nullptr)
        return;
    std::vector<QuibAnimation>& animations = player.quib->animations;
    for (const Animation& tuning : ANIMATIONS) {
        // A negative index would turn into a huge size_t here, so the one test below covers both
        // ends.
        const size_t index = static_cast<size_t>(player.Find_Animation(tuning.name));
        if (index < animations.size()) {
            animations[index].offset = tuning.offset;
            animations[index].rate = tuning.rate;
        }
    }
}
