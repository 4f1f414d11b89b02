// One frame of the real game (update, the four drawing passes, swap and
// glFinish, no limiter) against its floor: a clear, one full-screen quad
// through the water program, swap and glFinish. Both use wall-clock time, so
// llvmpipe's raster threads are counted; run it pinned
// (taskset -c 0,1 with LP_NUM_THREADS=2) for the two-core figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"

namespace {

// The game's start-up in assets/, once per process. The benchmark main has
// already opened a window; start-up opens its own.
bool startGame()
{
    static const bool started = [] {
        gfx_window.destroy();
        return chdir(QUIB_ASSETS_DIR) == 0 && InitGame() && LoadContent();
    }();
    return started;
}

void BM_GameFrame(benchmark::State& state)
{
    if (!startGame()) {
        state.SkipWithError(("start-up failed: " + errorRecord).c_str());
        return;
    }
    bool quit = false;
    float waterTimer = 0.0f;
    glFinish();
    for (auto _ : state) {
        UpdateFrame(quit);
        DrawFrame(waterTimer);
        gfx_window.swap();
        glFinish();
    }
}
BENCHMARK(BM_GameFrame)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_GameFrameFloor(benchmark::State& state)
{
    if (!startGame()) {
        state.SkipWithError(("start-up failed: " + errorRecord).c_str());
        return;
    }
    const glm::vec4 white(1.0f);
    const glm::vec4 targetRect(0.0f, 0.0f, static_cast<float>(renderTarget.targetWidth),
                               static_cast<float>(renderTarget.targetHeight));
    float waterTimer = 0.0f;
    glFinish();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        spriteBatch.SetShader(&waterEffect);
        spriteBatch.Begin(&renderTarget.texture);
        spriteBatch.Draw(targetRect, targetRect, glm::vec2(0.0f), 0.0f, white, 0);
        waterEffect.use();
        glUniform1f(timerLoc, waterTimer);
        waterTimer += 0.15f;
        glUniform1f(waterTopLoc, 0.73f);
        glUniform1i(justDistortLoc, 0);
        waterEffect.unuse();
        spriteBatch.End();
        spriteBatch.SetShader(nullptr);
        gfx_window.swap();
        glFinish();
    }
}
BENCHMARK(BM_GameFrameFloor)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
