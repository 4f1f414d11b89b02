// quib-render FILE FIGURE ANIMATION -o OUT: draws frames of one animation
// with the game's own loader, playback and sprite batch into an off-screen
// framebuffer (FrameRenderer) and writes them as PNG files (one per frame,
// or one strip).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>

#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "platform/GfxWindow.h"
#include "render/CornerBox.h"
#include "tools/animtools/FigureFile.h"
#include "tools/animtools/FrameRenderer.h"
#include "tools/animtools/FrameSteps.h"

namespace {

const char* const USAGE =
    "usage: quib-render FILE FIGURE ANIMATION -o OUT [--frames A:B] [--scale S] [--mirror] "
    "[--strip]\n"
    "  Draws frames A to B (default: one play-through, from 1) of ANIMATION of FIGURE\n"
    "  (\"\" for the unnamed figure of a single-figure file). Frame N is the pose after N\n"
    "  steps of 1/60 s. Without --strip OUT is a folder that gets ANIMATION_NNNN.png per\n"
    "  frame; with --strip OUT is one PNG with the frames side by side.\n"
    "  --version prints the version.\n";

// The widest strip written, in pixels.
constexpr int MAX_STRIP_WIDTH = 32768;

struct Options {
    std::string file, figure, animation, out;
    long long first = 1;
    long long last = -1; // -1: end of one play-through
    float scale = 1.0f;
    bool mirror = false;
    bool strip = false;
};

int usage(const char* why)
{
    if (why != nullptr)
        fprintf(stderr, "quib-render: %s\n", why);
    fputs(USAGE, stderr);
    return 2;
}

bool parseFrames(const char* text, Options& options)
{
    char* end = nullptr;
    errno = 0;
    const long long a = strtoll(text, &end, 10);
    if (end == text || *end != ':' || errno != 0)
        return false;
    const char* second = end + 1;
    const long long b = strtoll(second, &end, 10);
    if (end == second || *end != '\0' || errno != 0)
        return false;
    if (a < 1 || b < a || b - a >= 100000)
        return false;
    options.first = a;
    options.last = b;
    return true;
}

// Fills options; returns -1 when all is well, else the exit status.
int parseArguments(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "quib-render: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "-o") {
            const char* v = value("-o");
            if (v == nullptr)
                return usage(nullptr);
            options.out = v;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            if (v == nullptr || !parseFrames(v, options))
                return usage("--frames takes A:B with 1 <= A <= B");
        } else if (arg == "--scale") {
            const char* v = value("--scale");
            char* end = nullptr;
            options.scale = v != nullptr ? strtof(v, &end) : 0.0f;
            if (v == nullptr || *end != '\0' || !(options.scale > 0.0f && options.scale <= 16.0f))
                return usage("--scale takes a number above 0 and up to 16");
        } else if (arg == "--mirror") {
            options.mirror = true;
        } else if (arg == "--strip") {
            options.strip = true;
        } else if (arg == "-h" || arg == "--help") {
            fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            printf("quib-render %s\n", QUIB_VERSION);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3)
        return usage("needs FILE, FIGURE and ANIMATION");
    if (options.out.empty())
        return usage("needs -o OUT");
    options.file = positional[0];
    options.figure = positional[1];
    options.animation = positional[2];
    return -1;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr)
        return false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!ok)
        fprintf(stderr, "quib-render: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    return ok;
}

std::string frameFileName(const Options& options, long long frame)
{
    char number[32];
    snprintf(number, sizeof number, "%04lld", frame);
    return options.out + "/" + options.animation + "_" + number + ".png";
}

// Asked between frames: SIGINT and SIGTERM reach SDL, which turns them into
// a quit event.
bool quitRequested()
{
    return SDL_QuitRequested();
}

// A size for a message: whole pixels, or a float's own text when huge.
std::string sizeText(double pixels)
{
    char text[32];
    snprintf(text, sizeof text, pixels < 1e9 ? "%.0f" : "%.3g", pixels);
    return text;
}

// Why the frames cannot make one picture, or "" when they can.
std::string boundsProblem(const CornerBox& corners, int width, int height)
{
    if (corners.notFinite > 0)
        return "the figure has " + std::to_string(corners.notFinite) +
               " corner(s) at infinity or not a number";
    if (corners.farAway > 0)
        return "the figure reaches " + sizeText(corners.farthest) +
               " pixels from its origin, beyond the limit of " +
               sizeText(CornerBox::REACH);
    if (width > FrameRenderer::MAX_SIZE || height > FrameRenderer::MAX_SIZE)
        return "picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " exceeds the limit of " + std::to_string(FrameRenderer::MAX_SIZE) + " x " +
               std::to_string(FrameRenderer::MAX_SIZE);
    return std::string();
}

int interrupted(const char* doing, const FrameSteps& frames)
{
    fprintf(stderr, "quib-render: interrupted while %s frames %lld:%lld\n", doing, frames.first,
            frames.last);
    return 1;
}

