// Speed of the cut-out animation: one playback step per slot (plain and
// during a mix), a switch that looks up its mix time, and loading a
// large generated animation file (many figures, parts and keys).
//
// Run (needs a display, e.g. Xvfb):
//   cmake --build build --target AnimBench && DISPLAY=:0 build/bench/AnimBench
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "anim/QuibClock.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "tests/support/FigureSetBuilder.h"

namespace {

// A figure of `slots` parts playing a looping animation of 8 keys; every
// other slot turns, so both corner branches are measured.
QuibMotion* makeFigure(int slots)
{
    auto* set = new QuibMotion();
    FigureSetBuilder()
        .parts(slots, FigureSetBuilder::box({-5.0f, -5.0f}, {5.0f, 5.0f}))
        .animation("walk", FigureSetBuilder::spacedTimes(8, 100))
        .looping()
        .keys([slots](int s, int k, Key& key) {
            key.order = slots - 1 - s;
            key.scale = glm::vec2(1.0f + 0.1f * k, 1.0f);
            key.rot = (s % 2) ? 0.1f * k : 0.0f;
            key.pos = glm::vec2(3.0f * s, 2.0f * k);
            key.vert_off[1] = glm::vec2(0.5f * k, 0.0f);
        })
        .finish(*set);
    return set;
}

void perSlot(benchmark::State& state, int slots)
{
    state.SetItemsProcessed(state.iterations() * slots);
    state.counters["time_per_slot"] = benchmark::Counter(
        static_cast<double>(slots),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnimatePerSlot(benchmark::State& state)
{
    const int slots = static_cast<int>(state.range(0));
    std::unique_ptr<QuibMotion> set(makeFigure(slots));
    QuibPlayer player;
    player.Init("", glm::vec2(100.0f, 100.0f), set.get(), nullptr);
    player.Set_Animation("walk", true);
    for (auto _ : state) {
        player.Animate();
        benchmark::DoNotOptimize(player.finals.data());
        benchmark::ClobberMemory();
    }
    perSlot(state, slots);
}
BENCHMARK(BM_AnimatePerSlot)->Arg(8)->Arg(18)->Arg(32)->Arg(128);

// Animate during a mix: the same figure switched from its pose 20 frames in
// back to the start of its animation, with a mix that never ends, so every
// call blends all slots from the snapshot into the new pose and lays out
// the mixed drawing order. Set beside BM_AnimatePerSlot (a plain Animate).
void BM_AnimateMixing(benchmark::State& state)
{
    const int slots = static_cast<int>(state.range(0));
    std::unique_ptr<QuibMotion> set(makeFigure(slots));
    QuibMixTable& table = set->mixes[""];
    table.default_ms = 1000000000;
    table.has_default = true;
    QuibPlayer player;
    player.Init("", glm::vec2(100.0f, 100.0f), set.get(), nullptr);
    player.Set_Animation("walk", true);
    for (int i = 0; i < 20; i++)
        player.Animate();
    player.Set_Animation("walk", true);
    for (auto _ : state) {
        player.Animate();
        benchmark::DoNotOptimize(player.finals.data());
        benchmark::ClobberMemory();
    }
    if (!player.Mixing())
        state.SkipWithError("the mix ended");
    perSlot(state, slots);
}
BENCHMARK(BM_AnimateMixing)->Arg(8)->Arg(32)->Arg(128);

// A switch that mixes, between the two animations of an 8-slot figure whose
// mix table has N lines (all but two for other names): each Set_Animation
// looks the mix time up by the two names and takes the mix's snapshot, so
// its cost is the same for 3 lines as for 3 million. Set beside
// BM_AnimateMixing (the frames that follow such a switch).
void BM_SwitchMixTable(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    auto set = std::make_unique<QuibMotion>();
    FigureSetBuilder()
        .parts(8, FigureSetBuilder::box({-5.0f, -5.0f}, {5.0f, 5.0f}))
        .animation("walk", FigureSetBuilder::spacedTimes(8, 100))
        .looping()
        .animation("idle", FigureSetBuilder::spacedTimes(8, 100))
        .looping()
        .finish(*set);
    QuibMixTable& table = set->mixes[""];
    table.pairs.reserve(static_cast<size_t>(lines));
    auto add = [&table](std::string from, std::string to) {
        QuibMixPair pair;
        pair.from = std::move(from);
        pair.to = std::move(to);
        pair.ms = 1000000000;
        table.pairs.push_back(std::move(pair));
    };
    for (int i = 0; i + 2 < lines; i++)
        add("from" + std::to_string(i), "to" + std::to_string(i % 1000));
    add("walk", "idle");
    add("idle", "walk");
    table.Index();
    QuibPlayer player;
    player.Init("", glm::vec2(100.0f, 100.0f), set.get(), nullptr);
    player.Set_Animation("walk", true);
    player.Animate();
    bool walking = true;
    for (auto _ : state) {
        walking = !walking;
        player.Set_Animation(walking ? "walk" : "idle", true);
        benchmark::DoNotOptimize(player.finals.data());
        benchmark::ClobberMemory();
    }
    if (!player.Mixing())
        state.SkipWithError("the switch did not mix");
}
BENCHMARK(BM_SwitchMixTable)->Arg(3)->Arg(3000000);

// A skeletal figure of 18 bones shaped like the game's (root, torso, head
// with eyes and mouth, two arms of two bones, two legs of three), one slot
// on each showing a part of the same boxes as makeFigure's, every bone
// turning over 8 keys and the root moving, all timelines of one looping
// animation; with `ik`, two more bones as foot targets and a two-bone IK
// constraint on each leg. Loaded from its text, as the game loads one.
QuibMotion* makeSkeletalFigure(bool ik)
{
    const char* const bones[18][2] = {
        {"root", "-"},     {"torso", "root"},  {"head", "torso"},  {"eye1", "head"},
        {"eye2", "head"},  {"eye3", "head"},   {"eye4", "head"},   {"mouth", "head"},
        {"arm1", "torso"}, {"fore1", "arm1"},  {"arm2", "torso"},  {"fore2", "arm2"},
        {"leg1", "torso"}, {"shin1", "leg1"},  {"foot1", "shin1"}, {"leg2", "torso"},
        {"shin2", "leg2"}, {"foot2", "shin2"},
    };
    std::string f =
        "SPRITESHEET_FILENAME,sheet.png\nNUM_PARTS,18\nROOT_INDEX,0\nNUM_ANIMATIONS,1\n";
    for (int p = 0; p < 18; p++)
        f += "PART_INDEX," + std::to_string(p) +
             "\nPART_RECTANGLE,0,0,8,8\nLOCAL_POINTS_M1M2M3M4,-5,-5,5,-5,5,5,-5,5\n";
    for (int b = 0; b < 18; b++)
        f += std::string("BONE,") + bones[b][0] + "," + bones[b][1] + ",10," +
             (b == 0 ? "100,100" : "3,2") + ",0,0,1,1\n";
    if (ik)
        f += "BONE,goal1,root,0,-10,40,0,0,1,1\nBONE,goal2,root,0,10,40,0,0,1,1\n";
    for (int b = 0; b < 18; b++)
        f += std::string("SLOT,") + bones[b][0] + "," + bones[b][0] + "," + std::to_string(b) +
             ",1\n";
    if (ik)
        f += "IK,l1,leg1,shin1,goal1,1,1\nIK,l2,leg2,shin2,goal2,1,1\n";
    f += "ANIMATION_NAME,walk\nANIMATION_NUMBER,0\nLOOPING,1\n";
    for (int b = 0; b < 18; b++)
        for (int k = 0; k < 8; k++)
            f += std::string("T_ROTATE,") + bones[b][0] + "," + std::to_string(100 * k) + "," +
                 std::to_string(0.05 * ((k + b) % 4)) + "\n";
    for (int k = 0; k < 8; k++)
        f += "T_TRANSLATE,root," + std::to_string(100 * k) + "," + std::to_string(2 * k) + ",0\n";

    char dirName[] = "/tmp/quib-animbench-XXXXXX";
    auto* set = new QuibMotion();
    if (mkdtemp(dirName) == nullptr)
        return set;
    const std::string path = std::string(dirName) + "/skeleton.txt";
    FILE* file = fopen(path.c_str(), "wb");
    if (file != nullptr) {
        fwrite(f.data(), 1, f.size(), file);
        fclose(file);
    }
    set->Load_TXT(path, glm::vec2(1.0f, 1.0f));
    remove(path.c_str());
    rmdir(dirName);
    return set;
}

// Animate of the skeletal figure: timelines sampled, 18 bones composed
// (and two legs bent by IK with Arg 1), 18 slots written. Set beside
// BM_AnimatePerSlot/18, the flat figure with the same slots.
void BM_AnimateSkeletal(benchmark::State& state)
{
    const bool ik = state.range(0) != 0;
    std::unique_ptr<QuibMotion> set(makeSkeletalFigure(ik));
    if (set->skeletons.empty()) {
        state.SkipWithError(("the figure did not load: " + errorRecord).c_str());
        return;
    }
    QuibPlayer player;
    player.Init("", glm::vec2(100.0f, 100.0f), set.get(), nullptr);
    player.Set_Animation("walk", true);
    for (auto _ : state) {
        player.Animate();
        benchmark::DoNotOptimize(player.finals.data());
        benchmark::ClobberMemory();
    }
    perSlot(state, 18);
}
BENCHMARK(BM_AnimateSkeletal)->Arg(0)->Arg(1);

// The floor of Animate: the same channels of the same slots interpolated
// from two runs of a flat array of keys into the records, with the same corner
// arithmetic (and its cos and sin for turned slots), the clock advanced the
// same way; nothing is looked up or checked.
void BM_AnimateFloor(benchmark::State& state)
{
    const int slots = static_cast<int>(state.range(0));
    std::unique_ptr<QuibMotion> set(makeFigure(slots));
    const QuibAnimation& A = set->animations[0];
    std::vector<Final> finals(static_cast<size_t>(slots));
    // The keys laid out key by key, slot after slot, and the local points
    // slot after slot.
    std::vector<Key> keys;
    for (int k = 0; k < A.key_count; k++)
        for (int i = 0; i < slots; i++)
            keys.push_back(A.keys[i][k]);
    std::vector<glm::vec2> points;
    for (const SpritePart& part : set->parts)
        points.insert(points.end(), part.local_points, part.local_points + 4);
    float timer = 0.0f;
    int key = 0;
    for (auto _ : state) {
        timer += QuibClock::FRAME_MS;
        if (timer > A.times[key + 1]) {
            key = key + 1 < 7 ? key + 1 : 0;
            timer = key == 0 ? 0.0f : timer;
        }
        const float f = (timer - A.times[key]) / 100.0f;
        const float g = 1.0f - f;
        const Key* keysA = &keys[static_cast<size_t>(key) * slots];
        const Key* keysB = keysA + slots;
        for (int i = 0; i < slots; i++) {
            const Key& KA = keysA[i];
            const Key& KB = keysB[i];
            const glm::vec2* M = &points[static_cast<size_t>(i) * 4];
            Final& out = finals[i];
            out.order = KA.order;
            out.part = KA.part;
            out.hidden = false;
            out.alpha = std::min(g * KA.alpha + f * KB.alpha, 1.0f);
            const glm::vec2 P = g * KA.pos + f * KB.pos;
            const float R = g * KA.rot + f * KB.rot;
            const glm::vec2 S = g * KA.scale + f * KB.scale;
            const float co = R != 0.0f ? std::cos(R) : 1.0f;
            const float si = R != 0.0f ? std::sin(R) : 0.0f;
            for (int c = 0; c < 4; c++) {
                const glm::vec2 m = M[c] * S;
                const glm::vec2 corner(m.x * co + P.x - m.y * si, m.x * si + P.y + m.y * co);
                out.corners[c] = corner + g * KA.vert_off[c] + f * KB.vert_off[c];
                out.corners[c].x = -out.corners[c].x;
            }
        }
        benchmark::DoNotOptimize(finals.data());
        benchmark::ClobberMemory();
    }
    perSlot(state, slots);
}
BENCHMARK(BM_AnimateFloor)->Arg(8)->Arg(32)->Arg(128);

// Writes a combined file of `figures` figures with `parts` parts each, three
// animations per figure and `keys` keys per animation, every slot with all
// its lines.
std::string generateFile(int figures, int parts, int keys)
{
    std::string text = "COMBO_FILENAME,art/sheet.png,0,0," + std::to_string(figures * parts) + "," +
                       std::to_string(figures * 3) + "\n";
    char line[256];
    for (int f = 0; f < figures; f++) {
        const int base = f * parts;
        text += "SPRITESHEET_FILENAME,art/Figure" + std::to_string(f) + ".png\n";
        text += "TOTAL_NUM_PARTS," + std::to_string(parts) + "\nROOT_INDEX,0\n";
        for (int p = 0; p < parts; p++) {
            snprintf(line, sizeof line,
                     "PART_INDEX,%d\nPART_NAME,part%d\nPART_RECTANGLE,%d,%d,32,48\n"
                     "LOCAL_POINTS_M1M2M3M4,-16.5,-24.25,16.5,-24.25,16.5,24.75,-16.5,24.75\n"
                     "PART_PIVOT,0,0\nPART_PARENT,%d\n",
                     base + p, p, (p % 16) * 32, (p / 16) * 48, p == 0 ? 0 : p - 1);
            text += line;
        }
        const char* names[3] = {"idle", "walk", "blink"};
        for (const char* name : names) {
            text += std::string("ANIMATION_NAME,") + name + "\nANIMATION_NUMBER,0\nLOOPING,1\n";
            text += "ANIMATION_KEY_COUNT," + std::to_string(keys) + "\n";
            for (int k = 0; k < keys; k++) {
                text += "KEY," + std::to_string(k) + "\nTIME," + std::to_string(k * 120) + "\n";
                for (int p = 0; p < parts; p++) {
                    snprintf(
                        line, sizeof line,
                        "PART,%d\nORDER,%d\nK_SCALE,1.05,0.975\nK_ROT,%.4f\nK_POS,%.3f,%.3f\n"
                        "K_ALPHA,1\nK_VERT_OFF1,0.5,0\nK_VERT_OFF2,0,0.25\nK_VERT_OFF3,-0.5,0\n"
                        "K_VERT_OFF4,0,-0.25\n",
                        p, parts - 1 - p, 0.01 * k - 0.02 * p, 1.5 * p + k, -2.25 * p);
                    text += line;
                }
            }
        }
    }
    return text;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void BM_LoadTxt(benchmark::State& state)
{
    char dirName[] = "/tmp/quib-animbench-XXXXXX";
    if (mkdtemp(dirName) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = dirName;
    const std::string text = generateFile(16, 24, 12);
    FILE* file = fopen((dir + "/figures.txt").c_str(), "wb");
    if (file != nullptr) {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
    // A small sheet, so each load also goes through the image loader.
    const std::string images = dir + "/images";
    mkdir(images.c_str(), 0755);
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    if (sheet != nullptr) {
        IMG_SavePNG(sheet, (images + "/sheet.png").c_str());
        SDL_FreeSurface(sheet);
    }

    char previous[4096];
    const bool haveCwd = getcwd(previous, sizeof previous) != nullptr;
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("cannot enter the temporary folder");
        return;
    }
    QuibMotion set;
    bool ok = true;
    for (auto _ : state) {
        ok = set.Load_TXT("figures.txt", glm::vec2(1.1008f, 1.1008f)) && ok;
        benchmark::DoNotOptimize(set.animations.data());
    }
    if (!ok)
        state.SkipWithError(("Load_TXT failed: " + errorRecord).c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["key_slots"] = static_cast<double>(set.part_count) * 12 * set.total_animations;

    set.Clear();
    if (haveCwd && chdir(previous) != 0)
        perror(previous);
    nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
BENCHMARK(BM_LoadTxt)->Unit(benchmark::kMillisecond);

// The floor Load_TXT is measured against: the same file read whole, cut into
// lines and at commas, and every field passed through strtof, with nothing
// stored. Load_TXT's bytes_per_second divided by this one's is the ratio.
void BM_LoadTxtBarePass(benchmark::State& state)
{
    char dirName[] = "/tmp/quib-animbench-XXXXXX";
    if (mkdtemp(dirName) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dirName) + "/figures.txt";
    const std::string text = generateFile(16, 24, 12);
    FILE* file = fopen(path.c_str(), "wb");
    if (file != nullptr) {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    std::string whole;
    std::string field;
    for (auto _ : state) {
        whole.clear();
        FILE* in = fopen(path.c_str(), "rb");
        if (in == nullptr) {
            state.SkipWithError("cannot read the generated file");
            break;
        }
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
            whole.append(buffer, got);
        fclose(in);

        float sum = 0.0f;
        size_t lineStart = 0;
        while (lineStart < whole.size()) {
            size_t lineEnd = whole.find('\n', lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = whole.size();
            size_t fieldStart = lineStart;
            while (fieldStart <= lineEnd) {
                size_t comma = whole.find(',', fieldStart);
                if (comma == std::string::npos || comma > lineEnd)
                    comma = lineEnd;
                field.assign(whole, fieldStart, comma - fieldStart);
                sum += strtof(field.c_str(), nullptr);
                fieldStart = comma + 1;
            }
            lineStart = lineEnd + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    remove(path.c_str());
    remove(dirName);
}
BENCHMARK(BM_LoadTxtBarePass)->Unit(benchmark::kMillisecond);

} // namespace
