// quib-view driven by real key presses on a private X server: pausing and
// stepping (back through the exact seek), speeds in tenths and key jumps,
// the game's tuning and stage (compared with the game's own window),
// mirroring, outlines with one label under the pointer, onion skin, fitting
// and refitting on resize, the reload of a changed or swapped-in file, a
// broken sheet, warnings, and broken files shown in the window without a
// crash while the last good version stays on screen. The viewer prints its
// status line after every key, which is what the test reads; the window's
// pixels are read from the server.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string FILE_NAME = "images/animation/QuibBreath1.txt";
// Only guards against a viewer that hangs.
constexpr int GUARD_MS = 60000;

// The figure file and its sheet in a folder of their own, as an animator
// keeps them. The figure is the game's in its flat form, whose key lines the
// tests edit, or with `skeletal` the game's own file.
struct Workspace {
    TempDir dir;
    explicit Workspace(bool skeletal = false)
    {
        const std::string figure =
            skeletal ? std::string(QUIB_ASSETS_DIR) + "/" + FILE_NAME
                     : std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt";
        const std::string cmd = "mkdir -p '" + dir.path() + "/images/animation' && cp '" +
                                std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png' '" +
                                dir.path() + "/images/' && cp '" + figure + "' '" + dir.path() +
                                "/" + FILE_NAME + "'";
        ok = system(cmd.c_str()) == 0;
    }
    std::string animation() const { return dir.file(FILE_NAME); }
    bool ok = false;
};

class ViewerSession {
public:
    ViewerSession(XServer& x, SwapCounter& swaps, const Workspace& space,
                  const std::vector<std::string>& extra = {})
        : x(x), swaps(swaps)
    {
        std::vector<std::string> env = swaps.environment();
        env.push_back("DISPLAY=" + x.name());
        std::vector<std::string> command = {QUIB_VIEW_BINARY, FILE_NAME};
        command.insert(command.end(), extra.begin(), extra.end());
        process.reset(new GameProcess(space.dir.path(), env, command));
        window = x.waitForWindow("quib-view - " + FILE_NAME, GUARD_MS);
    }

    // Started, with its window up and the file's first load reported.
    bool ready() { return window != 0 && !waitFor("loaded " + FILE_NAME, 0).empty(); }

    // Presses one key and waits until the viewer has printed what follows
    // from it (a line holding `expect`) and has shown two more frames.
    std::string press(const std::string& key, const std::string& expect)
    {
        const size_t mark = process->output().size();
        x.xdotool({"key", "--window", std::to_string(window), key});
        return waitFor(expect, mark);
    }

