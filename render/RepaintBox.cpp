/*
 * Limits background repaints to what was last drawn over: RecordDrawn stores that box,
 * BeginBackground scissors to it, and Reset or Forget brings back a full repaint.
 */
#include "render/RepaintBox.h"

#include <GL/glew.h>

#include "render/SpriteBatch.h"

void RepaintBox::Reset(int width, int height)
{
    this->width = width;
    this->height = height;
    Forget();
}

void RepaintBox::Forget()
{
    holdsBackground = false;
    coveredBox = glm::ivec4(0, 0, 0, 0);
}

void RepaintBox::BeginBackground() const
{
    if (!holdsBackground)
        return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(coveredBox.x, coveredBox.y, coveredBox.z, coveredBox.w);
}

void RepaintBox::EndBackground() const
{
    // Harmless when BeginBackground returned early and set no scissor.
    glDisable(GL_SCISSOR_TEST);
}

void RepaintBox::RecordDrawn(const SpriteBatch& batch)
{
    coveredBox = batch.DrawnBounds(width, height);
    holdsBackground = true;
}
