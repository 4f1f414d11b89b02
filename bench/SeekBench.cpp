// Cost of QuibPlayer::Seek_Frame against the frame sought: it is bounded by
// the animation's own length (about two loops of playback steps), so frame
// 10^9 costs what frame 10^3 does, while stepping there would take 10^9
// Animate calls. And quib-render's measuring pass over frames 1..N of an
// animation that runs far longer than N: its cost per frame stays flat as N
// grows.
//
// Run (needs a display, e.g. Xvfb):
//   cmake --build build --target SeekBench && DISPLAY=:0 build/bench/SeekBench
#include <benchmark/benchmark.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "render/CornerBox.h"
#include "tests/support/FigureSetBuilder.h"
#include "tools/animtools/FrameRenderer.h"
#include "tools/animtools/FrameSteps.h"

namespace {

// 18 slots (the game's figure has 18 parts), 8 keys 100 ms apart, looping:
// one loop is 43 frames.
void makeFigure(QuibMotion& set)
{
    FigureSetBuilder()
        .parts(18, FigureSetBuilder::box({-5.0f, -5.0f}, {5.0f, 5.0f}))
        .animation("walk", FigureSetBuilder::spacedTimes(8, 100))
        .looping()
        .keys([](int s, int k, Key& key) {
            key.active = (s + k) % 5 != 0;
            key.rot = 0.1f * k;
            key.pos = glm::vec2(3.0f * s, 2.0f * k);
        })
        .finish(set);
}

void BM_SeekFrame(benchmark::State& state)
{
    QuibMotion set;
    makeFigure(set);
    QuibPlayer player;
    player.Init("", glm::vec2(0.0f), &set, nullptr);
    player.Set_Animation("walk", false);
    const long long frame = state.range(0);
    for (auto _ : state) {
        player.Seek_Frame(frame);
        benchmark::DoNotOptimize(player.finals.data());
    }
}
BENCHMARK(BM_SeekFrame)->Arg(10)->Arg(1000)->Arg(1000000)->Arg(1000000000);

// Stepping the same player to the frame, for comparison.
void BM_StepToFrame(benchmark::State& state)
{
    QuibMotion set;
    makeFigure(set);
    QuibPlayer player;
    player.Init("", glm::vec2(0.0f), &set, nullptr);
    const long long frame = state.range(0);
    for (auto _ : state) {
        player.Set_Animation("walk", false);
        for (long long k = 0; k < frame; k++)
            player.Animate();
        benchmark::DoNotOptimize(player.finals.data());
    }
}
BENCHMARK(BM_StepToFrame)->Arg(10)->Arg(1000)->Arg(100000);

// FrameRenderer::Bounds over frames 1..N of the figure with its last key
// moved to 2e9 ms (about 10^8 frames) and looping off; items are frames.
void BM_BoundsOfRange(benchmark::State& state)
{
    QuibMotion set;
    makeFigure(set);
    set.animations[0].looping = false;
    set.animations[0].times.back() = 2000000000;
    QuibPlayer player;
    player.Init("", glm::vec2(0.0f), &set, nullptr);
    player.Set_Animation("walk", false);
    const long long frames = state.range(0);
    for (auto _ : state) {
        FrameSteps steps(player, 1, frames);
        CornerBox corners;
        int left = 0, top = 0, width = 0, height = 0;
        benchmark::DoNotOptimize(FrameRenderer::Bounds(steps, corners, left, top, width, height));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_BoundsOfRange)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

} // namespace
