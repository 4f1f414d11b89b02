// Draws textured, coloured quads: Draw only appends vertices, End uploads them
// and draws the whole batch with one indexed draw call.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

#include "render/GlslProgram.h"

class Texture;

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
              float angle, glm::vec4 color0, glm::vec4 color1, glm::vec4 color2,
              glm::vec4 color3, int flip);
    // Scaled form with one colour.
    void Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 origin, glm::vec2 scale,
              float angle, glm::vec4 color, int flip);
    // Corner form: four corner points relative to position.
    void Draw(glm::vec4 sourceRect, glm::vec2 position, glm::vec2 corner0, glm::vec2 corner1,
              glm::vec2 corner2, glm::vec2 corner3, glm::vec4 color, int flip);
    void End();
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
    // Corners of a quad of size w x h at (x, y), turned by angle about pivot.
    void SetCorners(float x, float y, float w, float h, float angle, glm::vec2 pivot);
    // Texture coordinates of sourceRect, vertices appended, flush when full.
    void AppendQuad(glm::vec4 sourceRect, const glm::vec4* colors, int flip);
    // The drawing part of End: one upload and one draw of the whole array.
    void Render();
};
