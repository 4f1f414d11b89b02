// quib-view driven by real key presses on a private X server: pausing and
// stepping (back through the exact seek), mirroring, outlines, the reload of
// a changed file, and broken files shown in the window without a crash while
// the last good version stays on screen. The viewer prints its status line
// after every key, which is what the test reads; the window's pixels are read
// from the server.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/e2e/GameProcess.h"
#include "tests/e2e/Picture.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string FILE_NAME = "images/animation/QuibBreath1.txt";
// Only guards against a viewer that hangs.
constexpr int GUARD_MS = 60000;

// The figure file and its sheet in a folder of their own, as an animator
// keeps them.
struct Workspace {
    TempDir dir;
    Workspace()
    {
        const std::string cmd = "mkdir -p '" + dir.path() + "/images/animation' && cp '" +
                                std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png' '" +
                                dir.path() + "/images/' && cp '" + QUIB_ASSETS_DIR + "/" +
                                FILE_NAME + "' '" + dir.path() + "/images/animation/'";
        ok = system(cmd.c_str()) == 0;
    }
    std::string animation() const { return dir.file(FILE_NAME); }
    bool ok = false;
};

class ViewerSession {
public:
    ViewerSession(XServer& x, SwapCounter& swaps, const Workspace& space) : x(x), swaps(swaps)
    {
        std::vector<std::string> env = swaps.environment();
        env.push_back("DISPLAY=" + x.name());
        process.reset(new GameProcess(space.dir.path(), env, {QUIB_VIEW_BINARY, FILE_NAME}));
        window = x.waitForWindow("quib-view - " + FILE_NAME, GUARD_MS);
    }

    // Presses one key and waits until the viewer has printed what follows
    // from it (a line holding `expect`) and has shown two more frames.
    std::string press(const std::string& key, const std::string& expect)
    {
        const size_t mark = process->output().size();
        x.xdotool({"key", "--window", std::to_string(window), key});
        return waitFor(expect, mark);
    }

    // The first line printed after `mark` that holds `expect`; "" when none
    // came before the guard ran out or the viewer ended.
    std::string waitFor(const std::string& expect, size_t mark)
    {
        for (int waited = 0; waited < GUARD_MS; waited += 20) {
            const std::string& out = process->output();
            size_t at = out.find(expect, mark);
            if (at != std::string::npos) {
                const size_t begin = out.rfind('\n', at);
                const size_t end = out.find('\n', at);
                if (end != std::string::npos) {
                    swaps.waitFrames(2, GUARD_MS);
                    return out.substr(begin == std::string::npos ? 0 : begin + 1,
                                      end - (begin == std::string::npos ? 0 : begin + 1));
                }
            }
            if (!process->running())
                return std::string();
            usleep(20 * 1000);
        }
        return std::string();
    }

    Picture shot() { return x.capture(window); }

    XServer& x;
    SwapCounter& swaps;
    std::unique_ptr<GameProcess> process;
    unsigned long window = 0;
};

long long frameOf(const std::string& status)
{
    std::smatch m;
    if (!std::regex_search(status, m, std::regex("frame ([0-9]+)/")))
        return -1;
    return std::stoll(m[1]);
}

bool samePixels(const Picture& a, const Picture& b)
{
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// Rows [top, bottom) of two pictures are the same.
bool sameRows(const Picture& a, const Picture& b, int top, int bottom)
{
    return samePixels(a.rows(top, bottom - top), b.rows(top, bottom - top));
}

// Pixels of rows [top, bottom) that are neither of the checkerboard's two
// greys: the figure and whatever is drawn over it.
std::vector<bool> figurePixels(const Picture& p, int top, int bottom)
{
    std::vector<bool> mask(static_cast<size_t>(p.width) * p.height, false);
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < p.width; x++) {
            const uint8_t* px = p.pixel(x, y);
            bool grey = false;
            for (int g : {150, 105})
                grey = grey || (std::abs(px[0] - g) <= 6 && std::abs(px[1] - g) <= 6 &&
                                std::abs(px[2] - g) <= 6);
            mask[static_cast<size_t>(y) * p.width + x] = !grey;
        }
    return mask;
}

