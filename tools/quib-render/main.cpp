// quib-render FILE FIGURE ANIMATION -o OUT: draws frames of one animation
// with the game's own loader, playback and sprite batch into an off-screen
// framebuffer (FrameRenderer) and writes them as PNG files (one per frame,
// one strip, or one animated PNG). Every frame is drawn on one canvas, the
// box around one whole play of the animation, so that frames of separate
// runs line up.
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

#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "platform/GfxWindow.h"
#include "render/CornerBox.h"
#include "tools/animtools/FigureFile.h"
#include "tools/animtools/FrameRenderer.h"
#include "tools/animtools/FrameSteps.h"
#include "tools/animtools/NumberOption.h"
#include "tools/animtools/PngFile.h"
#include "tools/quib-render/ApngWriter.h"

namespace {

const char* const USAGE =
    "usage: quib-render FILE FIGURE ANIMATION -o OUT [--frames A:B | --frames A:] [--every N]\n"
    "                   [--scale S] [--mirror] [--rate R] [--canvas WxH+X+Y] [--strip | --apng]\n"
    "                   [--from A --at FRAME [--from-rate R]] [--events]\n"
    "  Draws frames A to B (default: one play-through, from 1; A: goes to its end) of\n"
    "  ANIMATION of FIGURE (\"\" for the unnamed figure of a single-figure file), with\n"
    "  --every N only every Nth of them (A, A + N, ...). Frame N is the pose after N\n"
    "  steps of 1/60 s at playback rate R (default 1; the game plays idle at 0.6);\n"
    "  frame 0 is the pose before the first step (with --from, the pose at the switch).\n"
    "  Every frame has the same canvas: the box around one play-through, or WxH pixels\n"
    "  with the top-left corner X, Y pixels from the figure's origin (signs required,\n"
    "  as in 96x242-48-230). Without --strip or --apng OUT is a folder that gets\n"
    "  ANIMATION_NNNN.png per frame; with --strip OUT is one PNG with the frames side\n"
    "  by side; with --apng OUT is one animated PNG at 60 frames per second.\n"
    "  With --from, the figure plays animation A (at rate R) up to its frame FRAME and\n"
    "  switches to ANIMATION there, as the game does; frame N is then the pose N steps\n"
    "  after the switch (frames up to 100000), and the canvas also holds one play of A.\n"
    "  --events prints the events of frames A to B (drawn or not), one line each on\n"
    "  standard output: frame, time in the animation (ms), name, number, value, text.\n"
    "  --version prints the version.\n";

// The widest strip written, in pixels.
constexpr int MAX_STRIP_WIDTH = 32768;
// The most frames one run draws, and the most of one play-through measured
// for the canvas.
constexpr long long MAX_FRAMES = 100000;
// The highest frame number taken (--frames, --at).
constexpr long long MAX_FRAME_NUMBER = 1000000000000000000LL;
// The largest --scale and rate.
constexpr double MAX_SCALE_OR_RATE = 16.0;

// The picture's place and size: its top-left pixel lies at (left, top) from
// the figure's origin.
struct Canvas {
    int left = 0, top = 0, width = 0, height = 0;
};

struct Options {
    std::string file, figure, animation, out;
    long long first = 1;
    long long last = -1; // -1: end of one play-through
    float scale = 1.0f;
    float rate = 0.0f; // 0: the animation's own
    bool mirror = false;
    bool strip = false;
    bool apng = false;
    bool events = false;
    bool canvasGiven = false;
    Canvas canvas;
    std::string from; // "": no transition
    long long at = -1;
    float fromRate = 0.0f;
    long long every = 1; // draw every Nth frame of the range
};

std::string canvasText(const Canvas& canvas)
{
    char text[64];
    snprintf(text, sizeof text, "%dx%d%+d%+d", canvas.width, canvas.height, canvas.left,
             canvas.top);
    return text;
}

std::string limitText(int width, int height, const char* what)
{
    return std::string(what) + " " + std::to_string(width) + " x " + std::to_string(height) +
           " is larger than the " + std::to_string(FrameRenderer::MAX_SIZE) + " x " +
           std::to_string(FrameRenderer::MAX_SIZE) + " limit";
}

int usage(const char* why)
{
    if (why != nullptr)
        fprintf(stderr, "quib-render: %s\n", why);
    fputs(USAGE, stderr);
    return 2;
}

// "" when `text` is A:B or A: within the limits, else why not.
std::string parseFrames(const char* text, Options& options)
{
    const std::string shape = "--frames takes A:B or A: with 0 <= A <= B";
    long long a = 0, b = -1;
    bool tooLarge = false;
    const char* at = text;
    const bool readA = NumberOption::Digits(at, MAX_FRAME_NUMBER, a, tooLarge);
    if (tooLarge)
        return NumberOption::Above("--frames", std::string(text, at), MAX_FRAME_NUMBER);
    if (!readA || *at++ != ':')
        return shape;
    if (*at != '\0') {
        const char* numberB = at;
        const bool readB = NumberOption::Digits(at, MAX_FRAME_NUMBER, b, tooLarge);
        if (tooLarge)
            return NumberOption::Above("--frames", std::string(numberB, at), MAX_FRAME_NUMBER);
        if (!readB || *at != '\0' || b < a)
            return shape;
        if (b - a >= MAX_FRAMES)
            return "--frames " + std::to_string(a) + ":" + std::to_string(b) + " is " +
                   std::to_string(b - a + 1) + " frames, more than the limit of " +
                   std::to_string(MAX_FRAMES);
    }
    options.first = a;
    options.last = b;
    return std::string();
}

// "" when `text` is WxH+X+Y within the limits, else why not.
std::string parseCanvas(const char* text, Canvas& canvas)
{
    const std::string shape = "--canvas takes WxH+X+Y, such as 96x242-48-230";
    const long long reach = static_cast<long long>(CornerBox::REACH);
    // Numbers past these are refused as too large below, by the limits
    // they are past.
    const long long most = 1000000000;
    long long w = 0, h = 0, x = 0, y = 0;
    bool tooLarge = false;
    if (!NumberOption::Digits(text, most, w, tooLarge) || *text++ != 'x' ||
        !NumberOption::Digits(text, most, h, tooLarge))
        return tooLarge
                   ? "--canvas: a side of more than " + std::to_string(most) +
                         " pixels is larger than the " + std::to_string(FrameRenderer::MAX_SIZE) +
                         " x " + std::to_string(FrameRenderer::MAX_SIZE) + " limit"
                   : shape;
    long long* offsets[2] = {&x, &y};
    for (long long* offset : offsets) {
        const char sign = *text++;
        if ((sign != '+' && sign != '-') || !NumberOption::Digits(text, most, *offset, tooLarge))
            return tooLarge ? "--canvas: a corner more than " + std::to_string(most) +
                                  " pixels away lies beyond the limit of " + std::to_string(reach) +
                                  " pixels from the origin"
                            : shape;
        if (sign == '-')
            *offset = -*offset;
    }
    if (*text != '\0' || w < 1 || h < 1)
        return shape;
    if (w > FrameRenderer::MAX_SIZE || h > FrameRenderer::MAX_SIZE)
        return "--canvas: " + limitText(static_cast<int>(w), static_cast<int>(h), "picture");
    if (x < -reach || x > reach || y < -reach || y > reach)
        return "--canvas: the corner " + std::to_string(x) + ", " + std::to_string(y) +
               " lies beyond the limit of " + std::to_string(reach) + " pixels from the origin";
    canvas.width = static_cast<int>(w);
    canvas.height = static_cast<int>(h);
    canvas.left = static_cast<int>(x);
    canvas.top = static_cast<int>(y);
    return std::string();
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
            if (v == nullptr)
                return usage(nullptr);
            const std::string why = parseFrames(v, options);
            if (!why.empty())
                return usage(why.c_str());
        } else if (arg == "--canvas") {
            const char* v = value("--canvas");
            if (v == nullptr)
                return usage(nullptr);
            const std::string why = parseCanvas(v, options.canvas);
            if (!why.empty())
                return usage(why.c_str());
            options.canvasGiven = true;
        } else if (arg == "--scale" || arg == "--rate" || arg == "--from-rate") {
            float& number = arg == "--scale"  ? options.scale
                            : arg == "--rate" ? options.rate
                                              : options.fromRate;
            const char* v = value(arg.c_str());
            const std::string why =
                NumberOption::Real(arg.c_str(), v, 0.0, MAX_SCALE_OR_RATE, number);
            if (!why.empty())
                return usage(why.c_str());
        } else if (arg == "--every") {
            const std::string why = NumberOption::Whole("--every", value("--every"), 1, MAX_FRAMES,
                                                        "a frame stride from 1", options.every);
            if (!why.empty())
                return usage(why.c_str());
        } else if (arg == "--from") {
            const char* v = value("--from");
            if (v == nullptr || *v == '\0')
                return usage("--from takes the animation to switch from");
            options.from = v;
        } else if (arg == "--at") {
            const std::string why = NumberOption::Whole("--at", value("--at"), 0, MAX_FRAME_NUMBER,
                                                        "a frame number from 0", options.at);
            if (!why.empty())
                return usage(why.c_str());
        } else if (arg == "--mirror") {
            options.mirror = true;
        } else if (arg == "--strip") {
            options.strip = true;
        } else if (arg == "--apng") {
            options.apng = true;
        } else if (arg == "--events") {
            options.events = true;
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
    if (options.from.empty() != (options.at < 0))
        return usage("--from A and --at FRAME go together");
    if (options.from.empty() && options.fromRate > 0.0f)
        return usage("--from-rate needs --from");
    if (!options.from.empty() && options.last > MAX_FRAMES)
        return usage(
            ("--frames with --from reach at most frame " + std::to_string(MAX_FRAMES)).c_str());
    if (options.strip && options.apng)
        return usage("--strip and --apng each make one picture; give one of them");
    options.file = positional[0];
    options.figure = positional[1];
    options.animation = positional[2];
    return -1;
}

// A PNG that appears only when complete; why not on standard error.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    std::string error;
    if (PngFile::Save(path, width, height, rgba.data(), error))
        return true;
    fprintf(stderr, "quib-render: %s\n", error.c_str());
    return false;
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

// What keeps corners from being drawn: a corner at infinity or out of reach.
// "" when there is none.
std::string reachProblem(const CornerBox& corners)
{
    if (corners.notFinite > 0)
        return "the figure has " + std::to_string(corners.notFinite) +
               " corner(s) at infinity or not a number";
    if (corners.farAway > 0)
        return "the figure reaches " + sizeText(corners.farthest) +
               " pixels from its origin, beyond the limit of " + sizeText(CornerBox::REACH);
    return std::string();
}

int interrupted(const char* doing, const FrameSteps& frames)
{
    fprintf(stderr, "quib-render: interrupted while %s frames %lld:%lld\n", doing, frames.first,
            frames.last);
    return 1;
}

// Where the drawn frames go: files in a folder, one strip, or one animated
// PNG.
class FrameOutput {
public:
    FrameOutput(const Options& options, long long count, const Canvas& canvas)
        : options(options), count(count), canvas(canvas)
    {
    }

