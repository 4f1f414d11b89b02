#include "render/SpriteBatch.h"
SpriteBatch::~SpriteBatch() { Dispose(); }
bool SpriteBatch::Init(int, int) { return false; }
void SpriteBatch::Begin(Texture*) {}
void SpriteBatch::Draw(glm::vec4, glm::vec4, glm::vec2, float, glm::vec4, int) {}
void SpriteBatch::Draw(glm::vec4, glm::vec2, glm::vec2, glm::vec2, float, glm::vec4, glm::vec4,
                       glm::vec4, glm::vec4, int) {}
void SpriteBatch::Draw(glm::vec4, glm::vec2, glm::vec2, glm::vec2, float, glm::vec4, int) {}
void SpriteBatch::Draw(glm::vec4, glm::vec2, glm::vec2, glm::vec2, glm::vec2, glm::vec2,
                       glm::vec4, int) {}
void SpriteBatch::End() {}
void SpriteBatch::FlipProjection() {}
void SpriteBatch::SetShader(GlslProgram* s) { shader = s; }
void SpriteBatch::SetSecondTexture(Texture* t) { secondTexture = t; }
void SpriteBatch::SetModelMatrix(const glm::mat4& m) { model = m; }
void SpriteBatch::Dispose() { glsl.dispose(); }
