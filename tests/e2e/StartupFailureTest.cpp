// Start-up failures of the real game binary, one table row each: a copy of
// the game's folder with one thing broken (or a broken platform), run with
// standard input closed and again in a pseudo-terminal. Each run must print
// exactly the failing step's line(s), the error record and the prompt, end
// with status 0, close its window before the prompt, not wait when there is
// no terminal, and in a terminal wait (without using the CPU) until Enter or
// Escape, whatever else is typed first.
//
// The image library's own error texts are asked of the library itself, in
// this process, for the same file; everything else is the game's own text.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include "tests/e2e/GameProcess.h"
#include "tests/e2e/Picture.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

const char* const TITLE = "QuibOpenGL Game";
const std::string PROMPT = "\nPress Enter or Escape to exit";
const std::string BACKGROUND = "Images/background.png";
const std::string FONT_IMAGE = "Images/FontTexture.png";
const std::string ANIMATION = "images/animation/QuibBreath1.txt";
const std::string SHEET = "images/CiderSheet.png";

// --- Making the broken copies ---------------------------------------------

void copyAssets(const std::string& to)
{
    std::filesystem::copy(QUIB_ASSETS_DIR, to, std::filesystem::copy_options::recursive);
}

void removeFile(const std::string& dir, const std::string& name)
{
    std::filesystem::remove(dir + "/" + name);
}

void truncateToHalf(const std::string& dir, const std::string& name)
{
    const std::string bytes = readFile(dir + "/" + name);
    writeFile(dir + "/" + name, bytes.substr(0, bytes.size() / 2));
}

// A picture file of the given size, all one colour.
void writePlainPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    writeRgbaPng(path, width, height, rgba);
}

// Replaces the first `from` in the animation file; returns the 1-based number
// of the line the change is on, 0 when `from` is not there.
int editAnimation(const std::string& dir, const std::string& from, const std::string& to)
{
    const std::string path = dir + "/" + ANIMATION;
    std::string text = readFile(path);
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return 0;
    text.replace(at, from.size(), to);
    writeFile(path, text);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// Keeps the animation file up to and including the first `until`; returns
// the number of lines left.
int cutAnimationAfter(const std::string& dir, const std::string& until)
{
    const std::string path = dir + "/" + ANIMATION;
    const std::string text = readFile(path);
    const size_t at = text.find(until);
    if (at == std::string::npos)
        return 0;
    const std::string kept = text.substr(0, at + until.size());
    writeFile(path, kept);
    return 1 + static_cast<int>(std::count(kept.begin(), kept.end(), '\n'));
}

// --- What the console must show ---------------------------------------------

// The image loader's line for a picture that does not load (run in the
// folder of the broken copy, so the path reads as the game passes it).
std::string imageLine(const std::string& path)
{
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        return "(" + path + " loads)";
    }
    return "Error: \"" + std::string(SDL_GetError()) + "\"\n";
}

// SDL_Init's own error text with the game's flags and one more variable set.
std::string sdlInitError(const char* name, const char* value)
{
    const char* before = getenv(name);
    const std::string saved = before != nullptr ? before : "";
    setenv(name, value, 1);
    std::string error = "(SDL started)";
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS |
                 SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) < 0)
        error = SDL_GetError();
    SDL_Quit();
    if (before != nullptr)
        setenv(name, saved.c_str(), 1);
    else
        unsetenv(name);
    return error;
}

// What the game's start-up meets with no display at all, asked of SDL in
// this process the same way: SDL falls back to its offscreen driver, whose
// EGL context GLEW (built for GLX) cannot use. Returns the game's line for
// it: the GL version and SDL's error are that context's own.
std::string offscreenContextLine()
{
    const char* const names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names) {
        if (const char* value = getenv(name))
            saved.emplace_back(name, value);
        unsetenv(name);
    }
    std::string version = "(no context)";
    std::string error;
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS |
                 SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_Window* window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        if (context != nullptr) {
            error = SDL_GetError();
            using GetString = const unsigned char* (*)(unsigned);
            const auto getString =
                reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned GL_VERSION_ENUM = 0x1F02;
            const unsigned char* text = getString != nullptr ? getString(GL_VERSION_ENUM) : nullptr;
            version = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
    SDL_Quit();
    for (const auto& entry : saved)
        setenv(entry.first.c_str(), entry.second.c_str(), 1);
    return "\"glewInit FAIL\" glewInit: 4 (no GLX display: the context is not a GLX one); "
           "GL_VERSION: " +
           version +
           "; video driver: offscreen; current context: the new one; "
           "SDL_Error: " +
           (error.empty() ? "(none)" : error) + "\n";
}