    bool Open()
    {
        if (options.apng) {
            if (apng.Open(options.out, canvas.width, canvas.height, static_cast<uint32_t>(count), 1,
                          60, 0))
                return true;
            fprintf(stderr, "quib-render: %s\n", apng.error.c_str());
            return false;
        }
        if (options.strip) {
            strip.assign(rowBytes() * static_cast<size_t>(count) * canvas.height, 0);
            return true;
        }
        if (mkdir(options.out.c_str(), 0777) != 0 && errno != EEXIST) {
            fprintf(stderr, "quib-render: cannot make folder %s\n", options.out.c_str());
            return false;
        }
        return true;
    }

    // The frame numbered `frame`, the `index`-th drawn (from 0).
    bool Add(long long frame, long long index, const std::vector<uint8_t>& picture)
    {
        if (options.apng) {
            if (apng.Add_Frame(picture))
                return true;
            fprintf(stderr, "quib-render: %s\n", apng.error.c_str());
            return false;
        }
        if (options.strip) {
            const size_t row = rowBytes();
            const size_t stripRow = row * static_cast<size_t>(count);
            for (int y = 0; y < canvas.height; y++)
                memcpy(&strip[stripRow * y + row * index], &picture[row * y], row);
            return true;
        }
        return writePng(frameFileName(options, frame), canvas.width, canvas.height, picture);
    }

