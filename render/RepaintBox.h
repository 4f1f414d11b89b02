// What of a picture kept between frames must be painted again before the
// next one: all of it until it holds the background, and from then on only
// the box drawn over the background since. The game's render target keeps
// one, so each frame repaints only where the figure was.
#pragma once

#include <glm/glm.hpp>

class SpriteBatch;

class RepaintBox {
public:
    // A picture of width x height pixels, painted in full by the next
    // background pass.
    void Reset(int width, int height);
    // The next background pass paints the whole picture.
    void Forget();
    // Before the background pass: cuts drawing (the clear included) to the
    // box to repaint with the scissor, or leaves it uncut when the whole
    // picture must be painted. Every pixel inside comes out exactly as a
    // full repaint makes it.
    void BeginBackground() const;
    // After the background pass: drawing is no longer cut.
    void EndBackground() const;
    // After the pass drawn over the background with `batch` (y-up): the
    // picture holds the background but for what that batch drew.
    void RecordDrawn(const SpriteBatch& batch);

    bool holdsBackground = false;
    // Drawn over the background since it was painted: x, y from the bottom
    // left, width, height, in framebuffer pixels.
    glm::ivec4 coveredBox{0, 0, 0, 0};
    int width = 0;
    int height = 0;
};