// A failure whose printed line is its message in quotes and whose message
// stays in the record.
std::string quotedFailure(const std::string& message)
{
    return "\"" + message + "\"\n" + message + PROMPT;
}

std::string loaderLineError(int line, const std::string& what)
{
    return quotedFailure("Quib file error: " + ANIMATION + " line " + std::to_string(line) + ": " +
                         what);
}

// The loader prints two lines and leaves the record to the start-up step.
std::string firstLineFailure(const std::string& keyword)
{
    return "\nData= " + keyword +
           " \nUnexpected first line while loading .TXT QuibMotion file: " + ANIMATION + " \n" +
           "quib->Load_TXT(animation_folder + \"QuibBreath1.txt\", rescale) \n" + PROMPT;
}

// The largest texture side of the GL driver the game runs on, asked of the
// driver itself through a hidden window on this process's display.
int glMaxTextureSize()
{
    static int size = 0;
    if (size > 0 || SDL_Init(SDL_INIT_VIDEO) < 0)
        return size;
    SDL_Window* window =
        SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context != nullptr) {
        using GetIntegerv = void (*)(unsigned, int*);
        const auto getIntegerv =
            reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
        const unsigned GL_MAX_TEXTURE_SIZE_ENUM = 0x0D33;
        if (getIntegerv != nullptr)
            getIntegerv(GL_MAX_TEXTURE_SIZE_ENUM, &size);
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return size;
}

// Makes `name` a picture one pixel wider than the driver takes; returns the
// texture loader's line for it.
std::string makeTooWide(const std::string& dir, const std::string& name)
{
    const int width = glMaxTextureSize() + 1;
    writePlainPng(dir + "/" + name, width, 64, 90, 140, 200);
    return "Error: \"Image is " + std::to_string(width) +
           " x 64 pixels, larger than the GL limit of " + std::to_string(width - 1) + "\"\n";
}

std::string backgroundFailure(const std::string& firstLine)
{
    return firstLine + "Can't load " + BACKGROUND + PROMPT;
}
std::string backgroundFailure()
{
    return backgroundFailure(imageLine(BACKGROUND));
}

std::string fontImageFailure(const std::string& firstLine)
{
    return firstLine + "\"Unable to load Font Image from file\"\n" + "Can't load " + FONT_IMAGE +
           PROMPT;
}
std::string fontImageFailure()
{
    return fontImageFailure(imageLine(FONT_IMAGE));
}

// The loader goes on past a sheet that does not load; start-up then stops
// on the record the image loader left.
std::string sheetFailure(const std::string& firstLine)
{
    return firstLine + "Can't load " + SHEET + PROMPT;
}
std::string sheetFailure()
{
    return sheetFailure(imageLine(SHEET));
}

// --- The table ---------------------------------------------------------------

struct FailureCase {
    FailureCase(const char* name, std::function<std::string(const std::string&)> breakIt,
                std::vector<std::string> env = {})
        : name(name), breakIt(std::move(breakIt)), env(std::move(env))
    {
    }

    const char* name;
    // Breaks the copy in `dir`; returns what the console must show, worked
    // out with `dir` as the working folder.
    std::function<std::string(const std::string& dir)> breakIt;
    std::vector<std::string> env; // after DISPLAY of the private server
};

