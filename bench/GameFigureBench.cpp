// Animate of the game's own figure in its two forms, in one run: the
// skeletal file the game plays (18 bones, two legs bent by IK, timelines
// sampled by time) against the same character keyed the flat way, every
// slot in every key (tests/fixtures/QuibBreath1-flat.txt). Each plays idle,
// walk or blink with the game's rates and offsets, mirrored as when walking
// right.
//
// Run (needs a display, e.g. Xvfb):
//   cmake --build build --target GameFigureBench && DISPLAY=:0 build/bench/GameFigureBench
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "anim/GameFigureTuning.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"

namespace {

const char* const ANIMATIONS[] = {"idle", "walk", "blink"};

// The file loaded as the game loads it, from assets/ (where its sheet is).
std::unique_ptr<QuibMotion> load(const std::string& path)
{
    auto set = std::make_unique<QuibMotion>();
    char previous[4096];
    const bool haveCwd = getcwd(previous, sizeof previous) != nullptr;
    bool ok = chdir(QUIB_ASSETS_DIR) == 0 && set->Load_TXT(path, GameFigureTuning::Scale());
    if (haveCwd && chdir(previous) != 0)
        ok = false;
    return ok ? std::move(set) : nullptr;
}

void animate(benchmark::State& state, const std::string& path)
{
    const std::unique_ptr<QuibMotion> set = load(path);
    if (!set) {
        state.SkipWithError(("cannot load " + path + ": " + errorRecord).c_str());
        return;
    }
    QuibPlayer player;
    player.Init(GameFigureTuning::FIGURE, GameFigureTuning::Position(), set.get(), nullptr);
    GameFigureTuning::Apply(player);
    const char* animation = ANIMATIONS[state.range(0)];
    player.Set_Animation(animation, true);
    for (auto _ : state) {
        player.Animate();
        benchmark::DoNotOptimize(player.finals.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(animation);
    state.SetItemsProcessed(state.iterations());
}

void BM_GameFigureSkeletal(benchmark::State& state)
{
    animate(state, "images/animation/QuibBreath1.txt");
}
BENCHMARK(BM_GameFigureSkeletal)->DenseRange(0, 2);

void BM_GameFigureFlat(benchmark::State& state)
{
    animate(state, QUIB_FIXTURES_DIR "/QuibBreath1-flat.txt");
}
BENCHMARK(BM_GameFigureFlat)->DenseRange(0, 2);

} // namespace
