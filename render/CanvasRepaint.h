// What of the window a frame must draw again. A desktop window keeps nothing
// worth keeping after a swap, so there every frame draws all of it. The
// browser's canvas keeps its picture from one frame to the next (the page
// asks for that), so there only what changed is drawn again: above the
// water the window shows the render target as it is, so those rows change
// only where the figure was and is; the help text is drawn over them, so it
// is drawn again only when the rows under it were. Everything else stays as
// the last frame left it, which is what a full repaint would draw there
// again. The water's rows change every frame.
#pragma once

#include <glm/glm.hpp>

#include "render/GlCompat.h"
#include "render/RepaintBox.h"

class CanvasRepaint {
public:
    // Before the frame's background pass into `target`, on a window of
    // width x height pixels: what the target held over its background until
    // now. The first frame repaints the window in full.
    void BeginFrame(const RepaintBox& target, int width, int height);
    // After the figure's pass into `target`: what it holds now.
    void FigureDrawn(const RepaintBox& target);
    // The box of the window's rows above the water (`dryRows`: x, y from the
    // bottom left, width, height) to draw again this frame. Decides whether
    // the text is due.
    glm::ivec4 DryBox(const glm::ivec4& dryRows);
    // Whether this frame draws the help text.
    bool TextDue() const { return textDue; }
    // After the text's pass: the window box it covered, in the batch's
    // y-down pixels (as SpriteBatch::DrawnBounds gives it).
    void TextDrawn(const glm::ivec4& drawnBounds);

    // Draws every frame in full, as a window that keeps nothing needs: the
    // desktop's; the browser's page may ask for it too, to compare the two.
    bool everyFrameInFull = !glcompat::BROWSER;

    // Boxes are x, y from the bottom left, width, height; empty ones have no
    // width or no height.
    static glm::ivec4 Union(const glm::ivec4& a, const glm::ivec4& b);
    static glm::ivec4 Intersection(const glm::ivec4& a, const glm::ivec4& b);

private:
    // A target box (y-up pixels) as the window shows it: upside down.
    glm::ivec4 onWindow(const glm::ivec4& box) const;

    int width = 0;
    int height = 0;
    bool painted = false;
    bool full = true;
    bool textDue = true;
    bool textKnown = false;
    glm::ivec4 lastFigure{0, 0, 0, 0};
    glm::ivec4 figure{0, 0, 0, 0};
    glm::ivec4 text{0, 0, 0, 0};
};