const std::vector<FailureCase>& failureCases()
{
    static const std::vector<FailureCase> cases = {
        // The background.
        {"BackgroundMissing",
         [](const std::string& d) {
             removeFile(d, BACKGROUND);
             return backgroundFailure();
         }},
        {"BackgroundEmpty",
         [](const std::string& d) {
             writeFile(d + "/" + BACKGROUND, "");
             return backgroundFailure();
         }},
        {"BackgroundTruncated",
         [](const std::string& d) {
             truncateToHalf(d, BACKGROUND);
             return backgroundFailure();
         }},
        {"BackgroundNotAPicture",
         [](const std::string& d) {
             writeFile(d + "/" + BACKGROUND, "This is no picture.\n");
             return backgroundFailure();
         }},
        {"BackgroundTooLargeForTheDriver",
         [](const std::string& d) { return backgroundFailure(makeTooWide(d, BACKGROUND)); }},
        // The font image.
        {"FontImageMissing",
         [](const std::string& d) {
             removeFile(d, FONT_IMAGE);
             return fontImageFailure();
         }},
        {"FontImageEmpty",
         [](const std::string& d) {
             writeFile(d + "/" + FONT_IMAGE, "");
             return fontImageFailure();
         }},
        {"FontImageTruncated",
         [](const std::string& d) {
             truncateToHalf(d, FONT_IMAGE);
             return fontImageFailure();
         }},
        {"FontImageNotAPicture",
         [](const std::string& d) {
             writeFile(d + "/" + FONT_IMAGE, "GIF89a, or so it says\n");
             return fontImageFailure();
         }},
        {"FontImageTooLargeForTheDriver",
         [](const std::string& d) { return fontImageFailure(makeTooWide(d, FONT_IMAGE)); }},
        {"FontImageTooSmallForTheGrid",
         [](const std::string& d) {
             writePlainPng(d + "/" + FONT_IMAGE, 3, 3, 255, 0, 255);
             return quotedFailure("Font image too small for the glyph grid");
         }},
        // The animation file.
        {"AnimationFileMissing",
         [](const std::string& d) {
             removeFile(d, ANIMATION);
             return "\"File not found: \" + FileName\nFile not found: " + ANIMATION + PROMPT;
         }},
        {"AnimationFileEmpty",
         [](const std::string& d) {
             writeFile(d + "/" + ANIMATION, "");
             return quotedFailure("file read error");
         }},
        {"AnimationFileEndsInItsHeader",
         [](const std::string& d) {
             cutAnimationAfter(d, "ROOT_INDEX,0\n");
             return quotedFailure("file read error");
         }},
        {"AnimationFileLacksAHeaderLine",
         [](const std::string& d) {
             // Line 3 gone: the animation count is then read from the body's
             // first line, which holds a file name.
             const int line = editAnimation(d, "ROOT_INDEX,0\n", "");
             return loaderLineError(line + 1,
                                    "SPRITESHEET_FILENAME value 'CiderSheet.png' is not a number");
         }},
        {"AnimationFileTruncatedInALine",
         [](const std::string& d) {
             const int lines = cutAnimationAfter(d, "T_TRANSLATE,torso,0,4.8");
             return loaderLineError(lines, "T_TRANSLATE needs 4 values");
         }},
        {"AnimationFileIsAPicture",
         [](const std::string& d) {
             writeFile(d + "/" + ANIMATION, readFile(d + "/" + BACKGROUND));
             return firstLineFailure(""); // "\x89PNG" holds no comma: no keyword
         }},
        {"AnimationFileHasAnUnknownFirstLine",
         [](const std::string& d) {
             editAnimation(d, "SPRITESHEET_FILENAME,CiderSheet.png\nNUM_PARTS",
                           "SPRITESHEET,CiderSheet.png\nNUM_PARTS");
             return firstLineFailure("SPRITESHEET");
         }},
        {"AnimationFilePartIndexOutOfRange",
         [](const std::string& d) {
             editAnimation(d, "PART_INDEX,17\n", "PART_INDEX,18\n");
             return quotedFailure("Quib file integrity problem: part index p>=part_count");
         }},
        {"AnimationFileHasMoreAnimationsThanDeclared",
         [](const std::string& d) {
             editAnimation(d, "NUM_ANIMATIONS,3\n", "NUM_ANIMATIONS,2\n");
             return quotedFailure("Error: animation index a>=total_animations");
         }},
        {"AnimationFileHasAMalformedNumber",
         [](const std::string& d) {
             const int line = editAnimation(d, "PART_RECTANGLE,45,104,", "PART_RECTANGLE,45,x104,");
             return loaderLineError(line, "PART_RECTANGLE value 'x104' is not a number");
         }},
        // The sprite sheet the animation file names.
        {"SpriteSheetMissing",
         [](const std::string& d) {
             removeFile(d, SHEET);
             return sheetFailure();
         }},
        {"SpriteSheetEmpty",
         [](const std::string& d) {
             writeFile(d + "/" + SHEET, "");
             return sheetFailure();
         }},
        {"SpriteSheetTruncated",
         [](const std::string& d) {
             truncateToHalf(d, SHEET);
             return sheetFailure();
         }},
        {"SpriteSheetNotAPicture",
         [](const std::string& d) {
             writeFile(d + "/" + SHEET, "sheet\n");
             return sheetFailure();
         }},
        {"SpriteSheetTooLargeForTheDriver",
         [](const std::string& d) { return sheetFailure(makeTooWide(d, SHEET)); }},
        // The platform.
        {"NoDisplay",
         // The line says why GLEW refused the context: it is not a GLX one.
         [](const std::string&) { return offscreenContextLine() + "glewInit FAIL" + PROMPT; },
         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {"UnknownVideoDriver",
         [](const std::string&) {
             return "\"SDL could not initialize\" SDL_Error: " +
                    sdlInitError("SDL_VIDEODRIVER", "no_such_driver") +
                    "\nSDL could not initialize" + PROMPT;
         },
         {"SDL_VIDEODRIVER=no_such_driver"}},
    };
    return cases;
}

std::string withoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class StartupFailure : public ::testing::TestWithParam<size_t> {};

} // namespace

