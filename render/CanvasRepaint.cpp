/*
 * Narrows each frame's repaint to one window box and decides whether the text goes with it.
 * BeginFrame chooses full or partial and saves the old figure box, FigureDrawn joins it with the
 * new one, and DryBox turns that into the area to paint. TextDrawn keeps the text's box for later
 * frames.
 */
#include "render/CanvasRepaint.h"

#include <algorithm>

namespace {

bool empty(const glm::ivec4& box)
{
    return box.z <= 0 || box.w <= 0;
}

} // namespace

void CanvasRepaint::BeginFrame(const RepaintBox& target, int width, int height)
{
    // A target painted in full this frame may differ anywhere from the last.
    full = everyFrameInFull || !painted || !target.holdsBackground || width != this->width ||
           height != this->height;
    this->width = width;
    this->height = height;
    // Still the previous figure's box: its rows must be painted over too, or the figure would
    // leave a trail.
    lastFigure = target.coveredBox;
}

void CanvasRepaint::FigureDrawn(const RepaintBox& target)
{
    figure = Union(onWindow(lastFigure), onWindow(target.coveredBox));
}

glm::ivec4 CanvasRepaint::DryBox(const glm::ivec4& dryRows)
{
    painted = true;
    if (full) {
        textDue = true;
        return dryRows;
    }
    // The text is drawn again where the rows under it are, or where the
    // water's rows, drawn every frame, reach it.
    textDue = !textKnown || !empty(Intersection(text, figure)) ||
              !empty(Intersection(text, glm::ivec4(0, 0, width, dryRows.y)));
    // The text's whole box joins in, so blended glyphs land on fresh rows and not on their own old
    // pixels.
    glm::ivec4 box = textDue ? Union(figure, text) : figure;
    return Intersection(box, dryRows);
}

void CanvasRepaint::TextDrawn(const glm::ivec4& drawnBounds)
{
    text = glm::ivec4(drawnBounds.x, height - drawnBounds.y - drawnBounds.w, drawnBounds.z,
                      drawnBounds.w);
    textKnown = true;
}

glm::ivec4 CanvasRepaint::onWindow(const glm::ivec4& box) const
{
    // With height 600, a box 50 high at y 100 goes to 600 - 100 - 50 = 450.
    return glm::ivec4(box.x, height - box.y - box.w, box.z, box.w);
}

glm::ivec4 CanvasRepaint::Union(const glm::ivec4& a, const glm::ivec4& b)
{
    // Joining an empty box at (0, 0) would stretch the result to the origin.
    if (empty(a))
        return b;
    if (empty(b))
        return a;
    const int left = std::min(a.x, b.x);
    const int bottom = std::min(a.y, b.y);
    const int right = std::max(a.x + a.z, b.x + b.z);
    const int top = std::max(a.y + a.w, b.y + b.w);
    return glm::ivec4(left, bottom, right - left, top - bottom);
}

glm::ivec4 CanvasRepaint::Intersection(const glm::ivec4& a, const glm::ivec4& b)
{
    const int left = std::max(a.x, b.x);
    const int bottom = std::max(a.y, b.y);
    const int right = std::min(a.x + a.z, b.x + b.z);
    const int top = std::min(a.y + a.w, b.y + b.w);
    if (right <= left || top <= bottom)
        return glm::ivec4(0, 0, 0, 0);
    return glm::ivec4(left, bottom, right - left, top - bottom);
}