    bool Close()
    {
        if (options.apng) {
            if (apng.Close())
                return true;
            fprintf(stderr, "quib-render: %s\n", apng.error.c_str());
            return false;
        }
        if (options.strip)
            return writePng(options.out, static_cast<int>(canvas.width * count), canvas.height,
                            strip);
        return true;
    }

private:
    size_t rowBytes() const { return static_cast<size_t>(canvas.width) * 4; }

    const Options& options;
    const long long count;
    const Canvas canvas;
    ApngWriter apng;
    std::vector<uint8_t> strip;
};

// One line per event the player's last step passed.
void addEvents(const QuibPlayer& player, long long frame, std::string& out)
{
    for (const QuibEvent& e : player.Events()) {
        char line[96];
        snprintf(line, sizeof line, "frame %lld, %g ms: ", frame, e.time);
        out += line + std::string(e.name);
        snprintf(line, sizeof line, " %d %g \"", e.int_value, e.float_value);
        out += line + std::string(e.text) + "\"\n";
    }
}

// Measures and draws the frames; `summary` gets the line printed after a
// success, `notes` what is printed on standard error beside it, `events`
// the event lines (with --events).
int drawFrames(const Options& options, FigureFile& file, std::string& summary, std::string& notes,
               std::string& events)
{
    QuibPlayer player;
    player.Init(options.figure, glm::vec2(0.0f), &file.set, nullptr);
    auto setRate = [&](const std::string& animation, float rate) {
        const int index = player.Find_Animation(animation);
        if (rate > 0.0f && index >= 0 && index < static_cast<int>(file.set.animations.size()))
            file.set.animations[index].rate = rate;
    };
    const bool transition = !options.from.empty();
    if (transition)
        setRate(options.from, options.fromRate);
    setRate(options.animation, options.rate);
    // The frames to draw start from the switch in a transition, from the
    // start of the animation otherwise. A fresh player each time: a switch
    // blends from whatever pose the player shows, also one left by an
    // earlier pass.
    auto start = [&](FrameSteps& steps) {
        if (transition) {
            player.Init(options.figure, glm::vec2(0.0f), &file.set, nullptr);
            player.Set_Animation(options.from, options.mirror);
            player.Seek_Frame(options.at);
            steps.seek = false;
        }
        player.Set_Animation(options.animation, options.mirror);
    };
    player.Set_Animation(options.animation, options.mirror);

    // One play-through: the frames drawn by default, and those the canvas
    // is measured over.
    const long long play = FigureFile::Frames_Per_Play(player, MAX_FRAMES + 1);
    const bool longPlay = play > MAX_FRAMES;
    const long long measured = std::min(play, MAX_FRAMES);
    const long long last = options.last >= 0 ? options.last : measured;
    const long long first = options.first;
    if (last < first) {
        fprintf(stderr, "quib-render: no frames to draw\n");
        return 1;
    }

    // The frames asked for, and without a canvas given also one play, in one
    // pass each.
    CornerBox asked;
    FrameSteps measuring(player, first, last);
    measuring.stop = quitRequested;
    start(measuring);
    if (!FrameRenderer::Measure(measuring, asked))
        return interrupted("measuring", measuring);
    Canvas canvas = options.canvas;
    if (!options.canvasGiven) {
        // One play of the animation, and of the one a transition starts in.
        CornerBox whole = asked;
        player.Set_Animation(options.animation, options.mirror);
        FrameSteps playing(player, 1, measured);
        playing.stop = quitRequested;
        if (!FrameRenderer::Measure(playing, whole))
            return interrupted("measuring", playing);
        if (transition) {
            player.Set_Animation(options.from, options.mirror);
            const long long before = FigureFile::Frames_Per_Play(player, MAX_FRAMES);
            FrameSteps leading(player, 1, before);
            leading.stop = quitRequested;
            if (!FrameRenderer::Measure(leading, whole))
                return interrupted("measuring", leading);
        }
        std::string why = reachProblem(whole);
        if (why.empty() &&
            !FrameRenderer::Box(whole, canvas.left, canvas.top, canvas.width, canvas.height))
            why = limitText(canvas.width, canvas.height, "picture") +
                  " (--canvas draws a part of it)";
        if (!why.empty()) {
            fprintf(stderr, "quib-render: %s\n", why.c_str());
            return 1;
        }
    } else {
        const std::string why = reachProblem(asked);
        if (!why.empty()) {
            fprintf(stderr, "quib-render: %s\n", why.c_str());
            return 1;
        }
        Canvas box;
        FrameRenderer::Box(asked, box.left, box.top, box.width, box.height);
        if (!asked.Empty() &&
            (asked.lo.x < canvas.left || asked.lo.y < canvas.top ||
             asked.hi.x > canvas.left + canvas.width || asked.hi.y > canvas.top + canvas.height))
            notes += "quib-render: the figure reaches beyond the canvas " + canvasText(canvas) +
                     " (frames " + std::to_string(first) + ":" + std::to_string(last) + " cover " +
                     canvasText(box) + ")\n";
    }
    if (longPlay) {
        notes += "quib-render: one play of " + options.animation + " is longer than the limit of " +
                 std::to_string(MAX_FRAMES) + " frames";
        if (options.last < 0)
            notes += "; drew frames " + std::to_string(first) + ":" + std::to_string(MAX_FRAMES);
        if (!options.canvasGiven)
            notes += "; the canvas is measured over frames 1:" + std::to_string(MAX_FRAMES) +
                     " and those drawn";
        notes += "\n";
    }

    // With a stride, frames first, first + every, ... up to last.
    const long long count = (last - first) / options.every + 1;
    const long long stripWidth = canvas.width * count;
    if (options.strip && stripWidth > MAX_STRIP_WIDTH) {
        fprintf(stderr,
                "quib-render: strip %lld x %d (%lld frames of %d pixels) is wider than the "
                "limit of %d pixels\n",
                stripWidth, canvas.height, count, canvas.width, MAX_STRIP_WIDTH);
        return 1;
    }

    FrameOutput output(options, count, canvas);
    if (!output.Open())
        return 1;
    FrameRenderer renderer;
    if (!renderer.Init(canvas.width, canvas.height)) {
        fprintf(stderr, "quib-render: cannot set up drawing of %d x %d pixels\n", canvas.width,
                canvas.height);
        return 1;
    }
    std::vector<uint8_t> picture;
    FrameSteps drawing(player, first, last);
    drawing.stop = quitRequested;
    drawing.step_to_first = options.events;
    start(drawing);
    const float mixMs = player.mix_ms;
    while (drawing.Next()) {
        if (options.events)
            addEvents(player, drawing.frame, events);
        const long long skipped = drawing.frame - first;
        if (skipped % options.every != 0)
            continue;
        renderer.Draw(player, file.set, canvas.left, canvas.top, picture);
        if (!output.Add(drawing.frame, skipped / options.every, picture))
            return 1;
    }
    if (drawing.stopped)
        return interrupted("drawing", drawing);
    if (!output.Close())
        return 1;
    if (glGetError() != GL_NO_ERROR) {
        fprintf(stderr, "quib-render: OpenGL reported an error\n");
        return 1;
    }
    summary = std::to_string(count) + " frame(s) of " + std::to_string(canvas.width) + " x " +
              std::to_string(canvas.height) + " pixels, --canvas " + canvasText(canvas);
    if (transition) {
        char mix[64];
        snprintf(mix, sizeof mix, "%g ms", mixMs);
        summary += "; the switch from " + options.from +
                   (mixMs > 0.0f ? std::string(" mixes for ") + mix : std::string(" is a cut"));
    }
    return 0;
}

// Names as the command line takes them: "a, b, c", the unnamed one as "".
std::string nameList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + (name.empty() ? std::string("\"\"") : name);
    return list;
}

