// Collects textured, coloured quads of one texture in a fixed vertex array and
// draws them with one buffer upload and one indexed draw call per batch. A full
// array is drawn and emptied without leaving the batch.
#include "render/SpriteBatch.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "platform/GfxWindow.h"
#include "render/CornerBox.h"
#include "render/GlCompat.h"
#include "render/Shaders.h"
#include "render/Texture.h"

static_assert(sizeof(Vertex) == 32, "the vertex layout is 32 bytes");
static_assert(offsetof(Vertex, position) == 0, "position at offset 0");
static_assert(offsetof(Vertex, color) == 8, "color at offset 8");
static_assert(offsetof(Vertex, uv) == 24, "uv at offset 24");

namespace {

// Orthographic projection over the drawing area; the half-unit shift moves
// every vertex half a pixel left and up (towards the origin corner).
glm::mat4 makeProjection(float width, float height, bool yUp)
{
    const glm::mat4 ortho = yUp ? glm::ortho(0.0f, width, 0.0f, height, -2000.0f, 2000.0f)
                                : glm::ortho(0.0f, width, height, 0.0f, -2000.0f, 2000.0f);
    return glm::translate(ortho, glm::vec3(-0.5f, -0.5f, 0.0f));
}

} // namespace

SpriteBatch::~SpriteBatch()
{
    initialized = false;
    Dispose();
}

bool SpriteBatch::Init(int swidth, int sheight)
{
    if (initialized)
        return true;

    begun = false;
    screenWidth = static_cast<float>(swidth);
    screenHeight = static_cast<float>(sheight);

    if (!glsl.compileShadersFromSource(DEFAULT_VERTEX_SHADER, DEFAULT_FRAGMENT_SHADER)) {
        recordError(
            "glsl.compileShadersFromSource(DEFAULT_VERTEX_SHADER, DEFAULT_FRAGMENT_SHADER) \n");
        return false;
    }
    glsl.addAttribute("position");
    glsl.addAttribute("color");
    glsl.addAttribute("UV");
    if (!glsl.linkShaders()) {
        recordError("glsl.linkShaders() \n");
        return false;
    }
    // A miss stays in the error record, which start-up tests afterwards.
    glsl.samplerLocation = glsl.getUniformLocation("sampler");
    glsl.transformLocation = glsl.getUniformLocation("transform");

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);

    // Two triangles per quad, corners 2-1-0 and 0-3-2.
    for (int q = 0; q < MAX_QUADS; q++) {
        const GLushort b = static_cast<GLushort>(q * 4);
        GLushort* quad = &indices[q * 6];
        quad[0] = static_cast<GLushort>(b + 2);
        quad[1] = static_cast<GLushort>(b + 1);
        quad[2] = b;
        quad[3] = b;
        quad[4] = static_cast<GLushort>(b + 3);
        quad[5] = static_cast<GLushort>(b + 2);
    }
    ibo = glcompat::MakeIndexBuffer(vao, indices, sizeof indices);

    projection = makeProjection(screenWidth, screenHeight, false);
    view = glm::mat4(1.0f);
    model = glm::mat4(1.0f);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    initialized = true;
    return true;
}

void SpriteBatch::FlipProjection()
{
    yUp = !yUp;
    projection = makeProjection(screenWidth, screenHeight, yUp);
    view = glm::mat4(1.0f);
    model = glm::mat4(1.0f);
}

void SpriteBatch::Begin(Texture* newTexture)
{
    if (newTexture == nullptr) {
        logPrint("Batch Begin aborted because texture == nullptr\n");
        return;
    }
    if (begun) {
        logPrint("Batch Begin already called.\n");
        return;
    }
    if (!initialized) {
        if (recordFirstError("Cannot begin spritebatch before Init.\n"))
            logPrint("\"Cannot begin spritebatch before Init.\\n\"\n");
        return;
    }
    texture = newTexture;
    textureSize =
        glm::vec2(static_cast<float>(texture->width), static_cast<float>(texture->height));
    vertexCount = 0;
    begun = true;
}

void SpriteBatch::SetCorners(float x, float y, float w, float h, float angle, glm::vec2 pivot)
{
    corners[0] = glm::vec2(x, y);
    corners[1] = glm::vec2(x + w, y);
    corners[2] = glm::vec2(x + w, y + h);
    corners[3] = glm::vec2(x, y + h);
    if (angle == 0.0f)
        return;

    const float co = std::cos(angle);
    const float si = std::sin(angle);
    for (glm::vec2& corner : corners) {
        const float dx = corner.x - pivot.x;
        const float dy = corner.y - pivot.y;
        corner = glm::vec2((dx * co + pivot.x) - dy * si, (dx * si + pivot.y) + dy * co);
    }
}

