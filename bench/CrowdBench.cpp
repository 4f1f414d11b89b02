// A crowd of one figure: N copies at different phases, each switching to the
// next of the given animations now and then (so the figure's mix table
// mixes), all animated and drawn every frame into a 1024 x 768 window, with
// a swap and glFinish per frame. Finds the largest N that still draws 60
// frames a second (or measures one N), and reports the CPU time per figure
// per frame: the process's (the driver's raster threads included) and that
// of the playback step alone.
//
//   quib_crowd FILE FIGURE ANIM[,ANIM...] [--count N] [--frames F] [--sheets DIR]
//
// FILE is loaded from the folder the program runs in, the sheet it names
// from DIR (default images/, as the game). The game's figure:
//   cd assets && quib_crowd images/animation/QuibBreath1.txt CiderSheet idle,walk,blink
// Pin it for the two-core figure: taskset -c 0,1 with LP_NUM_THREADS=2.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>

#include "anim/GameFigureTuning.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "platform/GfxWindow.h"
#include "render/SpriteBatch.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
// Frames a figure plays one animation before it switches to the next.
constexpr int SWITCH_EVERY = 90;
constexpr int WARM_UP = 30;

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Run {
    int count = 0;
    double fps = 0.0;
    double cpu_ms = 0.0;         // process CPU per frame
    double cpu_us_figure = 0.0;  // process CPU per figure per frame
    double step_us_figure = 0.0; // Animate alone, per figure per frame
};

class Crowd {
public:
    QuibMotion set;
    SpriteBatch batch;
    std::string figure;
    std::vector<std::string> animations;
    std::vector<QuibPlayer> players;
    std::vector<int> playing; // per figure, the animation it plays
    long long frame = 0;

    void Place(int count)
    {
        players.assign(static_cast<size_t>(count), QuibPlayer());
        playing.assign(static_cast<size_t>(count), 0);
        const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * 1.5))));
        const int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; i++) {
            const glm::vec2 at((i % columns + 0.5f) * WIDTH / columns,
                               (i / columns + 0.5f) * HEIGHT / rows);
            QuibPlayer& p = players[static_cast<size_t>(i)];
            p.Init(figure, at, &set, &batch);
            // The game's rates and offsets belong to its own figure; another
            // figure (an imported one) plays as its file says.
            if (figure == GameFigureTuning::FIGURE)
                GameFigureTuning::Apply(p);
            playing[static_cast<size_t>(i)] = i % static_cast<int>(animations.size());
            p.Set_Animation(animations[static_cast<size_t>(playing[i])], i % 2 == 1);
            // Different phases: each figure starts its animation further in.
            p.Seek_Frame((i * 37) % 240);
        }
        frame = 0;
    }

    // One frame: every figure steps (switching when its turn comes), then
    // all are drawn. Returns the thread CPU seconds the steps took.
    double Frame()
    {
        const double before = seconds(CLOCK_THREAD_CPUTIME_ID);
        const int count = static_cast<int>(players.size());
        for (int i = 0; i < count; i++) {
            QuibPlayer& p = players[static_cast<size_t>(i)];
            if ((frame + i * 7) % SWITCH_EVERY == 0) {
                int& a = playing[static_cast<size_t>(i)];
                a = (a + 1) % static_cast<int>(animations.size());
                p.Set_Animation(animations[static_cast<size_t>(a)], p.mirrored);
            }
            p.Animate();
        }
        const double stepped = seconds(CLOCK_THREAD_CPUTIME_ID) - before;
        glClear(GL_COLOR_BUFFER_BIT);
        batch.Begin(&set.sheet);
        for (QuibPlayer& p : players)
            p.Draw();
        batch.End();
        frame++;
        return stepped;
    }

    Run Measure(GfxWindow& window, int count, int frames)
    {
        Place(count);
        for (int f = 0; f < WARM_UP; f++) {
            Frame();
            window.swap();
        }
        glFinish();
        double step = 0.0;
        const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int f = 0; f < frames; f++) {
            step += Frame();
            window.swap();
            glFinish();
        }
        const double wall = seconds(CLOCK_MONOTONIC) - wall0;
        const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        Run r;
        r.count = count;
        r.fps = frames / wall;
        r.cpu_ms = 1e3 * cpu / frames;
        r.cpu_us_figure = 1e6 * cpu / frames / count;
        r.step_us_figure = 1e6 * step / frames / count;
        return r;
    }
};

void Print(const Run& r)
{
    printf("%6d figures: %7.1f frames/s, %7.2f ms CPU a frame, %6.1f us CPU per figure, %5.2f us "
           "of it playback\n",
           r.count, r.fps, r.cpu_ms, r.cpu_us_figure, r.step_us_figure);
    fflush(stdout);
}

int Usage()
{
    fprintf(stderr, "usage: quib_crowd FILE FIGURE ANIM[,ANIM...] [--count N] [--frames F] "
                    "[--sheets DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string file = argv[1];
    auto crowd = std::make_unique<Crowd>();
    crowd->figure = argv[2];
    for (std::string list = argv[3]; !list.empty();) {
        const size_t comma = list.find(',');
        crowd->animations.push_back(list.substr(0, comma));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    int count = 0, frames = 240;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const std::string option = argv[i];
        if (option == "--count")
            count = std::atoi(argv[i + 1]);
        else if (option == "--frames")
            frames = std::atoi(argv[i + 1]);
        else if (option == "--sheets")
            image_folder = std::string(argv[i + 1]) + "/";
        else
            return Usage();
    }
    if (count < 0 || frames < 1 || crowd->animations.empty())
        return Usage();

    GfxWindow window;
    if (!window.Init(WIDTH, HEIGHT, "quib_crowd", false, false)) {
        fprintf(stderr, "quib_crowd: no OpenGL window: %s%s\n", errorRecord.c_str(),
                window.failureDetail.c_str());
        window.destroy();
        return 1;
    }
    // Draw as fast as the driver goes: the frame rate is what is measured.
    SDL_GL_SetSwapInterval(0);
    int status = 0;
    if (!crowd->batch.Init(WIDTH, HEIGHT) ||
        !crowd->set.Load_TXT(file, GameFigureTuning::Scale())) {
        fprintf(stderr, "quib_crowd: cannot load %s: %s\n", file.c_str(), errorRecord.c_str());
        status = 1;
    } else {
        for (const std::string& name : crowd->animations)
            if (!crowd->set.dictionary.count(crowd->figure + name)) {
                fprintf(stderr, "quib_crowd: figure \"%s\" has no animation \"%s\"\n",
                        crowd->figure.c_str(), name.c_str());
                status = 1;
            }
    }
    if (status == 0) {
        printf("%s, figure %s, %d frames a measure, on %s\n", file.c_str(), crowd->figure.c_str(),
               frames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        if (count > 0) {
            Print(crowd->Measure(window, count, frames));
        } else {
            // Doubling until the frame rate drops below 60, then halving the
            // step between the last count that held it and the first that
            // did not.
            int good = 0, bad = 1;
            for (;;) {
                const Run r = crowd->Measure(window, bad, frames);
                Print(r);
                if (r.fps < 60.0)
                    break;
                good = bad;
                bad *= 2;
            }
            while (bad - good > std::max(1, good / 32)) {
                const int mid = (good + bad) / 2;
                const Run r = crowd->Measure(window, mid, frames);
                Print(r);
                (r.fps >= 60.0 ? good : bad) = mid;
            }
            printf("largest crowd at 60 frames/s: %d figures\n", good);
        }
    }
    crowd.reset(); // the batch's and the sheet's GL names go before the context
    window.destroy();
    return status;
}