TEST_P(StartupFailure, PrintsTheRecordAndWaitsOnlyForEnterOrEscape)
{
    const FailureCase& c = failureCases()[GetParam()];
    XServer server;
    ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
    TempDir work;
    copyAssets(work.path());
    std::string expected;
    {
        ScopedChdir inCopy(work.path());
        expected = c.breakIt(work.path());
    }
    std::vector<std::string> env = {"DISPLAY=" + server.name()};
    env.insert(env.end(), c.env.begin(), c.env.end());

    // No terminal: the prompt is printed and the game ends at once.
    GameRunOptions closed;
    closed.workdir = work.path();
    closed.env = env;
    const GameRun run = runGame(closed);
    EXPECT_FALSE(run.timedOut) << "with standard input closed the game must not wait";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, expected);

    // A terminal: another key first, which must not end the wait, then Enter
    // or Escape (the rows take turns), which must.
    GameRunOptions terminal = closed;
    terminal.pty = true;
    terminal.keys = std::string("x") + (GetParam() % 2 == 0 ? "\r" : "\x1b");
    terminal.keyPauseMs = 400;
    terminal.stderrToPty = false;
    size_t windowsAtPrompt = 0;
    double cpuAtFirstKey = 0.0, cpuAtLastKey = 0.0;
    auto timeAtFirstKey = std::chrono::steady_clock::now();
    double waitedSeconds = 0.0;
    terminal.beforeKey = [&](int pid, size_t key) {
        if (key == 0) {
            windowsAtPrompt = server.windowsTitled(TITLE).size();
            cpuAtFirstKey = processCpuSeconds(pid);
            timeAtFirstKey = std::chrono::steady_clock::now();
        } else {
            cpuAtLastKey = processCpuSeconds(pid);
            waitedSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - timeAtFirstKey)
                    .count();
        }
    };
    const GameRun tty = runGame(terminal);
    EXPECT_EQ(withoutCarriageReturns(tty.output), expected) << "nothing typed may show";
    EXPECT_EQ(tty.keysTyped, 2u) << "the first key, 'x', ended the wait";
    EXPECT_FALSE(tty.timedOut) << "Enter or Escape did not end the wait";
    EXPECT_EQ(tty.exitStatus, 0);
    EXPECT_EQ(windowsAtPrompt, 0u) << "the game's window is still open at the prompt";
    EXPECT_GT(waitedSeconds, 0.3);
    EXPECT_LT(cpuAtLastKey - cpuAtFirstKey, 0.05)
        << "CPU used in " << waitedSeconds << " s of waiting for a key";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFailure, ::testing::Range<size_t>(0, failureCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(failureCases()[info.param].name);
                         });