// How well the figure pixels of `a`, reflected about the window's middle
// column (give or take a pixel), cover those of `b`: intersection over union.
double mirroredOverlap(const Picture& a, const Picture& b, int top, int bottom)
{
    const std::vector<bool> ma = figurePixels(a, top, bottom);
    const std::vector<bool> mb = figurePixels(b, top, bottom);
    double best = 0.0;
    for (int shift = -1; shift <= 1; shift++) {
        long both = 0, either = 0;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < a.width; x++) {
                const int from = a.width - 1 - x + shift;
                const bool pa =
                    from >= 0 && from < a.width && ma[static_cast<size_t>(y) * a.width + from];
                const bool pb = mb[static_cast<size_t>(y) * a.width + x];
                both += pa && pb;
                either += pa || pb;
            }
        if (either > 0)
            best = std::max(best, static_cast<double>(both) / either);
    }
    return best;
}

// Pixels drawn in exactly one of the outline colours.
int outlinePixels(const Picture& p)
{
    const uint8_t colours[][3] = {{255, 51, 51},  {51, 230, 51},  {77, 128, 255},
                                  {255, 230, 26}, {255, 77, 255}, {26, 230, 230}};
    int count = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const uint8_t* px = p.pixel(x, y);
            for (const auto& c : colours)
                if (std::abs(px[0] - c[0]) <= 1 && std::abs(px[1] - c[1]) <= 1 &&
                    std::abs(px[2] - c[2]) <= 1)
                    count++;
        }
    return count;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(Viewer, StepsMirrorsOutlinesAndReloadsUnderRealKeys)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_NE(viewer.window, 0u) << viewer.process->output();
    ASSERT_FALSE(viewer.waitFor("loaded " + FILE_NAME, 0).empty());

    // Pause, then step: forward and back move one frame each, and coming back
    // shows exactly the picture shown before.
    const std::string paused = viewer.press("space", "paused");
    const long long f = frameOf(paused);
    ASSERT_GT(f, 0) << paused;
    const Picture atF = viewer.shot();
    EXPECT_EQ(frameOf(viewer.press("period", "frame")), f + 1);
    const Picture atNext = viewer.shot();
    EXPECT_FALSE(samePixels(atF, atNext)) << "the idle animation moves every frame";
    EXPECT_EQ(frameOf(viewer.press("comma", "frame")), f);
    EXPECT_TRUE(samePixels(atF, viewer.shot())) << "stepping back redraws frame " << f;
    if (f > 1) {
        EXPECT_EQ(frameOf(viewer.press("comma", "frame")), f - 1);
    }
    EXPECT_EQ(frameOf(viewer.press("period", "frame")), f);

    // Mirror and back.
    EXPECT_NE(viewer.press("m", "mirrored").find("frame " + std::to_string(f) + "/"),
              std::string::npos);
    const Picture mirrored = viewer.shot();
    EXPECT_FALSE(samePixels(atF, mirrored));
    // The figure's box stays centred, so mirroring reflects it about the
    // window's middle column (up to filtering at its edges).
    const int figureBottom = mirrored.height - 40;
    EXPECT_GT(mirroredOverlap(atF, mirrored, 0, figureBottom), 0.9);
    // The body is centred on the origin, so only the face, the limbs and the
    // shading tell the two directions apart.
    EXPECT_LT(mirroredOverlap(atF, atF, 0, figureBottom), 0.85) << "the figure is not symmetric";
    viewer.press("m", "frame");
    EXPECT_TRUE(samePixels(atF, viewer.shot()));

    // Outlines add lines and labels over the figure and go away again.
    viewer.press("o", "outlines");
    const Picture outlined = viewer.shot();
    EXPECT_FALSE(samePixels(atF, outlined));
    EXPECT_GT(outlinePixels(outlined), 20 * outlinePixels(atF) + 500)
        << "lines in the outline colours";
    viewer.press("o", "frame");
    EXPECT_TRUE(samePixels(atF, viewer.shot()));

    // The wheel zooms in around the window's middle: the figure grows.
    const size_t beforeWheel = viewer.process->output().size();
    viewer.x.xdotool({"click", "--window", std::to_string(viewer.window), "4"});
    EXPECT_FALSE(viewer.waitFor("zoom 2.5", beforeWheel).empty());
    const Picture zoomed = viewer.shot();
    const std::vector<bool> before = figurePixels(atF, 0, atF.height - 40);
    const std::vector<bool> after = figurePixels(zoomed, 0, zoomed.height - 40);
    const long figureBefore = std::count(before.begin(), before.end(), true);
    const long figureAfter = std::count(after.begin(), after.end(), true);
    EXPECT_GT(figureAfter, figureBefore * 14 / 10) << "1.25 x 1.25 the area";
    viewer.press("r", "zoom 2 ");
    EXPECT_TRUE(samePixels(atF, viewer.shot()));

    // A screenshot is the window as shown.
    viewer.press("p", "saved quib-view-0001.png");
    Picture saved;
    ASSERT_TRUE(saved.load(space.dir.file("quib-view-0001.png")));
    EXPECT_EQ(saved.width, atF.width);
    EXPECT_EQ(saved.height, atF.height);
    EXPECT_TRUE(samePixels(saved, atF));

    // A changed file is reloaded on the same figure, animation and frame.
    const std::string original = readFile(space.animation());
    writeFile(space.animation(), replaceAll(original, "K_ALPHA,1", "K_ALPHA,0.5"));
    const size_t mark = viewer.process->output().size();
    ASSERT_FALSE(viewer.waitFor("reloaded " + FILE_NAME, mark).empty());
    const std::string afterReload = viewer.waitFor("frame", mark);
    EXPECT_NE(afterReload.find("idle"), std::string::npos) << afterReload;
    EXPECT_EQ(frameOf(afterReload), f) << afterReload;
    const Picture faded = viewer.shot();
    EXPECT_FALSE(samePixels(atF, faded)) << "half-transparent parts";

    // A broken version: quib-check's FILE:LINE: KEYWORD: line is shown, the
    // last good version stays, and the viewer still answers keys.
    std::istringstream lines(original);
    std::string broken, line;
    int number = 0, brokenLine = 0;
    while (std::getline(lines, line)) {
        number++;
        if (brokenLine == 0 && line.rfind("ORDER,", 0) == 0) {
            line = "ORDER,-1";
            brokenLine = number;
        }
        broken += line + "\n";
    }
    writeFile(space.animation(), broken);
    const std::string message =
        FILE_NAME + ":" + std::to_string(brokenLine) + ": ORDER: -1 is outside the figure's";
    ASSERT_FALSE(viewer.waitFor(message, mark).empty()) << viewer.process->output();
    swaps.waitFrames(2, GUARD_MS);
    const Picture withProblem = viewer.shot();
    const int h = withProblem.height;
    EXPECT_FALSE(sameRows(faded, withProblem, 0, 24)) << "the message is drawn at the top";
    EXPECT_TRUE(sameRows(faded, withProblem, 40, h - 40)) << "the last good figure stays";
    EXPECT_EQ(frameOf(viewer.press("period", "frame")), f + 1);

    // Whatever the file holds, the viewer keeps running and says why.
    const std::string contents[] = {
        "",
        std::string("\x01\x02\xff\xfe\0garbage", 12),
        "SPRITESHEET_FILENAME,CiderSheet.png\nNUM_PARTS,2000000000\nROOT_INDEX,0\nNUM_ANIMATIONS,"
        "1\n",
        "COMBO_FILENAME,CiderSheet.png,0,0,-5,99999999999\n",
        "SPRITESHEET_FILENAME,CiderSheet.png\nNUM_PARTS,1\nROOT_INDEX,0\nNUM_ANIMATIONS,0\n",
    };
    for (const std::string& content : contents) {
        const size_t at = viewer.process->output().size();
        writeFile(space.animation(), content);
        EXPECT_FALSE(viewer.waitFor(FILE_NAME, at).empty()) << "no report for " << content;
        ASSERT_TRUE(viewer.process->running()) << viewer.process->output();
    }

    // Back to the good file, then Escape ends the viewer cleanly.
    const size_t beforeFix = viewer.process->output().size();
    writeFile(space.animation(), original);
    EXPECT_FALSE(viewer.waitFor("reloaded " + FILE_NAME, beforeFix).empty());
    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    EXPECT_EQ(viewer.process->exitStatus(), 0) << viewer.process->output();
}
