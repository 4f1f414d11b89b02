// Draws textured, coloured quads: Draw only appends vertices, End uploads them
// and draws the whole batch with one indexed draw call.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

#include <utility>

#include "render/GlslProgram.h"
#include "render/Texture.h"

struct Vertex {
    glm::vec2 position;
    glm::vec4 color;
    glm::vec2 uv;
};

class SpriteBatch {
public:
    static constexpr int MAX_QUADS = 2048;
    static constexpr int MAX_VERTICES = MAX_QUADS * 4;
    static constexpr int MAX_INDICES = MAX_QUADS * 6;

    SpriteBatch() = default;
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    bool Init(int swidth, int sheight);
    void Begin(Texture* texture);
    // Rectangle form: the quad fills destRect, rotated about origin.
    void Draw(glm::vec4 sourceRect, glm::vec4 destRect, glm::vec2 origin, float angle,
              glm::vec4 color, int flip);
    // Scaled form with a colour per corner.
    void Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 origin, glm::vec2 scale,
              float angle, glm::vec4 color0, glm::vec4 color1, glm::vec4 color2, glm::vec4 color3,
              int flip);
    // Scaled form with one colour.
    void Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 origin, glm::vec2 scale,
              float angle, glm::vec4 color, int flip);
    // Corner form: four corner points relative to position.
    void Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 corner0, glm::vec2 corner1,
              glm::vec2 corner2, glm::vec2 corner3, glm::vec4 color, int flip);
    void End();
    // The framebuffer pixels (x, y, width, height) the vertices of the last
    // batch can touch, with a margin for the half-unit shift and the
    // filtering, clamped to a width x height target; (0, 0, 0, 0) when it
    // drew nothing. Meant for the y-up projection, where drawing units and
    // framebuffer pixels share their origin. A vertex far off the target, or
    // at infinity, only pushes the box to the target's edge; one that is not
    // a number makes it the whole target.
    glm::ivec4 DrawnBounds(int width, int height) const;
    void FlipProjection();
    void SetShader(GlslProgram* shader);
    void SetSecondTexture(Texture* texture);
    void SetModelMatrix(const glm::mat4& matrix);
    void Dispose();

    struct UvRect {
        float uStart = 0.0f;
        float vStart = 0.0f;
        float uEnd = 0.0f;
        float vEnd = 0.0f;
    };

    bool initialized = false;
    bool begun = false;
    glm::vec2 corners[4]{};
    UvRect uvRect;
    Vertex vertices[MAX_VERTICES];
    GLushort indices[MAX_INDICES];
    GlslProgram glsl;
    GLuint vbo = 0;
    GLuint vao = 0;
    // Element buffer of `indices`, only where draws cannot read client memory.
    GLuint ibo = 0;
    glm::mat4 model{1.0f};
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 transform{1.0f};
    glm::vec4 sourceRect{0.0f};
    int vertexCount = 0;
    bool yUp = false;
    Texture* texture = nullptr;
    Texture* secondTexture = nullptr;
    GlslProgram* shader = nullptr;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;

private:
    // The running batch's texture size as floats, taken at Begin.
    glm::vec2 textureSize{0.0f};

    // The rectangle form when it turns the quad or sizes it by the texture.
    void DrawTurnedOrTextureSized(glm::vec4 sourceRect, glm::vec4 destRect, glm::vec2 origin,
                                  float angle, glm::vec4 color, int flip);
    // Corners of a quad of size w x h at (x, y), turned by angle about pivot.
    void SetCorners(float x, float y, float w, float h, float angle, glm::vec2 pivot);
    // Texture coordinates of rect, the four vertices appended, flush when full.
    // Inlined into every Draw: as a call its many arguments cost as much as
    // its work.
    [[gnu::always_inline]] void AppendQuad(const glm::vec4& rect, glm::vec2 c0, glm::vec2 c1,
                                           glm::vec2 c2, glm::vec2 c3, const glm::vec4& color0,
                                           const glm::vec4& color1, const glm::vec4& color2,
                                           const glm::vec4& color3, int flip);
    // Prints that a Draw came outside a batch ("batch" or "Batch" in the text).
    static void RefuseDraw(const char* batchWord);
    // Draws the full array and goes on with the same texture.
    void Flush();
    // The drawing part of End: one upload and one draw of the whole array.
    void Render();
};

// The two forms the game draws with most are defined here, so that a caller's
// loop of Draw calls compiles into plain vertex writes.

inline void SpriteBatch::AppendQuad(const glm::vec4& rect, glm::vec2 c0, glm::vec2 c1, glm::vec2 c2,
                                    glm::vec2 c3, const glm::vec4& color0, const glm::vec4& color1,
                                    const glm::vec4& color2, const glm::vec4& color3, int flip)
{
    // (x, y, x + w, y + h) over (W, H, W, H): the four divisions as one vector
    // division (a GCC and Clang vector type), with the results of four single ones.
    typedef float Float4 __attribute__((vector_size(16)));
    const Float4 uv = Float4{rect.x, rect.y, rect.x + rect.z, rect.y + rect.w} /
                      Float4{textureSize.x, textureSize.y, textureSize.x, textureSize.y};
    float uStart = uv[0], vStart = uv[1], uEnd = uv[2], vEnd = uv[3];
    if (flip & 2)
        std::swap(vStart, vEnd);
    if (flip & 1)
        std::swap(uStart, uEnd);

    Vertex* v = &vertices[vertexCount];
    v[0] = Vertex{c0, color0, glm::vec2(uStart, vStart)};
    v[1] = Vertex{c1, color1, glm::vec2(uEnd, vStart)};
    v[2] = Vertex{c2, color2, glm::vec2(uEnd, vEnd)};
    v[3] = Vertex{c3, color3, glm::vec2(uStart, vEnd)};
    vertexCount += 4;

    // The 2048th quad fills the array: draw it all and go on with the same texture.
    if (vertexCount + 1 >= MAX_VERTICES)
        Flush();
}

inline void SpriteBatch::Draw(glm::vec4 sourceRect, glm::vec4 destRect, glm::vec2 origin,
                              float angle, glm::vec4 color, int flip)
{
    if (!begun) {
        RefuseDraw("batch");
        return;
    }
    if (angle != 0.0f || destRect.z == 0.0f || destRect.w == 0.0f) {
        DrawTurnedOrTextureSized(sourceRect, destRect, origin, angle, color, flip);
        return;
    }
    const float x = destRect.x, y = destRect.y, w = destRect.z, h = destRect.w;
    AppendQuad(sourceRect, glm::vec2(x, y), glm::vec2(x + w, y), glm::vec2(x + w, y + h),
               glm::vec2(x, y + h), color, color, color, color, flip);
}

inline void SpriteBatch::Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 corner0,
                              glm::vec2 corner1, glm::vec2 corner2, glm::vec2 corner3,
                              glm::vec4 color, int flip)
{
    if (!begun) {
        RefuseDraw("Batch");
        return;
    }
    AppendQuad(sourceRect, corner0 + position, corner1 + position, corner2 + position,
               corner3 + position, color, color, color, color, flip);
}