// Pictures of an odd kind that still load: start-up goes on, the game runs
// and quits cleanly when its window is closed.
TEST(UsableOddAssets, TheGameRunsAndQuitsWithoutAPrompt)
{
    const struct {
        const char* name;
        std::function<void(const std::string& dir)> change;
        std::string output; // what the whole run prints
        // A check on the window's picture once the game runs (none: null).
        std::function<bool(const Picture& shot)> looksRight;
    } cases[] = {
        {"a 1 x 1 background stretched over the window",
         [](const std::string& d) { writePlainPng(d + "/" + BACKGROUND, 1, 1, 200, 40, 160); }, "",
         [](const Picture& shot) {
             // The sky's corner, away from the figure and the help text.
             const uint8_t* p = shot.pixel(900, 200);
             return std::abs(p[0] - 200) <= 4 && std::abs(p[1] - 40) <= 4 &&
                    std::abs(p[2] - 160) <= 4;
         }},
        {"a font image without the grid",
         [](const std::string& d) {
             // Every pixel its own colour: no grid line in column 3.
             std::vector<uint8_t> rgba(64 * 64 * 4);
             for (size_t i = 0; i < rgba.size(); i += 4) {
                 rgba[i] = static_cast<uint8_t>(i / 4 % 64 * 4);
                 rgba[i + 1] = static_cast<uint8_t>(i / 4 / 64 * 4);
                 rgba[i + 2] = 90;
                 rgba[i + 3] = 255;
             }
             writeRgbaPng(d + "/" + FONT_IMAGE, 64, 64, rgba);
         },
         "Error finding font hieght\n", nullptr},
        {"a 1 x 1 sprite sheet",
         [](const std::string& d) { writePlainPng(d + "/" + SHEET, 1, 1, 255, 0, 0); }, "",
         [](const Picture& shot) {
             // The figure's parts are drawn all in the sheet's one colour.
             int red = 0;
             for (int y = 300; y < 520; y++)
                 for (int x = 440; x < 560; x++) {
                     const uint8_t* p = shot.pixel(x, y);
                     red += p[0] > 230 && p[1] < 30 && p[2] < 30;
                 }
             return red > 2000;
         }},
    };
    for (const auto& c : cases) {
        XServer server;
        ASSERT_TRUE(server.ready());
        TempDir work;
        copyAssets(work.path());
        c.change(work.path());
        SwapCounter swaps;
        ASSERT_TRUE(swaps.ready());
        std::vector<std::string> env = swaps.environment();
        env.push_back("DISPLAY=" + server.name());
        GameProcess game(work.path(), env);
        const unsigned long window = server.waitForWindow(TITLE, 60000);
        ASSERT_NE(window, 0u) << c.name << ": no window; the game printed:\n" << game.output();
        // The first frames shown; the picture is looked at over a few more.
        ASSERT_TRUE(swaps.waitFrames(2)) << c.name << ": the game draws no frame";
        bool looked = c.looksRight == nullptr;
        const uint64_t lookUntil = swaps.frames() + 60;
        while (!looked && swaps.frames() < lookUntil && game.running())
            looked = c.looksRight(server.capture(window));
        EXPECT_TRUE(looked) << c.name << ": the window does not show what it should";
        // Ten frames on, it still runs.
        EXPECT_TRUE(swaps.waitFrames(10)) << c.name << ": the game stopped drawing";
        EXPECT_TRUE(game.running()) << c.name;
        ASSERT_TRUE(server.sendCloseRequest(window));
        ASSERT_TRUE(game.waitForExit(30000)) << c.name << ": closing the window did not end it";
        EXPECT_EQ(game.exitStatus(), 0) << c.name;
        EXPECT_EQ(game.output(), c.output) << c.name;
    }
}
