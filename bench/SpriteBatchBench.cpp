// Sprite batch cost: Draw alone (vertex building, no GL), and whole batches of
// small quads submitted and drawn on the real driver (glFinish waits for the
// GPU, so the drawing is counted). Both report nanoseconds per quad.
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "render/SpriteBatch.h"
#include "render/Texture.h"

// Counting the GL calls a flush makes: the entry points GLEW loads are
// swapped for counting wrappers while a count runs; the two OpenGL 1.1 ones
// the batch calls are defined here, so the program's own calls (the game
// library is linked in statically) come through them.
namespace {
long glCalls = 0;
}

extern "C" {
void GLAPIENTRY glBindTexture(GLenum target, GLuint name)
{
    using Function = void(GLAPIENTRY*)(GLenum, GLuint);
    static const Function real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glBindTexture"));
    glCalls++;
    real(target, name);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    using Function = void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const void*);
    static const Function real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glDrawElements"));
    glCalls++;
    real(mode, count, type, indices);
}
}

namespace {

// One counting wrapper per GLEW entry point: NAME is the GL name without "gl".
#define COUNTED(NAME, PARAMS, ARGS)                                                                \
    decltype(__glew##NAME) real##NAME = nullptr;                                                   \
    void GLAPIENTRY counted##NAME PARAMS                                                           \
    {                                                                                              \
        glCalls++;                                                                                 \
        real##NAME ARGS;                                                                           \
    }
COUNTED(BindBuffer, (GLenum t, GLuint b), (t, b))
COUNTED(BufferData, (GLenum t, GLsizeiptr n, const void* d, GLenum u), (t, n, d, u))
COUNTED(BufferSubData, (GLenum t, GLintptr o, GLsizeiptr n, const void* d), (t, o, n, d))
COUNTED(UseProgram, (GLuint p), (p))
COUNTED(EnableVertexAttribArray, (GLuint i), (i))
COUNTED(DisableVertexAttribArray, (GLuint i), (i))
COUNTED(UniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v))
COUNTED(Uniform1i, (GLint l, GLint v), (l, v))
COUNTED(ActiveTexture, (GLenum u), (u))
COUNTED(BindVertexArray, (GLuint a), (a))
#undef COUNTED

// Swaps the counting wrappers in (true) or the driver's functions back.
void countGlCalls(bool on)
{
#define SWAP(NAME)                                                                                 \
    if (on) {                                                                                      \
        real##NAME = __glew##NAME;                                                                 \
        __glew##NAME = counted##NAME;                                                              \
    } else {                                                                                       \
        __glew##NAME = real##NAME;                                                                 \
    }
    SWAP(BindBuffer)
    SWAP(BufferData)
    SWAP(BufferSubData)
    SWAP(UseProgram)
    SWAP(EnableVertexAttribArray)
    SWAP(DisableVertexAttribArray)
    SWAP(UniformMatrix4fv)
    SWAP(Uniform1i)
    SWAP(ActiveTexture)
    SWAP(BindVertexArray)
#undef SWAP
}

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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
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
    state.counters["per_quad"] = benchmark::Counter(static_cast<double>(quadsPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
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

// The floor of Draw: the same loop writing the four vertices of an
// axis-aligned quad straight into an array of the batch's size, with texture
// coordinates already known. Nothing is looked up, divided or checked.
void BM_DrawFloor(benchmark::State& state)
{
    Scene scene(SpriteBatch::MAX_QUADS);
    std::vector<Vertex> vertices(SpriteBatch::MAX_VERTICES);
    const glm::vec4 uv(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 white(1.0f);
    int count = 0;
    size_t next = 0;
    for (auto _ : state) {
        const glm::vec4 d = scene.destinations[next];
        Vertex* v = &vertices[static_cast<size_t>(count)];
        v[0] = Vertex{{d.x, d.y}, white, {uv.x, uv.y}};
        v[1] = Vertex{{d.x + d.z, d.y}, white, {uv.z, uv.y}};
        v[2] = Vertex{{d.x + d.z, d.y + d.w}, white, {uv.z, uv.w}};
        v[3] = Vertex{{d.x, d.y + d.w}, white, {uv.x, uv.w}};
        count += 4;
        if (++next == scene.destinations.size() - 1) {
            next = 0;
            count = 0;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vertices[0]);
    perQuad(state, 1);
}
BENCHMARK(BM_DrawFloor);

// The GL calls of one flush (an End with 64 quads): reported as
// gl_calls_per_flush; the time is that of the End.
void BM_FlushGlCalls(benchmark::State& state)
{
    Scene scene(64);
    if (!scene.ready()) {
        state.SkipWithError("sprite batch Init failed");
        return;
    }
    const glm::vec4 source(0, 0, 16, 16);
    const glm::vec4 white(1.0f);
    SpriteBatch& batch = *scene.batch;
    long calls = 0;
    long flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        batch.Begin(&scene.texture);
        for (const glm::vec4& dest : scene.destinations)
            batch.Draw(source, dest, glm::vec2(0, 0), 0.0f, white, 0);
        glCalls = 0;
        countGlCalls(true);
        state.ResumeTiming();
        batch.End();
        state.PauseTiming();
        countGlCalls(false);
        calls += glCalls;
        flushes++;
        glFinish();
        state.ResumeTiming();
    }
    state.counters["gl_calls_per_flush"] =
        flushes > 0 ? static_cast<double>(calls) / static_cast<double>(flushes) : 0.0;
}
BENCHMARK(BM_FlushGlCalls);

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