// Measures and draws the frames; `summary` gets the line printed after a
// success.
int drawFrames(const Options& options, FigureFile& file, std::string& summary)
{
    QuibPlayer player;
    player.Init(options.figure, glm::vec2(0.0f), &file.set, nullptr);
    player.Set_Animation(options.animation, options.mirror);
    const long long last =
        options.last > 0 ? options.last : FigureFile::Frames_Per_Play(player, 100000);
    const long long first = options.first;
    if (last < first) {
        fprintf(stderr, "quib-render: no frames to draw\n");
        return 1;
    }

    // One frame size for all frames: the box around every drawn corner, in
    // one pass over the frames.
    FrameSteps measuring(player, first, last);
    measuring.stop = quitRequested;
    CornerBox corners;
    int left = 0, top = 0, width = 0, height = 0;
    if (!FrameRenderer::Bounds(measuring, corners, left, top, width, height)) {
        if (measuring.stopped)
            return interrupted("measuring", measuring);
        fprintf(stderr, "quib-render: %s\n", boundsProblem(corners, width, height).c_str());
        return 1;
    }
    const long long count = last - first + 1;
    const long long stripWidth = width * count;
    if (options.strip && stripWidth > MAX_STRIP_WIDTH) {
        fprintf(stderr,
                "quib-render: a strip of %lld frames of %d pixels is %lld pixels wide, beyond "
                "the limit of %d\n",
                count, width, stripWidth, MAX_STRIP_WIDTH);
        return 1;
    }

    if (!options.strip && mkdir(options.out.c_str(), 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "quib-render: cannot make folder %s\n", options.out.c_str());
        return 1;
    }

    FrameRenderer renderer;
    if (!renderer.Init(width, height)) {
        fprintf(stderr, "quib-render: cannot set up drawing of %d x %d pixels\n", width, height);
        return 1;
    }

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> strip;
    if (options.strip)
        strip.assign(rowBytes * static_cast<size_t>(count) * height, 0);
    std::vector<uint8_t> picture;

    FrameSteps drawing(player, first, last);
    drawing.stop = quitRequested;
    while (drawing.Next()) {
        const long long frame = drawing.frame;
        renderer.Draw(player, file.set, left, top, picture);
        if (options.strip) {
            const size_t stripRow = rowBytes * static_cast<size_t>(count);
            for (int y = 0; y < height; y++)
                memcpy(&strip[stripRow * y + rowBytes * (frame - first)], &picture[rowBytes * y],
                       rowBytes);
        } else if (!writePng(frameFileName(options, frame), width, height, picture)) {
            return 1;
        }
    }
    if (drawing.stopped)
        return interrupted("drawing", drawing);
    if (options.strip && !writePng(options.out, static_cast<int>(stripWidth), height, strip))
        return 1;
    if (glGetError() != GL_NO_ERROR) {
        fprintf(stderr, "quib-render: OpenGL reported an error\n");
        return 1;
    }
    summary = std::to_string(count) + " frame(s) of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels";
    return 0;
}

int render(const Options& options)
{
    // A file that does not load, or whose sheet does not, is reported in
    // quib-check's lines.
    FigureFile file;
    const bool loaded = file.Load(options.file, options.scale);
    for (const std::string& line : file.problems)
        fprintf(stderr, "%s\n", line.c_str());
    if (!loaded || !file.sheetLoaded)
        return 1;
    const int figure = file.Find_Figure(options.figure);
    if (figure < 0) {
        fprintf(stderr, "quib-render: %s has no figure \"%s\"\n", options.file.c_str(),
                options.figure.c_str());
        return 1;
    }
    const std::vector<std::string>& names = file.figures[figure].animations;
    if (std::find(names.begin(), names.end(), options.animation) == names.end()) {
        fprintf(stderr, "quib-render: figure \"%s\" has no animation \"%s\"\n",
                options.figure.c_str(), options.animation.c_str());
        return 1;
    }

    // Playback prints a line on every frame whose clock is behind the first
    // key; none of it belongs in what quib-render prints.
    std::string summary;
    int status = 0;
    {
        LogCapture quiet;
        quiet.discard = true;
        status = drawFrames(options, file, summary);
    }
    if (status == 0)
        printf("%s\n", summary.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int status = parseArguments(argc, argv, options);
    if (status >= 0)
        return status;

    // The game's own window and context, hidden: frames are drawn into
    // framebuffer objects only. Its failure lines go to standard error here,
    // with the rest of what quib-render reports.
    GfxWindow window;
    window.hiddenWindow = true;
    LogCapture startLines;
    const bool started = window.Init(64, 64, "quib-render", false, false);
    startLines.stop();
    if (!started) {
        fprintf(stderr, "quib-render: no OpenGL context: %s%s\n", errorRecord.c_str(),
                window.failureDetail.c_str());
        window.destroy();
        return 1;
    }
    // Everything that holds GL names is gone before the context goes.
    const int result = render(options);
    window.destroy();
    return result;
}
