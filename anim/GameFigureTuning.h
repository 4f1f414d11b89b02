// What the game sets up around its figure, in one definition that the game's
// start-up, the viewer's preview and the tests all read: the stage (window
// size, the design-to-screen scale, where the figure starts), the figure it
// plays, how far it walks a frame, and the rates and offsets it gives "idle"
// and "blink" after loading the file. The scene maker's rig (cider.rig)
// repeats these for the tool; a test holds the two equal.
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

    // The window the game opens and the scale it loads the file at:
    // DESIGN_SCALE of an 800 x 600 design fitted to it
    // (QuibMotion::Scale_To_Screen).
    static constexpr int SCREEN_WIDTH = 1024;
    static constexpr int SCREEN_HEIGHT = 768;
    static constexpr float DESIGN_SCALE = 0.86f;
    static glm::vec2 Scale();
    // The figure's start position on that screen.
    static glm::vec2 Position();
    // Design pixels the figure walks per frame at speed 1 (times the scale
    // on screen).
    static constexpr float WALK_STEP = 3.3f;

    // Gives the animations of the player's figure the game's rates and
    // offsets, each looked up through the player as the game does (an
    // animation the figure lacks finds what Find_Animation finds, and one
    // outside the set is left alone).
    static void Apply(QuibPlayer& player);
};