int render(const Options& options)
{
    // What is wrong with the file, errors and warnings, in the lines
    // quib-check prints; one that does not load, or whose sheet does not,
    // ends the run.
    FigureFile file;
    const bool loaded = file.Load(options.file, options.scale);
    for (const std::string& line : file.problems)
        fprintf(stderr, "%s\n", line.c_str());
    if (!loaded || !file.sheetLoaded)
        return 1;
    const int figure = file.Find_Figure(options.figure);
    if (figure < 0) {
        std::vector<std::string> figures;
        for (const FigureEntry& entry : file.figures)
            figures.push_back(entry.name);
        fprintf(stderr, "quib-render: %s has no figure \"%s\"; its figures: %s\n",
                options.file.c_str(), options.figure.c_str(), nameList(figures).c_str());
        return 1;
    }
    const std::vector<std::string>& names = file.figures[figure].animations;
    for (const std::string* asked : {&options.animation, &options.from}) {
        if (asked->empty() && asked == &options.from)
            continue;
        if (std::find(names.begin(), names.end(), *asked) == names.end()) {
            fprintf(stderr,
                    "quib-render: figure \"%s\" has no animation \"%s\"; its animations: %s\n",
                    options.figure.c_str(), asked->c_str(), nameList(names).c_str());
            return 1;
        }
    }

    // Playback prints a line on every frame whose clock is behind the first
    // key; none of it belongs in what quib-render prints.
    std::string summary, notes, events;
    int status = 0;
    {
        LogCapture quiet;
        quiet.discard = true;
        status = drawFrames(options, file, summary, notes, events);
    }
    if (status == 0) {
        fputs(notes.c_str(), stderr);
        fputs(events.c_str(), stdout);
        printf("%s\n", summary.c_str());
    }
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
