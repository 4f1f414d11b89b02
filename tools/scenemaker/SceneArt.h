// The background picture: an evening sky, far mountains, orchard hills with
// poplars and a village, the sandy path the character walks on, the bank and
// the lake below it. Laid out for the game's 1024 x 768 window: the path holds
// the character's feet (about y 530), and the water starts just above the
// line where the game's water pass begins to ripple and reflect (y 561).
#pragma once

#include <cstdint>
#include <vector>

class SceneArt {
public:
    static const int WIDTH = 1024;
    static const int HEIGHT = 768;
    // Draws the scene; rgba gets WIDTH * HEIGHT opaque pixels, rows top first.
    static void Paint(std::vector<uint8_t>& rgba);
};