void SpriteBatch::Flush()
{
    Render();
    begun = true;
    vertexCount = 0;
}

// The rectangle form's rarer cases, kept out of its common path.
void SpriteBatch::DrawTurnedOrTextureSized(glm::vec4 sourceRect, glm::vec4 destRect,
                                           glm::vec2 origin, float angle, glm::vec4 color, int flip)
{
    const float x = destRect.x;
    const float y = destRect.y;
    float w = destRect.z;
    float h = destRect.w;
    if (w == 0.0f || h == 0.0f) {
        w = static_cast<float>(texture->width);
        h = static_cast<float>(texture->height);
    }
    SetCorners(x, y, w, h, angle, glm::vec2(x + origin.x, y + origin.y));
    AppendQuad(sourceRect, corners[0], corners[1], corners[2], corners[3], color, color, color,
               color, flip);
}

void SpriteBatch::Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 origin, glm::vec2 scale,
                       float angle, glm::vec4 color0, glm::vec4 color1, glm::vec4 color2,
                       glm::vec4 color3, int flip)
{
    if (!begun) {
        RefuseDraw("batch");
        return;
    }
    float w = sourceRect.z;
    float h = sourceRect.w;
    glm::vec2 pivotOffset = origin;
    // At scale exactly (1, 1) the source size is used as it is, even when zero.
    if (scale.x != 1.0f || scale.y != 1.0f) {
        w = sourceRect.z * scale.x;
        h = sourceRect.w * scale.y;
        if (w == 0.0f || h == 0.0f) {
            w = static_cast<float>(texture->width) * scale.x;
            h = static_cast<float>(texture->height) * scale.y;
        }
        pivotOffset = glm::vec2(origin.x * scale.x, origin.y * scale.y);
    }
    SetCorners(position.x, position.y, w, h, angle, position + pivotOffset);
    AppendQuad(sourceRect, corners[0], corners[1], corners[2], corners[3], color0, color1, color2,
               color3, flip);
}

void SpriteBatch::Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 origin, glm::vec2 scale,
                       float angle, glm::vec4 color, int flip)
{
    Draw(sourceRect, position, origin, scale, angle, color, color, color, color, flip);
}

void SpriteBatch::RefuseDraw(const char* batchWord)
{
    logPrint("BEGIN not called before %s Draw. Draw aborted.\n", batchWord);
}

void SpriteBatch::End()
{
    if (!begun) {
        logPrint("call to END without begin called. Aborting End.");
        return;
    }
    if (vertexCount >= 3)
        Render();
    begun = false;
}

glm::ivec4 SpriteBatch::DrawnBounds(int width, int height) const
{
    if (vertexCount < 3)
        return glm::ivec4(0, 0, 0, 0);
    CornerBox box;
    for (int i = 0; i < vertexCount; i++)
        box.Add(vertices[i].position);
    return box.Covered(width, height, 2);
}

void SpriteBatch::Render()
{
    // Orphan the old storage so the driver need not wait for the last draw.
    // The buffer stays bound: the vertex array holds its own binding of it.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount) * sizeof(Vertex);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);

    transform = model * view * projection;

    // The program is made current directly: its attribute arrays live in
    // vao, so use()'s enabling of them on the default vertex array (and
    // unuse()'s disabling) would change nothing the draw reads.
    GlslProgram* program = shader != nullptr ? shader : &glsl;
    glUseProgram(program->programID);
    glUniformMatrix4fv(program->transformLocation, 1, GL_FALSE, &transform[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(program->samplerLocation, 0);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    if (shader != nullptr && secondTexture != nullptr) {
        glActiveTexture(GL_TEXTURE1);
        glUniform1i(program->secondSamplerLocation, 1);
        glBindTexture(GL_TEXTURE_2D, secondTexture->id);
    }

    // Indices come from client memory on the desktop (a compatibility context)
    // and from the element buffer in the browser.
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, (vertexCount / 2) * 3, GL_UNSIGNED_SHORT,
                   glcompat::IndexSource(indices));

    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void SpriteBatch::SetShader(GlslProgram* newShader)
{
    shader = newShader;
}

void SpriteBatch::SetSecondTexture(Texture* newTexture)
{
    secondTexture = newTexture;
}

void SpriteBatch::SetModelMatrix(const glm::mat4& matrix)
{
    model = matrix;
}

void SpriteBatch::Dispose()
{
    glsl.dispose();
    if (GfxWindow::contextIsCurrent()) {
        if (vbo != 0)
            glDeleteBuffers(1, &vbo);
        if (vao != 0)
            glDeleteVertexArrays(1, &vao);
        if (ibo != 0)
            glDeleteBuffers(1, &ibo);
    }
    vbo = 0;
    ibo = 0;
    vao = 0;
}
