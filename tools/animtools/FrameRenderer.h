// Draws a player's current pose the way the game draws it (the runtime's
// sprite batch and the player's own Draw) into an off-screen framebuffer
// and reads it back as a picture. quib-render makes its PNGs with it, and
// the content tests look at the figure through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/RenderTarget.h"

class CornerBox;
class FrameSteps;
class QuibMotion;
class QuibPlayer;
class SpriteBatch;

class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // A batch and a framebuffer of width x height pixels. Needs a current GL
    // context; false when either cannot be made.
    bool Init(int width, int height);
    // The player's current pose, with the picture's top-left pixel at
    // (left, top) relative to the player's position, over transparent black.
    // `rgba` gets width * height * 4 bytes, rows top first. The player's
    // batch and position are put back afterwards, and so are the viewport,
    // the framebuffer and the blend function.
    void Draw(QuibPlayer& player, QuibMotion& set, int left, int top, std::vector<uint8_t>& rgba);
    // Deletes the batch and the framebuffer; safe to repeat.
    void Dispose();

    // The box, in whole pixels with one pixel to spare, around every corner
    // the player draws in the frames `frames` walks through (a tiny box when
    // nothing is drawn); `corners` is left with what was found. False when
    // the walk is stopped, when a corner is not finite or lies beyond
    // CornerBox::REACH, or when the picture is larger than MAX_SIZE either
    // way (only then do width and height say how large).
    static bool Bounds(FrameSteps& frames, CornerBox& corners, int& left, int& top, int& width,
                       int& height);
    // The two halves of Bounds, for a box over more than one walk: Measure
    // adds the corners drawn in the frames `frames` walks through to
    // `corners` (false when the walk is stopped), Box turns corners into the
    // picture with one pixel to spare (false as Bounds is).
    static bool Measure(FrameSteps& frames, CornerBox& corners);
    static bool Box(const CornerBox& corners, int& left, int& top, int& width, int& height);

    // The largest picture side Bounds accepts, in pixels.
    static constexpr int MAX_SIZE = 4096;

    int width = 0;
    int height = 0;

private:
    std::unique_ptr<SpriteBatch> batch;
    std::unique_ptr<RenderTarget> target;
    std::vector<uint8_t> pixels; // rows bottom first, as GL reads them
};
