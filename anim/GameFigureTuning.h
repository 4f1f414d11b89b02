// What the game sets up around its figure at start-up, kept here so the game
// and the viewer's preview use one definition: the stage (window size, the
// design-to-screen scale, where the figure stands) and the rates and offsets
// it gives "idle" and "blink" after loading the file.
#pragma once

#include <glm/glm.hpp>

class QuibPlayer;

class GameFigureTuning {
public:
    // The figure the game plays.
    static constexpr const char* FIGURE = "CiderSheet";

    struct Animation {
        const char* name;
        float rate;       // playback rate
        glm::vec2 offset; // added to every part's position, in loaded (screen) pixels
    };
    static constexpr int ANIMATION_COUNT = 2;
    static const Animation ANIMATIONS[ANIMATION_COUNT];

    // The window the game opens and the scale it loads the file at: 0.86 of
    // an 800 x 600 design fitted to it (QuibMotion::Scale_To_Screen).
    static constexpr int SCREEN_WIDTH = 1024;
    static constexpr int SCREEN_HEIGHT = 768;
    static glm::vec2 Scale();
    // The figure's position on that screen.
    static glm::vec2 Position();

    // Gives the animations of the player's figure the game's rates and
    // offsets, each looked up through the player as the game does (an
    // animation the figure lacks finds what Find_Animation finds, and one
    // outside the set is left alone).
    static void Apply(QuibPlayer& player);
};
