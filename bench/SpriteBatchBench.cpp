// Sprite batch cost: Draw alone (vertex building, no GL), and whole batches of
// small quads submitted and drawn on the real driver (glFinish waits for the
// GPU, so the drawing is counted). Both report nanoseconds per quad.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <GL/glew.h>

#include "render/SpriteBatch.h"
#include "render/Texture.h"

namespace {

constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;

struct Scene {
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    Texture texture;
    std::vector<glm::vec4> destinations;

    explicit Scene(int quads)
    {
        if (!batch->Init(SCREEN_W, SCREEN_H))
            return;
        std::vector<unsigned char> rgba(16 * 16 * 4, 255);
        glGenTextures(1, &texture.id);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        texture.width = 16;
        texture.height = 16;
        // Small 8 x 8 quads spread over the window in a fixed pattern.
        for (int i = 0; i < quads; i++) {
            const float x = static_cast<float>((i * 37) % (SCREEN_W - 8));
            const float y = static_cast<float>((i * 53) % (SCREEN_H - 8));
            destinations.emplace_back(x, y, 8.0f, 8.0f);
        }
    }
    bool ready() const { return batch->initialized; }
};

void perQuad(benchmark::State& state, int quadsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * quadsPerIteration);
    // Seconds per quad; printed with an SI prefix, e.g. "19.2ns".
    state.counters["per_quad"] = benchmark::Counter(
        static_cast<double>(quadsPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One Draw per iteration. The array is emptied just before it would fill, so
// no flush (and no GL call) ever happens. Arg 1 draws rotated quads.
void BM_SpriteBatchDrawOnly(benchmark::State& state)
{
    Scene scene(SpriteBatch::MAX_QUADS);
    if (!scene.ready()) {
        state.SkipWithError("sprite batch Init failed");
        return;
    }
    const float angle = state.range(0) != 0 ? 0.3f : 0.0f;
    const glm::vec4 source(0, 0, 16, 16);
    const glm::vec4 white(1.0f);
    SpriteBatch& batch = *scene.batch;
    batch.Begin(&scene.texture);
    size_t next = 0;
    for (auto _ : state) {
        batch.Draw(source, scene.destinations[next], glm::vec2(4, 4), angle, white, 0);
        if (++next == scene.destinations.size() - 1) {
            next = 0;
            batch.vertexCount = 0;
        }
    }
    batch.vertexCount = 0;
    batch.End();
    benchmark::DoNotOptimize(batch.vertices[0]);
    perQuad(state, 1);
}
BENCHMARK(BM_SpriteBatchDrawOnly)->Arg(0)->Arg(1);

// Begin, Arg quads, End and glFinish per iteration: every 2048 quads make one
// upload and one draw call.
void BM_SpriteBatchDrawAndRender(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    Scene scene(quads);
    if (!scene.ready()) {
        state.SkipWithError("sprite batch Init failed");
        return;
    }
    const glm::vec4 source(0, 0, 16, 16);
    const glm::vec4 white(1.0f);
    SpriteBatch& batch = *scene.batch;
    glFinish();
    for (auto _ : state) {
        batch.Begin(&scene.texture);
        for (const glm::vec4& dest : scene.destinations)
            batch.Draw(source, dest, glm::vec2(0, 0), 0.0f, white, 0);
        batch.End();
        glFinish();
    }
    perQuad(state, quads);
}
BENCHMARK(BM_SpriteBatchDrawAndRender)
    ->Arg(SpriteBatch::MAX_QUADS)
    ->Arg(4 * SpriteBatch::MAX_QUADS)
    ->UseRealTime();

} // namespace