    // The first line printed after `mark` that holds `expect`, once `frames`
    // more frames have been shown (none while nothing is loaded, when the
    // viewer draws only what changed); "" when none came before the guard
    // ran out or the viewer ended.
    std::string waitFor(const std::string& expect, size_t mark, uint64_t frames = 2)
    {
        for (int waited = 0; waited < GUARD_MS; waited += 20) {
            const std::string& out = process->output();
            size_t at = out.find(expect, mark);
            if (at != std::string::npos) {
                const size_t begin = out.rfind('\n', at);
                const size_t end = out.find('\n', at);
                if (end != std::string::npos) {
                    if (frames > 0)
                        swaps.waitFrames(frames, GUARD_MS);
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

// A number of the status line: the first match of `pattern`'s group; -1 when
// there is none.
double numberOf(const std::string& status, const char* pattern)
{
    std::smatch m;
    if (!std::regex_search(status, m, std::regex(pattern)))
        return -1.0;
    return std::stod(m[1]);
}
double exactFrameOf(const std::string& s)
{
    return numberOf(s, "frame ([0-9.]+)/");
}
long long playFramesOf(const std::string& s)
{
    return std::llround(numberOf(s, "frame [0-9.]+/([0-9]+)"));
}
double msOf(const std::string& s)
{
    return numberOf(s, "  ([0-9.]+) ms");
}
double zoomOf(const std::string& s)
{
    return numberOf(s, "zoom ([0-9.]+)");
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
    // shading tell the two directions apart (about 0.86 against the 0.96 of
    // a true mirror image).
    EXPECT_LT(mirroredOverlap(atF, atF, 0, figureBottom), 0.9) << "the figure is not symmetric";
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
    const double fitted = zoomOf(paused);
    ASSERT_GT(fitted, 0.0) << paused;
    const size_t beforeWheel = viewer.process->output().size();
    viewer.x.xdotool({"click", "--window", std::to_string(viewer.window), "4"});
    EXPECT_NEAR(zoomOf(viewer.waitFor("zoom", beforeWheel)), fitted * 1.25, fitted * 0.01);
    const Picture zoomed = viewer.shot();
    const std::vector<bool> before = figurePixels(atF, 0, atF.height - 40);
    const std::vector<bool> after = figurePixels(zoomed, 0, zoomed.height - 40);
    const long figureBefore = std::count(before.begin(), before.end(), true);
    const long figureAfter = std::count(after.begin(), after.end(), true);
    EXPECT_GT(figureAfter, figureBefore * 14 / 10) << "1.25 x 1.25 the area";
    EXPECT_EQ(zoomOf(viewer.press("r", "zoom")), fitted) << "r fits again";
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
    // Below the problem lines (six at most) and above the timeline.
    EXPECT_TRUE(sameRows(faded, withProblem, 160, h - 60)) << "the last good figure stays";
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

TEST(Viewer, SpeedsInTenthsKeepThePausedPoseAndKeyJumpsAndTheGameTuningFollowTheClock)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();

    viewer.press("space", "paused");
    const std::string first = viewer.press("Home", "frame 1/");
    ASSERT_NE(first.find("keys 0-1"), std::string::npos) << first;
    const long long playFrames = playFramesOf(first);

    // "]" goes to the first frame of the next key pair, "[" back.
    const std::string atKey = viewer.press("bracketright", "frame");
    const long long k = frameOf(atKey);
    EXPECT_GT(k, 1) << atKey;
    EXPECT_NE(atKey.find("keys 1-2"), std::string::npos) << atKey;
    const std::string before = viewer.press("comma", "frame");
    EXPECT_EQ(frameOf(before), k - 1);
    EXPECT_NE(before.find("keys 0-1"), std::string::npos) << before;
    EXPECT_EQ(frameOf(viewer.press("bracketleft", "frame")), 1);
    EXPECT_EQ(frameOf(viewer.press("bracketright", "frame")), k);

    // A click on the timeline's middle goes to the middle frame; the marks
    // and the bar run just above the status line.
    const size_t beforeClick = viewer.process->output().size();
    const std::string w = std::to_string(viewer.window);
    x.xdotool({"mousemove", "--window", w, "512", "725", "click", "1"});
    const std::string middle = viewer.waitFor("frame", beforeClick);
    EXPECT_NEAR(static_cast<double>(frameOf(middle)), 1 + (playFrames - 1) / 2.0, 1.0) << middle;
    EXPECT_NE(middle.find("paused"), std::string::npos);
    x.xdotool({"mousemove", "--window", w, "512", "300"});
    viewer.press("Home", "frame 1/");
    viewer.press("bracketright", "frame");

    // Paused, a change of speed leaves the pose and the time alone; the
    // frame number follows the new speed, between two frames if need be.
    const Picture atK = viewer.shot();
    const double ms = msOf(atKey);
    for (int tenths = 11; tenths <= 14; tenths++) {
        const std::string s = viewer.press("plus", "speed 1." + std::to_string(tenths - 10));
        EXPECT_EQ(msOf(s), ms) << s;
        EXPECT_NEAR(exactFrameOf(s), k * 10.0 / tenths, 0.006) << s;
    }
    const int h = atK.height;
    EXPECT_TRUE(sameRows(atK, viewer.shot(), 0, h - 60))
        << "'+' while paused does not move the pose";
    for (int tenths = 13; tenths >= 6; tenths--)
        viewer.press("minus", tenths >= 10 ? "speed 1." + std::to_string(tenths - 10)
                                           : "speed 0." + std::to_string(tenths));
    EXPECT_TRUE(sameRows(atK, viewer.shot(), 0, h - 60));
    // Frame k at speed 1 lies between frames at 0.6; the next one is whole,
    // its time what 0.6 of each 60 Hz frame adds up to, and one play-through
    // is longer in proportion.
    const std::string slow = viewer.press("period", "frame");
    const long long next = static_cast<long long>(std::floor(k / 0.6)) + 1;
    EXPECT_EQ(frameOf(slow), next) << slow;
    EXPECT_NEAR(msOf(slow), next * 0.6 * 16.666666, 0.1) << slow;
    EXPECT_NEAR(static_cast<double>(playFramesOf(slow)), playFrames / 0.6, 1.0) << slow;
    EXPECT_FALSE(sameRows(atK, viewer.shot(), 0, h - 60));

    // The game's tuning: idle at rate 0.6, blink at 0.7, each frame of the
    // clock at speed 1.
    viewer.press("0", "speed 1.0");
    viewer.press("Home", "frame 1/");
    const std::string tuned = viewer.press("t", "game tuning");
    EXPECT_EQ(frameOf(tuned), 1);
    EXPECT_NEAR(msOf(tuned), 0.6 * 16.666666, 0.06) << tuned;
    EXPECT_NEAR(static_cast<double>(playFramesOf(tuned)), playFrames / 0.6, 1.0) << tuned;
    const std::string blink = viewer.press("Right", "blink");
    EXPECT_NEAR(msOf(blink), 0.7 * 16.666666, 0.06) << blink;
    const std::string plainBlink = viewer.press("t", "frame");
    EXPECT_EQ(plainBlink.find("game tuning"), std::string::npos);
    EXPECT_NEAR(msOf(plainBlink), 16.7, 0.06) << plainBlink;
    EXPECT_NEAR(static_cast<double>(playFramesOf(blink)), playFramesOf(plainBlink) / 0.7, 1.0);
}

TEST(Viewer, PreviewsTheGameStageAsTheGameShowsIt)
{
    XServer x;
    ASSERT_TRUE(x.ready());
    Picture scene;
    ASSERT_TRUE(scene.load(std::string(QUIB_ASSETS_DIR) + "/Images/background.png"));

    // The viewer on the stage over the game's picture, with and without the
    // game's tuning, at the first frame of idle.
    Workspace space;
    ASSERT_TRUE(space.ok);
    Picture plain, preview;
    long long period = 0;
    {
        SwapCounter swaps;
        ASSERT_TRUE(swaps.ready());
        ViewerSession viewer(
            x, swaps, space,
            {"--background", std::string(QUIB_ASSETS_DIR) + "/Images/background.png"});
        ASSERT_TRUE(viewer.ready())
            << "window " << viewer.window << "; " << viewer.process->output();
        viewer.press("space", "paused");
        const std::string untuned = viewer.press("Home", "frame 1/");
        EXPECT_NE(untuned.find("game stage"), std::string::npos) << untuned;
        plain = viewer.shot();
        const std::string tuned = viewer.press("t", "game tuning");
        period = playFramesOf(tuned);
        ASSERT_GT(period, 1) << tuned;
        preview = viewer.shot();
        x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
        ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    }

    // The game, held at its frame gate on the frame that starts a loop of
    // idle (its idle loops with the same period): the viewer's frame 1.
    SwapCounter gameSwaps;
    ASSERT_TRUE(gameSwaps.ready());
    std::vector<std::string> env = gameSwaps.environment();
    env.push_back("DISPLAY=" + x.name());
    GameProcess game(QUIB_ASSETS_DIR, env);
    const unsigned long gameWindow = x.waitForWindow("QuibOpenGL Game", GUARD_MS);
    ASSERT_NE(gameWindow, 0u) << game.output();
    ASSERT_TRUE(gameSwaps.waitFrames(2));
    ASSERT_TRUE(gameSwaps.holdGate());
    const uint64_t at = gameSwaps.waitingAfter();
    ASSERT_GT(at, 0u);
    const uint64_t more = (static_cast<uint64_t>(period) - (at - 1) % period) % period;
    if (more > 0) {
        ASSERT_TRUE(gameSwaps.grant(more));
    }
    const Picture inGame = x.capture(gameWindow);

    // Between the help text and the water both show the background and the
    // figure only.
    const int top = 60, bottom = 530;
    const PixelMask gameFigure = inGame.solidDifference(scene, top, bottom, 48, 2);
    const PixelMask viewFigure = preview.solidDifference(scene, top, bottom, 48, 2);
    const PixelMask plainFigure = plain.solidDifference(scene, top, bottom, 48, 2);
    ASSERT_GT(gameFigure.count(), 5000) << "the game shows its figure";
    // The game draws its final picture through a render target, which moves
    // edges by up to a pixel and shows the half-transparent shadow under the
    // soles a little lighter; box and shape agree to that.
    const Box inGameBox = gameFigure.bounds(), previewBox = viewFigure.bounds();
    EXPECT_NEAR(previewBox.left, inGameBox.left, 2);
    EXPECT_NEAR(previewBox.right, inGameBox.right, 2);
    EXPECT_NEAR(previewBox.top, inGameBox.top, 2);
    EXPECT_NEAR(previewBox.bottom, inGameBox.bottom, 6);
    const double same = PixelMask::overlap(gameFigure, viewFigure);
    EXPECT_GT(same, 0.85) << "the figure where the game draws it, at its size";
    EXPECT_GE(inGameBox.top - plainFigure.bounds().top, 4)
        << "without the tuning's offset the figure stands 6 px higher";
    EXPECT_LT(PixelMask::overlap(gameFigure, plainFigure), same - 0.1);
    if (HasFailure()) {
        inGame.save(std::string(QUIB_BINARY_DIR) + "/tests/viewer-stage-game.png");
        preview.save(std::string(QUIB_BINARY_DIR) + "/tests/viewer-stage-preview.png");
    }
}

TEST(Viewer, FitsRefitsOnResizeLabelsThePartUnderThePointerAndShowsOnionSkin)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();
    const std::string w = std::to_string(viewer.window);

    viewer.press("Left", "walk");
    viewer.press("space", "paused");
    const double fitted = zoomOf(viewer.press("f", "zoom"));
    const Picture big = viewer.shot();
    const std::vector<bool> bigFigure = figurePixels(big, 30, big.height - 60);
    int top = big.height, bottom = 0;
    for (int y = 0; y < big.height; y++)
        if (bigFigure[static_cast<size_t>(y) * big.width + big.width / 2]) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(bottom - top, big.height / 2) << "the fit fills most of the height";

    // A smaller window refits: the zoom shrinks with it.
    size_t mark = viewer.process->output().size();
    ASSERT_TRUE(x.xdotool({"windowsize", w, "512", "384"}));
    const std::string smaller = viewer.waitFor("zoom", mark);
    EXPECT_LT(zoomOf(smaller), fitted * 0.6) << smaller;
    EXPECT_GT(zoomOf(smaller), fitted * 0.3) << smaller;
    // Zoomed away, "f" fits again.
    mark = viewer.process->output().size();
    x.xdotool({"click", "--window", w, "5"});
    viewer.waitFor("zoom", mark);
    EXPECT_EQ(zoomOf(viewer.press("f", "zoom")), zoomOf(smaller));
    mark = viewer.process->output().size();
    ASSERT_TRUE(x.xdotool({"windowsize", w, "1024", "768"}));
    EXPECT_EQ(zoomOf(viewer.waitFor("zoom", mark)), fitted);
    swaps.waitFrames(2, GUARD_MS);
    const Picture plain = viewer.shot();

    // Onion skin draws frames before and after, and goes away again.
    viewer.press("n", "onion");
    const Picture onion = viewer.shot();
    const std::vector<bool> withOnion = figurePixels(onion, 30, onion.height - 60);
    const std::vector<bool> without = figurePixels(plain, 30, plain.height - 60);
    EXPECT_GT(std::count(withOnion.begin(), withOnion.end(), true),
              std::count(without.begin(), without.end(), true) * 21 / 20)
        << "the walking legs a few frames away cover more";
    viewer.press("n", "frame");
    EXPECT_TRUE(samePixels(plain, viewer.shot()));

    // Outlines: one label, for the part under the pointer, and another one
    // when the pointer moves to another part.
    viewer.press("o", "outlines");
    x.xdotool({"mousemove", "--window", w, "4", "300"});
    swaps.waitFrames(3, GUARD_MS);
    const Picture outlined = viewer.shot();
    mark = viewer.process->output().size();
    // The window's middle column runs through the head and the legs.
    x.xdotool({"mousemove", "--window", w, "512", std::to_string(top + 60)});
    const std::string head = viewer.waitFor("under the pointer", mark);
    EXPECT_NE(head.find("head"), std::string::npos) << viewer.process->output().substr(mark);
    const Picture labelled = viewer.shot();
    EXPECT_FALSE(samePixels(outlined, labelled));
    mark = viewer.process->output().size();
    x.xdotool({"mousemove", "--window", w, "512", std::to_string((top + bottom) / 2 + 100)});
    const std::string leg = viewer.waitFor("under the pointer", mark);
    EXPECT_NE(leg.find("leg"), std::string::npos) << viewer.process->output().substr(mark);
    // Off the figure: no label, the outlines as before.
    x.xdotool({"mousemove", "--window", w, "4", "300"});
    swaps.waitFrames(3, GUARD_MS);
    EXPECT_TRUE(samePixels(outlined, viewer.shot()));
}

TEST(Viewer, ReloadsASwappedInFileKeepsTheLastGoodSheetAndShowsWarnings)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();
    viewer.press("space", "paused");
    viewer.press("Home", "frame 1/");
    const Picture good = viewer.shot();

    // A version of the same size and modification time, moved over the
    // file (as cp -p or rsync -t to a temporary name, then mv, leave it),
    // and one written in place with its time set back.
    const std::string original = readFile(space.animation());
    const size_t alpha = original.find("K_ALPHA,1\n");
    ASSERT_NE(alpha, std::string::npos);
    std::string hidden = original;
    hidden[alpha + 8] = '0';
    const std::string swapped = space.dir.file("swapped.txt");
    const std::string cases[][2] = {
        {hidden, "cp -p '" + swapped + "' '" + space.animation() + ".new' && mv '" +
                     space.animation() + ".new' '" + space.animation() + "'"},
        {original, "cp '" + swapped + "' '" + space.animation() + "' && touch -r '" + swapped +
                       "' '" + space.animation() + "'"},
    };
    for (const auto& c : cases) {
        writeFile(swapped, c[0]);
        ASSERT_EQ(system(("touch -r '" + space.animation() + "' '" + swapped + "'").c_str()), 0);
        const size_t mark = viewer.process->output().size();
        ASSERT_EQ(system(c[1].c_str()), 0) << c[1];
        EXPECT_FALSE(viewer.waitFor("reloaded " + FILE_NAME, mark).empty()) << c[1];
        swaps.waitFrames(2, GUARD_MS);
        EXPECT_EQ(samePixels(good, viewer.shot()), c[0] == original) << c[1];
    }

    // A sheet that no longer decodes: the figure stays as it was.
    size_t mark = viewer.process->output().size();
    writeFile(space.dir.file("images/CiderSheet.png"), "not a picture any more");
    EXPECT_FALSE(viewer.waitFor("showing the last sheet that loaded", mark).empty())
        << viewer.process->output().substr(mark);
    swaps.waitFrames(2, GUARD_MS);
    const Picture kept = viewer.shot();
    EXPECT_FALSE(sameRows(good, kept, 0, 24)) << "the sheet's problem is shown at the top";
    EXPECT_TRUE(sameRows(good, kept, 160, kept.height - 60)) << "the last good sheet is drawn";

    // Warnings are shown beside the errors, in their own colour.
    mark = viewer.process->output().size();
    std::string warned = original;
    warned.replace(alpha, 10, "K_ALPHA,1.5\n");
    writeFile(space.animation(), warned);
    const std::string warning = viewer.waitFor("K_ALPHA: warning:", mark);
    EXPECT_NE(warning.find("K_ALPHA"), std::string::npos) << warning;
    swaps.waitFrames(2, GUARD_MS);
    const Picture withWarning = viewer.shot();
    int yellow = 0;
    for (int y = 0; y < 120; y++)
        for (int x0 = 0; x0 < withWarning.width; x0++) {
            const uint8_t* px = withWarning.pixel(x0, y);
            yellow += px[0] > 200 && px[1] > 170 && px[2] < 120;
        }
    EXPECT_GT(yellow, 50) << "warning lines at the top";

    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    EXPECT_EQ(viewer.process->exitStatus(), 0);
}

TEST(Viewer, EndsWithStatusOneWhenTheFileNeverLoaded)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    writeFile(space.animation(), "SPRITESHEET_FILENAME,CiderSheet.png\nNUM_PARTS,banana\n");
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_NE(viewer.window, 0u) << viewer.process->output();
    EXPECT_FALSE(viewer.waitFor(FILE_NAME + ":3: HEADER:", 0, 0).empty())
        << viewer.process->output();
    EXPECT_FALSE(viewer.waitFor("nothing loaded", 0, 0).empty());
    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    EXPECT_EQ(viewer.process->exitStatus(), 1) << viewer.process->output();
}

TEST(Viewer, TransitionModeStepsThroughAMixAndGraphsTheLargestCornerMove)
{
    // The committed file without its own mix lines, and with a default mix
    // of 250 ms for its figure.
    Workspace space;
    ASSERT_TRUE(space.ok);
    std::string original;
    {
        std::istringstream lines(readFile(space.animation()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("MIX", 0) != 0)
                original += line + "\n";
    }
    writeFile(space.animation(), original);
    const std::string sheetLine = "SPRITESHEET_FILENAME,CiderSheet.png\n";
    const size_t body = original.find(sheetLine, 1);
    ASSERT_NE(body, std::string::npos);
    std::string mixed = original;
    mixed.insert(body + sheetLine.size(), "MIX_DEFAULT,250\n");
    writeFile(space.animation(), mixed);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();

    // A is idle at its second key pair's first frame, B the next animation,
    // then walk.
    viewer.press("space", "paused");
    viewer.press("Home", "frame 1/");
    const long long phase = frameOf(viewer.press("bracketright", "frame"));
    const std::string at = "transition idle@" + std::to_string(phase) + " -> ";
    EXPECT_FALSE(viewer.press("x", at + "blink: mix").empty());
    size_t mark = viewer.process->output().size();
    x.xdotool({"key", "--window", std::to_string(viewer.window), "Right"});
    const std::string report = viewer.waitFor(at + "walk: mix", mark);
    const std::string series = viewer.waitFor("moves per frame:", mark);
    // 250 ms of frames of 16.67 ms: the 15th reaches it (or the 16th, by a
    // float's rounding), then 20 frames of walk alone.
    const long long mixFrames = std::llround(numberOf(report, "mix ([0-9]+) frames"));
    EXPECT_GE(mixFrames, 15) << report;
    EXPECT_LE(mixFrames, 16) << report;
    std::vector<double> moves;
    {
        std::istringstream numbers(series.substr(series.find(':', series.find("moves")) + 1));
        for (double m; numbers >> m;)
            moves.push_back(m);
    }
    ASSERT_EQ(static_cast<long long>(moves.size()), mixFrames + 20) << series;
    const double mixedLargest = *std::max_element(moves.begin(), moves.begin() + mixFrames);

    // Stepping: the weight rises through the mix, the status gives each
    // frame's move, and a step back shows what the step forward showed.
    std::string s;
    for (int t = 1; t <= 3; t++)
        s = viewer.press("period", "frame " + std::to_string(t) + "/");
    const Picture third = viewer.shot();
    EXPECT_NEAR(numberOf(s, "move ([0-9.]+) px"), moves[2], 0.006) << s;
    const double w3 = numberOf(s, "weight ([0-9.]+)");
    const std::string second = viewer.press("comma", "frame 2/");
    const double w2 = numberOf(second, "weight ([0-9.]+)");
    EXPECT_GT(w2, 0.0) << second;
    EXPECT_LT(w2, w3);
    EXPECT_LT(w3, 1.0);
    EXPECT_FALSE(samePixels(third, viewer.shot()));
    viewer.press("period", "frame 3/");
    EXPECT_TRUE(samePixels(third, viewer.shot()));

    // The screenshot for the notes, under the build's output.
    viewer.press("p", "saved quib-view-0001.png");
    Picture saved;
    ASSERT_TRUE(saved.load(space.dir.file("quib-view-0001.png")));
    EXPECT_TRUE(saved.save(std::string(QUIB_BINARY_DIR) + "/tests/quib-view-transition.png"));

    // Without the mix the switch is a cut: the first frame jumps further
    // than any frame of the mix moves.
    mark = viewer.process->output().size();
    writeFile(space.animation(), original);
    const std::string cut = viewer.waitFor(at + "walk: cut", mark);
    const std::string cutSeries = viewer.waitFor("moves per frame:", mark);
    ASSERT_FALSE(cut.empty()) << viewer.process->output().substr(mark);
    std::istringstream cutNumbers(
        cutSeries.substr(cutSeries.find(':', cutSeries.find("moves")) + 1));
    double firstCutMove = 0.0;
    cutNumbers >> firstCutMove;
    EXPECT_GT(firstCutMove, 1.5 * mixedLargest) << cutSeries << "\n" << series;

    // x leaves the mode on A at the phase.
    const std::string back = viewer.press("x", "idle [");
    EXPECT_EQ(frameOf(back), phase) << back;
}

// A file still being written is not taken for a version: two cut-short
// versions, each on disk for fewer frames than lie between two looks at the
// file, are never loaded, and the complete one that follows is, once. The
// frame gate holds the viewer while the test writes, so this does not hang
// on the machine's speed. The animation chosen stays by name, also through
// a version that lacks it.
TEST(Viewer, AFileStillBeingWrittenIsNotLoadedAndTheAnimationIsKeptByName)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();
    viewer.press("space", "paused");
    viewer.press("Right", "blink");
    const std::string walk = viewer.press("Right", "walk [3/3]");
    ASSERT_FALSE(walk.empty()) << viewer.process->output();
    const long long frame = frameOf(viewer.press("period", "frame"));

    const std::string original = readFile(space.animation());
    const size_t mark = viewer.process->output().size();
    ASSERT_TRUE(swaps.holdGate());
    // 14 frames each: at most one look at the file sees each cut version,
    // and one of them is seen (a look comes every 15 frames).
    writeFile(space.animation(), original.substr(0, original.size() / 3));
    ASSERT_TRUE(swaps.grant(14));
    writeFile(space.animation(), original.substr(0, original.size() * 2 / 3));
    ASSERT_TRUE(swaps.grant(14));
    writeFile(space.animation(), original);
    swaps.openGate();
    ASSERT_FALSE(viewer.waitFor("reloaded", mark).empty()) << viewer.process->output().substr(mark);
    const std::string printed = viewer.process->output().substr(mark);
    EXPECT_EQ(printed.find("reloaded"), printed.rfind("reloaded")) << printed;
    EXPECT_NE(printed.find("reloaded"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(FILE_NAME + ":"), std::string::npos)
        << "a cut version was read: " << printed;
    EXPECT_NE(viewer.press("f", "frame").find("walk [3/3]"), std::string::npos);
    EXPECT_EQ(frameOf(viewer.press("f", "frame")), frame);

    // A version without the walk shows the first animation; the next one
    // with it shows the walk again.
    size_t at = viewer.process->output().size();
    writeFile(space.animation(), replaceAll(original, "ANIMATION_NAME,walk", "ANIMATION_NAME,run"));
    ASSERT_FALSE(viewer.waitFor("reloaded", at).empty());
    EXPECT_NE(viewer.press("f", "frame").find("idle [1/3]"), std::string::npos);
    at = viewer.process->output().size();
    writeFile(space.animation(), original);
    ASSERT_FALSE(viewer.waitFor("reloaded", at).empty());
    EXPECT_NE(viewer.press("f", "frame").find("walk [3/3]"), std::string::npos);

    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    EXPECT_EQ(viewer.process->exitStatus(), 0);
}

// With nothing loaded the viewer waits instead of drawing the same picture
// over and over, and still sees the file arrive; a hidden window gets no
// frames while the loop runs on, and is drawn again once shown.
TEST(Viewer, DrawsNothingWhileNothingIsLoadedOrTheWindowIsHidden)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    const std::string original = readFile(space.animation());
    ASSERT_EQ(remove(space.animation().c_str()), 0);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_NE(viewer.window, 0u) << viewer.process->output();
    ASSERT_FALSE(viewer.waitFor("File not found", 0, 0).empty()) << viewer.process->output();
    // Passes of the loop that find no event; a busy loop draws on each.
    const uint64_t loops = swaps.loops();
    const uint64_t frames = swaps.frames();
    ASSERT_TRUE(swaps.waitLoops(loops + 12));
    EXPECT_LE(swaps.frames() - frames, 2u) << "frames drawn while nothing was loaded";

    const size_t mark = viewer.process->output().size();
    writeFile(space.animation(), original);
    ASSERT_FALSE(viewer.waitFor("quib-view: loaded " + FILE_NAME, mark).empty())
        << viewer.process->output().substr(mark);

    const std::string id = std::to_string(viewer.window);
    const uint64_t hidden = swaps.windowHidden();
    ASSERT_TRUE(x.xdotool({"windowunmap", "--sync", id}));
    ASSERT_TRUE(swaps.waitWindowHidden(hidden + 1)) << "the viewer was not told";
    const uint64_t shown = swaps.frames();
    ASSERT_TRUE(swaps.waitLoops(swaps.loops() + 60)) << "the frame loop stopped";
    EXPECT_EQ(swaps.frames(), shown) << "frames drawn into a hidden window";
    const uint64_t mapped = swaps.windowShown();
    ASSERT_TRUE(x.xdotool({"windowmap", "--sync", id}));
    ASSERT_TRUE(swaps.waitWindowShown(mapped + 1));
    EXPECT_TRUE(swaps.waitFrames(2)) << "drawing did not resume";

    x.xdotool({"key", "--window", id, "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
    EXPECT_EQ(viewer.process->exitStatus(), 0);
}

// A screenshot onto a full disk says why instead of "saved"; seeking a file
// whose clock runs behind every key prints one line for what the runtime
// printed, not a line per frame walked.
TEST(Viewer, AFailedScreenshotAndTheRuntimesLinesWhileSeekingAreReportedOnce)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    ASSERT_EQ(symlink("/dev/full", space.dir.file("quib-view-0001.png").c_str()), 0);
    std::istringstream lines(readFile(space.animation()));
    std::string late, line;
    while (std::getline(lines, line))
        late += (line.rfind("TIME,", 0) == 0 ? std::string("TIME,2147483647") : line) + "\n";
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << "window " << viewer.window << "; " << viewer.process->output();
    viewer.press("space", "paused");

    const std::string failed = viewer.press("p", "quib-view: cannot write");
    EXPECT_EQ(failed, "quib-view: cannot write quib-view-0001.png: No space left on device");
    EXPECT_EQ(viewer.process->output().find("saved"), std::string::npos);

    size_t mark = viewer.process->output().size();
    writeFile(space.animation(), late);
    ASSERT_FALSE(viewer.waitFor("reloaded", mark).empty()) << viewer.process->output();
    mark = viewer.process->output().size();
    const std::string dropped = viewer.press("End", "console line(s) of the runtime");
    EXPECT_NE(dropped.find("while seeking and measuring were not shown"), std::string::npos)
        << dropped;
    viewer.waitFor("frame", mark);
    EXPECT_LT(viewer.process->output().size() - mark, 4000u)
        << viewer.process->output().substr(mark, 4000);

    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
}

// The three tools report a file in the same lines: quib-check prints them,
// quib-render prints them on standard error before giving up or drawing,
// and quib-view prints what it shows. The broken files are edits of the
// game's file of the kinds the mutation table makes (tests/tools/
// MutationTableTest.cpp), each one that the checker reports.
TEST(ToolsReport, TheSameProblemsForTheSameFileInAllThreeTools)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    const std::string original = readFile(space.animation());
    std::vector<std::string> lines;
    {
        std::istringstream in(original);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    // The first line that starts with `prefix` (past line `from`).
    auto find = [&](const char* prefix, size_t from = 0) {
        for (size_t i = from; i < lines.size(); i++)
            if (lines[i].rfind(prefix, 0) == 0)
                return i;
        return lines.size();
    };
    const size_t order = find("ORDER,"), rot = find("K_ROT,"), pos = find("K_POS,", 3000);
    const size_t count = find("NUM_ANIMATIONS,"), name = find("PART_NAME,");
    const size_t scale = find("K_SCALE,", 2000), rect = find("PART_RECTANGLE,");
    const size_t part = find("PART_INDEX,", rect);
    ASSERT_LT(std::max({order, rot, pos, count, name, scale, rect, part}), lines.size());
    const struct {
        const char* kind;
        std::function<void(std::vector<std::string>&)> edit;
    } edits[] = {
        {"delete", [&](std::vector<std::string>& l) { l.erase(l.begin() + order); }},
        {"duplicate", [&](std::vector<std::string>& l) { l.insert(l.begin() + rot, l[rot]); }},
        {"swap with next", [&](std::vector<std::string>& l) { std::swap(l[part], l[part + 1]); }},
        {"mistype a number", [&](std::vector<std::string>& l) { l[pos] += "x"; }},
        {"count one too high", [&](std::vector<std::string>& l) { l[count] = "NUM_ANIMATIONS,4"; }},
        {"keyword case", [&](std::vector<std::string>& l) { l[name][0] = 'p'; }},
        {"add a field", [&](std::vector<std::string>& l) { l[scale] += ",0"; }},
        {"drop a field", [&](std::vector<std::string>& l) { l[rect].erase(l[rect].rfind(',')); }},
        {"sheet name cut", [&](std::vector<std::string>& l) { l[0].pop_back(); }},
        {"cut after the line", [&](std::vector<std::string>& l) { l.resize(rot + 1); }},
    };
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    const std::string prefix = FILE_NAME + ":";
    auto problemLines = [&](const std::string& text, const std::string& lead) {
        std::vector<std::string> found;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(lead + prefix, 0) == 0)
                found.push_back(line.substr(lead.size()));
        return found;
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.kind);
        std::vector<std::string> edited = lines;
        e.edit(edited);
        std::string text;
        for (const std::string& line : edited)
            text += line + "\n";
        writeFile(space.animation(), text);

        const ProgramRun check = runProgram(space.dir.path(), {QUIB_CHECK_BINARY, FILE_NAME});
        const std::vector<std::string> expected = problemLines(check.out, "");
        EXPECT_FALSE(expected.empty()) << "the checker says nothing";
        const ProgramRun render = runProgram(
            space.dir.path(), {QUIB_RENDER_BINARY, FILE_NAME, "CiderSheet", "idle", "-o", "out.png",
                               "--strip", "--frames", "1:1", "--scale", "0.2"});
        EXPECT_EQ(problemLines(render.err, ""), expected) << render.err;

        ViewerSession viewer(x, swaps, space);
        ASSERT_NE(viewer.window, 0u) << viewer.process->output();
        // The status line comes after the problems, whether the file loaded
        // or not. The wait only guards against a hang.
        for (int i = 0; i < 3000 && viewer.process->running(); i++) {
            const std::string& out = viewer.process->output();
            if (out.find("quib-view: nothing loaded") != std::string::npos ||
                out.find("quib-view: CiderSheet [") != std::string::npos)
                break;
            usleep(20 * 1000);
        }
        EXPECT_EQ(problemLines(viewer.process->output(), "quib-view: "), expected)
            << viewer.process->output();
        x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
        EXPECT_TRUE(viewer.process->waitForExit(GUARD_MS));
    }
}

// A skeletal figure: "b" draws its bones over it and takes them away again,
// and the status line names the events of the frame shown (the walk's far
// heel comes down on frame 8).
TEST(Viewer, DrawsTheBonesAndNamesTheEventsOfTheFrameShown)
{
    Workspace space(true);
    ASSERT_TRUE(space.ok);
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << viewer.process->output();
    viewer.press("space", "paused");
    ASSERT_FALSE(viewer.press("Left", "walk [3/3]").empty()) << viewer.process->output();
    ASSERT_EQ(frameOf(viewer.press("Home", "frame 1/")), 1);
    const Picture plain = viewer.shot();

    const std::string on = viewer.press("b", "bones");
    ASSERT_FALSE(on.empty()) << viewer.process->output();
    const Picture withBones = viewer.shot();
    EXPECT_FALSE(samePixels(plain, withBones)) << "the bones are drawn";
    // Over the figure only: the status line and the timeline stay as they were.
    EXPECT_TRUE(sameRows(plain, withBones, plain.height - 60, plain.height - 30));
    const std::string off = viewer.press("b", "frame 1/");
    EXPECT_EQ(off.find("bones"), std::string::npos) << off;
    EXPECT_TRUE(samePixels(plain, viewer.shot())) << "and taken away again";

    std::string status;
    for (int f = 2; f <= 9; f++) {
        status = viewer.press("period", "frame " + std::to_string(f) + "/");
        const bool heel = f == 8;
        EXPECT_EQ(status.find("event far_foot_down") != std::string::npos, heel) << status;
    }
    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
}

// A figure made in another editor, imported, plays in the viewer as the
// game's own does: it loads clean, its animations are there by name and its
// frames move.
TEST(Viewer, PlaysAFigureImportedFromAnotherEditor)
{
    Workspace space;
    ASSERT_TRUE(space.ok);
    const ProgramRun imported = runProgram(
        space.dir.path(), {QUIB_IMPORT_BINARY,
                           std::string(QUIB_SOURCE_DIR) +
                               "/tests/fixtures/dragonbones/mecha_1406/mecha_1406_ske.json",
                           "-o", FILE_NAME});
    ASSERT_EQ(imported.status, 0) << imported.err;
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    ViewerSession viewer(x, swaps, space);
    ASSERT_TRUE(viewer.ready()) << viewer.process->output();
    viewer.press("space", "paused");
    ASSERT_FALSE(viewer.press("Right", "walk [2/8]").empty()) << viewer.process->output();
    ASSERT_EQ(frameOf(viewer.press("Home", "frame 1/")), 1);
    const Picture first = viewer.shot();
    std::string status;
    for (int f = 2; f <= 8; f++)
        status = viewer.press("period", "frame " + std::to_string(f) + "/");
    ASSERT_EQ(frameOf(status), 8) << viewer.process->output();
    // A skeletal animation's timelines have keys of their own: its length stands
    // where a flat animation's key pair does.
    EXPECT_NE(status.find(" ms  of 1250.0 ms"), std::string::npos) << status;
    EXPECT_FALSE(samePixels(first, viewer.shot())) << "the walk moves the figure";
    EXPECT_EQ(viewer.process->output().find("error"), std::string::npos)
        << viewer.process->output();
    x.xdotool({"key", "--window", std::to_string(viewer.window), "Escape"});
    ASSERT_TRUE(viewer.process->waitForExit(GUARD_MS));
}
