// The viewer's frame loop: events and keys, playback by the game's own
// QuibPlayer (stepping back through Seek_Frame), drawing through the game's
// SpriteBatch and Font, and the reload of a changed file that keeps the last
// good version (and the last good sheet) on screen when the new one does not
// load.
#include "tools/quib-view/Viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>

#include "anim/DrawnParts.h"
#include "anim/GameFigureTuning.h"
#include "anim/QuibClock.h"
#include "base/LogSink.h"
#include "render/CornerBox.h"
#include "render/SpriteBatch.h"
#include "tools/animtools/DiagnosticText.h"
#include "tools/animtools/PngFile.h"
#include "tools/animtools/TextFit.h"
#include "tools/quib-check/FileCheck.h"
#include "tools/quib-view/BoneOverlay.h"

namespace {

const char* const TITLE_PREFIX = "quib-view - ";
const int MIN_SPEED_TENTHS = 1;
const int MAX_SPEED_TENTHS = 80;
const glm::vec4 TEXT_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 PROBLEM_COLOUR(1.0f, 0.35f, 0.3f, 1.0f);
const glm::vec4 WARNING_COLOUR(1.0f, 0.85f, 0.3f, 1.0f);
const glm::vec4 PANEL_COLOUR(0.0f, 0.0f, 0.0f, 0.7f);
// Outline colours, one per drawing position in turn.
const glm::vec4 OUTLINE_COLOURS[] = {
    {1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.9f, 0.2f, 1.0f}, {0.3f, 0.5f, 1.0f, 1.0f},
    {1.0f, 0.9f, 0.1f, 1.0f}, {1.0f, 0.3f, 1.0f, 1.0f}, {0.1f, 0.9f, 0.9f, 1.0f},
};
// Onion skin: frames this far before (reddish) and after (greenish), fading.
const int ONION_FRAMES[] = {-6, -3, 3, 6};
const float ONION_ALPHA[] = {0.2f, 0.35f, 0.35f, 0.2f};
// Lines of problems shown at the top at least; as many as fill the upper
// half of the window when there is room. The terminal gets them all.
const int MIN_PROBLEM_LINES = 6;
// Frames between two looks at the file and its sheet while something plays.
const long long POLL_FRAMES = 15;
// While nothing is loaded, the longest wait for an event before the next
// look at the file (nothing is drawn meanwhile).
const int IDLE_POLL_MS = 250;
const float TIMELINE_HEIGHT = 16.0f;
const float TRANSITION_GRAPH_HEIGHT = 90.0f;
// Frames a transition goes on after its mix (or cut).
const long long FRAMES_AFTER_MIX = 20;
// Frames walked at most: through a transition, and through an animation
// played alone for its largest move.
const long long TRANSITION_LIMIT = 3000;

const char* const HELP = "h          this help\n"
                         "Left/Right previous / next animation\n"
                         "Up/Down    previous / next figure\n"
                         "Space      pause / play\n"
                         ", .        one frame back / forward (pauses)\n"
                         "[ ]        previous / next key\n"
                         "Home/End   first / last frame\n"
                         "- + 0      speed down / up a tenth, speed 1\n"
                         "t          the game's rates and offsets\n"
                         "v          the game's stage, scale, position\n"
                         "n          onion skin\n"
                         "x          transition: this animation at this\n"
                         "           frame, then Left/Right pick the next;\n"
                         "           [ ] move the switch, , . step\n"
                         "m          mirror\n"
                         "o          outlines; the part under the pointer\n"
                         "b          bones, joints and IK targets\n"
                         "g          ground line\n"
                         "p          screenshot (PNG)\n"
                         "wheel/drag zoom / pan, f or r fits\n"
                         "timeline   click or drag to scrub; keys below,\n"
                         "           events above\n"
                         "Esc        quit";

// Seeking and measuring run the runtime over many frames at once; a line it
// prints on every frame (the clock's "timer is less than t1" on a broken
// file) would flood the console. While one of these lives the lines are
// only counted, and one line says how many there were.
class QuietRuntime {
public:
    explicit QuietRuntime(const char* doing) : doing(doing) { lines.discard = true; }
    ~QuietRuntime()
    {
        lines.stop();
        if (lines.droppedLines > 0) {
            printf("quib-view: %lld console line(s) of the runtime while %s not shown\n",
                   lines.droppedLines, doing);
            fflush(stdout);
        }
    }
    QuietRuntime(const QuietRuntime&) = delete;
    QuietRuntime& operator=(const QuietRuntime&) = delete;

private:
    const char* doing;
    LogCapture lines;
};

// Needs a current GL context. Used for the one-texel white picture that panels and lines are
// tinted from and for the 2 x 2 checkerboard.
void makeTexture(Texture& texture, int w, int h, const std::vector<unsigned char>& rgba)
{
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter reads mipmaps, and with level 0 alone uploaded the texture
    // would count as incomplete. Nearest also keeps the checkerboard's squares sharp when they are
    // enlarged.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Repeat is what lets Draw ask for a source rectangle far larger than the 2 x 2 checkerboard
    // and get it tiled over the window.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.width = w;
    texture.height = h;
}

// Point in a convex quadrilateral of either winding.
bool insideQuad(const glm::vec2 (&corners)[4], glm::vec2 p)
{
    // Each edge's cross product tells on which side of it the point lies; inside, the signs agree
    // whichever way the corners run. For the unit square (0,0) (1,0) (1,1) (0,1), the point (0.5,
    // 0.5) gives 0.5 four times, while (2, 0.5) gives 0.5 on the first edge and -1 on the second,
    // so it is outside. A point exactly on an edge gives 0, which counts for neither side and so
    // as inside.
    int positive = 0, negative = 0;
    for (int c = 0; c < 4; c++) {
        const glm::vec2 a = corners[c], b = corners[(c + 1) % 4];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive += cross > 0.0f;
        negative += cross < 0.0f;
    }
    return positive == 0 || negative == 0;
}

std::string frameText(double frame)
{
    // A whole frame prints as "12", a place between two frames as "12.50", so the status line
    // shows when a paused pose no longer sits on a frame.
    char text[32];
    if (frame == std::floor(frame))
        snprintf(text, sizeof text, "%lld", static_cast<long long>(frame));
    else
        snprintf(text, sizeof text, "%.2f", frame);
    return text;
}

} // namespace

Viewer::Viewer() : batch(new SpriteBatch) {}

Viewer::~Viewer()
{
    Dispose();
}

const char* Viewer::Keys()
{
    return HELP;
}

bool Viewer::Init(const std::string& path, const std::string& backgroundPath,
                  const std::string& fontPath, const std::string& gameBackgroundPath)
{
    // The window comes first because the batch, the font and the textures need its GL context. A
    // false return can leave some of them made; Dispose, also called by the destructor, clears up
    // from there.
    this->path = path;
    const std::string title = TITLE_PREFIX + path;
    if (!window.Init(width, height, title.c_str(), false, false))
        return false;
    // Set as soon as the window exists, not at the end: Dispose does nothing while this is false,
    // so a failure further down would otherwise leave the window open.
    windowOpen = true;
    SDL_SetWindowResizable(window.window, SDL_TRUE);
    limiter.init(60.0f);
    if (!batch->Init(width, height)) {
        fprintf(stderr, "quib-view: the sprite batch does not start\n");
        return false;
    }
    if (!font.Build_Font_From_Image(fontPath)) {
        fprintf(stderr, "quib-view: no font image at %s\n", fontPath.c_str());
        return false;
    }
    makeTexture(white, 1, 1, {255, 255, 255, 255});
    makeTexture(checker, 2, 2,
                {150, 150, 150, 255, 105, 105, 105, 255, 105, 105, 105, 255, 150, 150, 150, 255});
    if (!backgroundPath.empty()) {
        if (!background.Load(backgroundPath)) {
            fprintf(stderr, "quib-view: cannot load the background %s\n", backgroundPath.c_str());
            return false;
        }
        // A background named by the caller starts the viewer on the game's stage. This has to be
        // settled before Reload, which picks the file's scale by it.
        onStage = true;
    } else {
        // Without the game's picture the stage shows the checkerboard.
        LogCapture quiet;
        quiet.discard = true;
        background.Load(gameBackgroundPath);
    }
    // Reload runs before Fit because Fit works from boxSize, which Select measures during the
    // reload. A file that does not load is no failure of Init: its problems are shown, and the
    // loop loads it again once it changes.
    Reload();
    Fit();
    ReportStatus();
    return true;
}

void Viewer::Dispose()
{
    // Makes a second call harmless, so Dispose can be called by hand and again by the destructor.
    // The window goes last because releasing the GL objects needs its context.
    if (!windowOpen)
        return;
    windowOpen = false;
    file.reset();
    font.Dispose();
    white.Dispose();
    checker.Dispose();
    background.Dispose();
    batch->Dispose();
    window.destroy();
}

void Viewer::Run()
{
    bool quit = false;
    while (!quit) {
        limiter.begin();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HandleEvent(event, quit);
            redraw = true;
        }
        // With nothing loaded nothing moves: the loop draws only what
        // changed and otherwise waits for an event or the next look at the
        // file.
        const bool idle = !file;
        if (idle || passes % POLL_FRAMES == 0)
            CheckForChanges();
        if (!paused && !idle)
            StepForward();
        // A hidden or minimised window shows nothing, so nothing is drawn
        // into it (as in the game); it is drawn again once shown.
        if (window.visible() && (!idle || redraw)) {
            Draw();
            window.swap();
            redraw = false;
        }
        passes++;
        limiter.end();
        if (idle && !quit)
            SDL_WaitEventTimeout(nullptr, IDLE_POLL_MS);
    }
}

void Viewer::HandleEvent(const SDL_Event& event, bool& quit)
{
    switch (event.type) {
    case SDL_QUIT:
        quit = true;
        break;
    case SDL_WINDOWEVENT:
        window.handleWindowEvent(event);
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            width = std::max(1, event.window.data1);
            height = std::max(1, event.window.data2);
            glViewport(0, 0, width, height);
            Fit();
            ReportStatus();
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            quit = true;
        else
            HandleKey(event.key.keysym.sym);
        break;
    case SDL_MOUSEWHEEL:
        if (onStage)
            break;
        if (event.wheel.y > 0)
            zoom = std::min(zoom * 1.25f, 16.0f);
        else if (event.wheel.y < 0)
            zoom = std::max(zoom / 1.25f, 0.125f);
        ReportStatus();
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            const glm::vec4 bar = TimelineRect();
            if (player.playing && event.button.y >= bar.y - 4.0f &&
                event.button.y <= bar.y + bar.w + 4.0f) {
                scrubbing = true;
                paused = true;
                QuietRuntime quiet("seeking was");
                if (transition)
                    ShowTransitionStep(TimelineFrame(event.button.x));
                else
                    SeekTo(TimelineFrame(event.button.x));
                ReportStatus();
            } else if (!onStage) {
                dragging = true;
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            dragging = scrubbing = false;
        break;
    case SDL_MOUSEMOTION:
        pointer = glm::ivec2(event.motion.x, event.motion.y);
        if (scrubbing && transition) {
            QuietRuntime quiet("seeking was");
            const long long target = TimelineFrame(event.motion.x);
            if (target != step) {
                ShowTransitionStep(target);
                ReportStatus();
            }
        } else if (scrubbing) {
            QuietRuntime quiet("seeking was");
            const long long target = TimelineFrame(event.motion.x);
            if (target != frame || frameExact != static_cast<double>(frame)) {
                SeekTo(target);
                ReportStatus();
            }
        } else if (dragging) {
            pan += glm::vec2(static_cast<float>(event.motion.xrel),
                             static_cast<float>(event.motion.yrel)) /
                   zoom;
        }
        break;
    default:
        break;
    }
}

void Viewer::HandleKey(SDL_Keycode key)
{
    // A key seeks, measures or rebuilds at most once.
    QuietRuntime quiet("seeking and measuring were");
    notice.clear();
    if (transition && HandleTransitionKey(key)) {
        ReportStatus();
        return;
    }
    const int figureCount = file ? static_cast<int>(file->figures.size()) : 0;
    const int animationCount =
        figureCount > 0 ? static_cast<int>(file->figures[figureIndex].animations.size()) : 0;

    switch (key) {
    case SDLK_RIGHT:
        if (animationCount > 0)
            Select(figureIndex, (animationIndex + 1) % animationCount, 0);
        break;
    case SDLK_LEFT:
        if (animationCount > 0)
            Select(figureIndex, (animationIndex + animationCount - 1) % animationCount, 0);
        break;
    case SDLK_DOWN:
        if (figureCount > 0)
            Select((figureIndex + 1) % figureCount, 0, 0);
        break;
    case SDLK_UP:
        if (figureCount > 0)
            Select((figureIndex + figureCount - 1) % figureCount, 0, 0);
        break;
    case SDLK_SPACE:
        paused = !paused;
        break;
    case SDLK_PERIOD:
        paused = true;
        StepForward();
        break;
    case SDLK_COMMA:
        paused = true;
        StepBack();
        break;
    case SDLK_LEFTBRACKET:
        paused = true;
        JumpToKey(-1);
        break;
    case SDLK_RIGHTBRACKET:
        paused = true;
        JumpToKey(1);
        break;
    case SDLK_HOME:
        SeekTo(1);
        break;
    case SDLK_END:
        // A loop's last frame starts it again; the one before is nearest its last key.
        SeekTo(Looping() && playFrames > 1 ? playFrames - 1 : playFrames);
        break;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
        SetSpeed(speedTenths + 1);
        break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        SetSpeed(speedTenths - 1);
        break;
    case SDLK_0:
        SetSpeed(10);
        break;
    case SDLK_t:
        tuned = !tuned;
        Select(figureIndex, animationIndex, frame);
        break;
    case SDLK_v:
        onStage = !onStage;
        Reload(); // lengths at the game's scale, or in design pixels
        Fit();
        break;
    case SDLK_n:
        onion = !onion;
        break;
    case SDLK_x:
        // The animation on screen at this frame is A; B is the next one.
        if (!player.playing || animationCount == 0)
            break;
        transition = true;
        paused = true;
        fromAnimation = animationIndex;
        fromPhase = std::max(1LL, static_cast<long long>(std::llround(frameExact)));
        toAnimation = (animationIndex + 1) % animationCount;
        BuildTransition();
        ShowTransitionStep(0);
        Fit(); // room for the graph
        break;
    case SDLK_m:
        // Mirroring negates x last of all, so the pose on screen is
        // mirrored as it stands, also between two frames.
        mirrored = !mirrored;
        player.mirrored = mirrored;
        for (Final& F : player.finals)
            for (glm::vec2& c : F.corners)
                c.x = -c.x;
        break;
    case SDLK_b:
        bones = !bones;
        break;
    case SDLK_o:
        outlines = !outlines;
        hovered = -1;
        break;
    case SDLK_g:
        ground = !ground;
        break;
    case SDLK_h:
        help = !help;
        break;
    case SDLK_f:
    case SDLK_r:
        Fit();
        break;
    case SDLK_p:
        // Drawn now so the picture is this frame as shown.
        Draw();
        SaveScreenshot();
        break;
    default:
        return;
    }
    ReportStatus();
}

void Viewer::CheckForChanges()
{
    const FigureFile::Stamp now = FigureFile::Stamp_Of(path);
    const FigureFile::Stamp sheetNow =
        file ? FigureFile::Stamp_Of(file->sheetPath) : FigureFile::Stamp();
    if (now == fileStamp && (!file || sheetNow == sheetStamp)) {
        waiting = false;
        return;
    }
    // A file (or sheet) still being written is left alone until it reads
    // the same on two looks in a row: an editor's save in pieces, or a copy
    // that has not finished, is never taken for a version of its own.
    if (!waiting || now != pendingStamp || sheetNow != pendingSheetStamp) {
        waiting = true;
        pendingStamp = now;
        pendingSheetStamp = sheetNow;
        return;
    }
    waiting = false;
    Reload();
}

void Viewer::Reload()
{
    QuietRuntime quiet("loading and measuring were");
    redraw = true;
    const FigureFile::Stamp before = FigureFile::Stamp_Of(path);
    std::unique_ptr<FigureFile> fresh(new FigureFile);
    const glm::vec2 scale = onStage ? GameFigureTuning::Scale() : glm::vec2(1.0f);
    const bool ok = fresh->Load(path, scale.x);
    if (FigureFile::Stamp_Of(path) != before) {
        // Changed while it was read: looked at again once it stands still.
        waiting = true;
        pendingStamp = FigureFile::Stamp_Of(path);
        pendingSheetStamp = file ? FigureFile::Stamp_Of(file->sheetPath) : FigureFile::Stamp();
        return;
    }
    fileStamp = before;
    // Only the set, the figures and the problem lines are kept.
    fresh->Drop_Check_Records();
    problems = fresh->problems;
    problemIsError = fresh->errorAt;
    errorCount = fresh->errors;
    warningCount = fresh->warnings;
    showingLastGood = !ok && file;
    if (!ok) {
        // The last good version stays on screen, with the problems over it;
        // the terminal gets every line quib-check prints for it.
        for (const std::string& line : problems)
            printf("quib-view: %s\n", line.c_str());
        if (showingLastGood)
            printf("quib-view: showing the last good version\n");
        fflush(stdout);
        if (file)
            sheetStamp = FigureFile::Stamp_Of(file->sheetPath);
        return;
    }
    // A sheet that does not load leaves the last good one on screen (the
    // rectangles are in sheet pixels, so they still find their parts).
    keptSheet = false;
    if (!fresh->sheetLoaded && file && file->set.sheet.id != 0 &&
        fresh->sheetPath == file->sheetPath) {
        Texture& kept = file->set.sheet;
        fresh->set.sheet.id = kept.id;
        fresh->set.sheet.width = kept.width;
        fresh->set.sheet.height = kept.height;
        fresh->sheetLoaded = true;
        kept.id = 0;
        keptSheet = true;
    }
    // Keep figure, animation and frame by name where they still exist. The
    // names chosen last are kept through a version without them, so the
    // next one that has them again shows them again.
    const std::string figureName = chosenFigure, animationName = chosenAnimation;
    std::string fromName, toName;
    if (file && transition && figureIndex < static_cast<int>(file->figures.size())) {
        const auto& names = file->figures[figureIndex].animations;
        fromName = names[fromAnimation];
        toName = names[toAnimation];
    }
    const bool first = !file;
    // The old version goes as soon as the new one is complete.
    file = std::move(fresh);
    everLoaded = true;
    sheetStamp = FigureFile::Stamp_Of(file->sheetPath);
    untuned.clear();
    for (const QuibAnimation& A : file->set.animations)
        untuned.emplace_back(A.rate, A.offset);
    int f = file->Find_Figure(figureName);
    int a = 0;
    if (f < 0) {
        f = 0;
    } else {
        const auto& names = file->figures[f].animations;
        const auto found = std::find(names.begin(), names.end(), animationName);
        a = found == names.end() ? 0 : static_cast<int>(found - names.begin());
    }
    const bool found = f < static_cast<int>(file->figures.size()) &&
                       file->figures[f].name == figureName &&
                       a < static_cast<int>(file->figures[f].animations.size()) &&
                       file->figures[f].animations[a] == animationName;
    Select(f, a, first ? 0 : frame);
    if (!found && !first) {
        chosenFigure = figureName;
        chosenAnimation = animationName;
    }
    if (transition) {
        // The same transition in the new version, where it still exists.
        transition = false;
        if (figureIndex < static_cast<int>(file->figures.size()) &&
            file->figures[figureIndex].name == figureName) {
            const auto& names = file->figures[figureIndex].animations;
            const auto from = std::find(names.begin(), names.end(), fromName);
            const auto to = std::find(names.begin(), names.end(), toName);
            transition = from != names.end() && to != names.end();
            fromAnimation = static_cast<int>(from - names.begin());
            toAnimation = static_cast<int>(to - names.begin());
        }
        if (transition) {
            BuildTransition();
            ShowTransitionStep(std::min(step, transitionFrames));
        }
    }
    printf("quib-view: %s %s\n", first ? "loaded" : "reloaded", path.c_str());
    for (const std::string& line : problems)
        printf("quib-view: %s\n", line.c_str());
    if (keptSheet)
        printf("quib-view: showing the last sheet that loaded\n");
    ReportStatus();
}

void Viewer::ApplyTuning()
{
    if (!file)
        return;
    std::vector<QuibAnimation>& animations = file->set.animations;
    // Back to the file's own values first. This makes the call repeatable: tuning is laid over
    // what was loaded rather than over an earlier tuning, and with tuning off this is all that is
    // left to do.
    for (size_t i = 0; i < animations.size() && i < untuned.size(); i++) {
        animations[i].rate = untuned[i].first;
        animations[i].offset = untuned[i].second;
    }
    if (!tuned || file->figures.empty())
        return;
    // The game tunes its figure's animations as looked up through its
    // player; here the figure on screen stands in for it.
    QuibPlayer probe;
    // The probe is given the set itself, so what the tuning changes through it lands in the
    // animations the viewer plays. It has no batch because it is not drawn.
    probe.Init(file->figures[figureIndex].name, glm::vec2(0.0f), &file->set, nullptr);
    LogCapture quiet;
    quiet.discard = true;
    GameFigureTuning::Apply(probe);
    // The offsets are in the game's screen pixels; off the stage the file
    // is in design pixels.
    if (!onStage)
        for (size_t i = 0; i < animations.size() && i < untuned.size(); i++)
            if (animations[i].offset != untuned[i].second)
                animations[i].offset /= GameFigureTuning::Scale();
}

void Viewer::Select(int figure, int animation, long long atFrame)
{
    figureIndex = figure;
    animationIndex = animation;
    if (!file || figure >= static_cast<int>(file->figures.size()) ||
        animation >= static_cast<int>(file->figures[figure].animations.size())) {
        player = QuibPlayer();
        frame = 0;
        frameExact = 0.0;
        playFrames = 1;
        keyFrames.clear();
        return;
    }
    ApplyTuning();
    const FigureEntry& entry = file->figures[figure];
    chosenFigure = entry.name;
    chosenAnimation = entry.animations[animation];
    player.Init(entry.name, glm::vec2(0.0f), &file->set, batch.get());
    player.Set_Animation(entry.animations[animation], mirrored);
    player.speed = speedTenths / 10.0f;
    playFrames = FigureFile::Frames_Per_Play(player);
    FindKeyFrames();

    // Centre of the figure's box over (at most 600 frames of) one
    // play-through. Parts placed out of reach (or at infinity) are left out,
    // so the rest of the figure stays in view.
    QuibPlayer probe = player;
    probe.mirrored = false;
    CornerBox box;
    for (long long k = 1; k <= std::min(playFrames, 600LL); k++) {
        probe.Animate();
        addDrawnCorners(box, probe);
    }
    boxCentre = box.Centre();
    boxSize = box.Empty() ? glm::vec2(0.0f) : box.hi - box.lo;

    SeekTo(std::max(1LL, std::min(atFrame, playFrames)));
}

void Viewer::FindKeyFrames()
{
    keyFrames.clear();
    if (!player.playing || player.anim_index < 0 ||
        player.anim_index >= static_cast<int>(file->set.animations.size()))
        return;
    // The clock the player runs, frame by frame over one play-through.
    QuibClock clock(&file->set.animations[player.anim_index], player.speed);
    clock.Restart();
    int previous = -1;
    const long long walked = std::min(playFrames, 200000LL);
    for (long long k = 1; k <= walked; k++) {
        clock.Step();
        if (clock.current_key != previous)
            keyFrames.push_back(k);
        previous = clock.current_key;
    }

    // A skeletal animation's events, from one play-through of a player of
    // its own started as this one was.
    eventFrames.clear();
    if (file->set.animations[player.anim_index].skeletal < 0)
        return;
    QuibPlayer probe;
    probe.Init(player.name, glm::vec2(0.0f), &file->set, nullptr);
    probe.speed = player.speed;
    probe.Set_Animation(file->figures[figureIndex].animations[animationIndex], false);
    for (long long k = 1; k <= walked; k++) {
        probe.Animate();
        for (const QuibEvent& e : probe.Events())
            eventFrames.emplace_back(k, std::string(e.name));
    }
}

void Viewer::StepForward()
{
    if (!player.playing)
        return;
    if (transition) {
        // The transition plays in a loop: after its last frame, the switch again.
        if (step == 0 || step >= transitionFrames) {
            ShowTransitionStep(step == 0 ? 1 : 0); // the switch, or back to it
        } else {
            // Past the switch, the player on screen is already running B, so one more Animate
            // gives the same pose as a replay to the next step, without the cost of one.
            player.Animate();
            step++;
        }
        return;
    }
    if (frameExact != static_cast<double>(frame)) {
        // Between two frames (the speed changed while paused): on to the next.
        const long long next = static_cast<long long>(std::floor(frameExact)) + 1;
        SeekTo(next > playFrames ? (Looping() ? 1 : playFrames) : next);
        return;
    }
    player.Animate();
    // The frame counts within one play-through: a loop starts again at 1 (its
    // states repeat exactly), a held last key stays the last frame.
    frame++;
    // With 40 frames in a play-through, the step after 40 is frame 1 in a loop, and stays 40
    // otherwise.
    if (frame > playFrames)
        frame = Looping() ? 1 : playFrames;
    frameExact = static_cast<double>(frame);
}

void Viewer::StepBack()
{
    if (transition) {
        // Goes round the other way than StepForward: back from step 0 is the last step.
        ShowTransitionStep(step > 0 ? step - 1 : transitionFrames);
        return;
    }
    // Back from the first frame of a loop goes to its last one.
    const long long target = static_cast<long long>(std::ceil(frameExact)) - 1;
    SeekTo(target >= 1 ? target : Looping() ? playFrames : 1);
}

void Viewer::JumpToKey(int direction)
{
    if (keyFrames.empty())
        return;
    // Compared strictly with the exact place, so a jump from a key frame moves on to its
    // neighbour. With keys at 1, 10 and 25, frame 12 goes to 25 or back to 10, and 10 goes back to
    // 1. Past the last key a loop wraps to the first; an animation that holds its end stays at 25.
    long long target = -1;
    if (direction > 0) {
        for (long long k : keyFrames)
            if (static_cast<double>(k) > frameExact) {
                target = k;
                break;
            }
        if (target < 0)
            target = Looping() ? keyFrames.front() : keyFrames.back();
    } else {
        for (auto k = keyFrames.rbegin(); k != keyFrames.rend(); ++k)
            if (static_cast<double>(*k) < frameExact) {
                target = *k;
                break;
            }
        if (target < 0)
            target = Looping() ? keyFrames.back() : keyFrames.front();
    }
    SeekTo(target);
}

// Asks the player rather than the viewer's own indices, as the player's animation index counts
// within the whole set and animationIndex only within the figure. An emptied player or an index
// out of range counts as not looping.
bool Viewer::Looping() const
{
    const QuibMotion* set = player.quib;
    return set != nullptr && player.anim_index >= 0 &&
           player.anim_index < static_cast<int>(set->animations.size()) &&
           set->animations[player.anim_index].looping;
}

void Viewer::SetSpeed(int tenths)
{
    tenths = std::clamp(tenths, MIN_SPEED_TENTHS, MAX_SPEED_TENTHS);
    if (tenths == speedTenths)
        return;
    // Frames count at the playing speed: the same moment of the animation is
    // a different frame at another speed, and one play-through another length.
    const double moment = frameExact * speedTenths / tenths;
    speedTenths = tenths;
    player.speed = speedTenths / 10.0f;
    if (!player.playing)
        return;
    playFrames = FigureFile::Frames_Per_Play(player);
    FindKeyFrames();
    if (!paused) {
        // While playing, the pose moves on anyway, so the nearest whole frame is near enough and
        // keeps the counting in whole numbers.
        SeekTo(std::max(1LL, std::min(static_cast<long long>(std::llround(moment)), playFrames)));
        return;
    }
    // Paused, the pose stays as it is and the frame number says where it
    // stands at the new speed, between two frames when it falls there.
    frameExact = std::clamp(moment, 1.0, static_cast<double>(playFrames));
    const double nearest = std::round(frameExact);
    // Multiplying and dividing can leave a whole frame off by a tiny amount. StepForward compares
    // frameExact with frame exactly, so such a value is snapped; otherwise the next step would be
    // taken as one from between two frames.
    if (std::fabs(frameExact - nearest) < 1e-6)
        frameExact = nearest;
    // Rounded down, so a pose between two frames is held as the earlier frame here and the true
    // place in frameExact. The two are equal just when the pose sits on a frame.
    frame = static_cast<long long>(std::floor(frameExact));
}

// Keeps the player, frame and frameExact together; moving the player without them would make the
// status line and the timeline wrong. There is no range check here: callers pass a frame from 1 to
// playFrames.
void Viewer::SeekTo(long long target)
{
    if (!player.playing)
        return;
    // Has to be set before the seek, which works out the pose with it.
    player.mirrored = mirrored;
    player.Seek_Frame(target);
    frame = target;
    frameExact = static_cast<double>(target);
}

void Viewer::Fit()
{
    pan = glm::vec2(0.0f);
    // The figure's box over one play-through fills most of the room between
    // the status lines.
    const float roomX = width * 0.85f;
    const float roomY =
        std::max(1.0f, height - 2.0f * (TextLine() + TimelineRect().w + 12.0f)) * 0.9f;
    float fit = 2.0f;
    if (boxSize.x > 0.0f || boxSize.y > 0.0f)
        fit = std::min(boxSize.x > 0.0f ? roomX / boxSize.x : 16.0f,
                       boxSize.y > 0.0f ? roomY / boxSize.y : 16.0f);
    if (!std::isfinite(fit))
        fit = 2.0f;
    zoom = std::clamp(fit, 0.125f, 16.0f);
}

bool Viewer::HandleTransitionKey(SDL_Keycode key)
{
    const int count = static_cast<int>(file->figures[figureIndex].animations.size());
    switch (key) {
    case SDLK_x:
        // Back to A, at the frame it switched from.
        transition = false;
        Select(figureIndex, fromAnimation, fromPhase);
        paused = true;
        Fit();
        return true;
    case SDLK_RIGHT:
    case SDLK_LEFT:
        toAnimation = (toAnimation + (key == SDLK_RIGHT ? 1 : count - 1)) % count;
        break;
    case SDLK_RIGHTBRACKET:
    case SDLK_LEFTBRACKET: {
        // The switch a frame later or earlier in A's play-through.
        QuibPlayer a;
        StartPlayer(a, fromAnimation);
        const long long frames = FigureFile::Frames_Per_Play(a);
        fromPhase += key == SDLK_RIGHTBRACKET ? 1 : -1;
        if (fromPhase > frames)
            fromPhase = 1;
        if (fromPhase < 1)
            fromPhase = frames;
        break;
    }
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_n:
        return true; // one figure, no onion skin in a transition
    case SDLK_HOME:
        ShowTransitionStep(0);
        return true;
    case SDLK_END:
        ShowTransitionStep(transitionFrames);
        return true;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
    case SDLK_0:
        speedTenths = std::clamp(key == SDLK_0                               ? 10
                                 : key == SDLK_MINUS || key == SDLK_KP_MINUS ? speedTenths - 1
                                                                             : speedTenths + 1,
                                 MIN_SPEED_TENTHS, MAX_SPEED_TENTHS);
        break;
    case SDLK_t:
        tuned = !tuned;
        ApplyTuning();
        break;
    case SDLK_m:
        mirrored = !mirrored;
        break;
    default:
        return false; // as outside the mode
    }
    BuildTransition();
    ShowTransitionStep(std::min(step, transitionFrames));
    return true;
}

// The one way the transition code starts a player, so that measuring and showing agree on set,
// mirroring and speed. The player points into the loaded file and must not be used after a reload.
void Viewer::StartPlayer(QuibPlayer& p, int animation) const
{
    const FigureEntry& entry = file->figures[figureIndex];
    p.Init(entry.name, glm::vec2(0.0f), &file->set, batch.get());
    p.Set_Animation(entry.animations[animation], mirrored);
    p.speed = speedTenths / 10.0f;
}

float Viewer::LargestMove(const QuibPlayer& before, const QuibPlayer& after)
{
    // Parts are matched by the part shown, each drawn one taking the first
    // unmatched drawing of the same part in the frame before, as a mix
    // matches them.
    std::vector<const Final*> earlier;
    // Pointers into before.finals, good for as long as the caller's player lives. A matched entry
    // is set to null below, so that a part drawn twice is paired with two different drawings and
    // not twice with the same one.
    forEachDrawn(before, [&](int, const Final& F) { earlier.push_back(&F); });
    float largest = 0.0f;
    forEachDrawn(after, [&](int, const Final& F) {
        for (const Final*& E : earlier) {
            if (E == nullptr || E->part != F.part)
                continue;
            // The distance a corner travelled: 3 across and 4 down count as 5. A part with no
            // partner in the frame before adds nothing, so one that appears does not count as a
            // jump.
            for (int c = 0; c < 4; c++)
                largest = std::max(largest, glm::length(F.corners[c] - E->corners[c]));
            E = nullptr;
            break;
        }
    });
    return largest;
}

float Viewer::LargestMoveAlone(int animation) const
{
    // One play-through and the step into the next.
    QuibPlayer p;
    StartPlayer(p, animation);
    const long long frames = std::min(FigureFile::Frames_Per_Play(p), TRANSITION_LIMIT);
    // Goes to the first frame before anything is compared, so the loop measures 1 to 2, 2 to 3 and
    // so on. The move from the untouched starting state to frame 1 is not a move of the animation.
    p.Animate();
    float largest = 0.0f;
    for (long long k = 1; k <= frames; k++) {
        const QuibPlayer before = p;
        p.Animate();
        largest = std::max(largest, LargestMove(before, p));
    }
    return largest;
}

// Plays the transition once without drawing, to find its length, its mix and the move into each
// frame. It must run again after a change to A, B, the switch frame, speed, tuning or mirroring;
// ShowTransitionStep relies on its transitionFrames.
void Viewer::BuildTransition()
{
    const FigureEntry& entry = file->figures[figureIndex];
    // First, because rates and offsets affect the moves measured below.
    ApplyTuning();
    aloneMove = std::max(LargestMoveAlone(fromAnimation), LargestMoveAlone(toAnimation));

    QuibPlayer p;
    StartPlayer(p, fromAnimation);
    p.Seek_Frame(fromPhase);
    p.Set_Animation(entry.animations[toAnimation], mirrored);
    const bool mixing = p.Mixing();
    moves.clear();
    mixFrames = 0;
    // How long a mix lasts is found by playing it, so the end starts at the limit and is pulled in
    // when the mix is over: one done at frame 8 gives 28 frames. A cut needs no search and takes 1
    // + 20 = 21.
    long long last = mixing ? TRANSITION_LIMIT : 1 + FRAMES_AFTER_MIX;
    for (long long t = 1; t <= last; t++) {
        const QuibPlayer before = p;
        p.Animate();
        // Entry t - 1 holds the move into step t. The graph and the status line count on this
        // shift by one.
        moves.push_back(LargestMove(before, p));
        if (mixing && mixFrames == 0 && !p.Mixing()) {
            mixFrames = t;
            last = std::min(TRANSITION_LIMIT, t + FRAMES_AFTER_MIX);
        }
    }
    // At least one frame is played in either case, so the list is not empty and the largest
    // element below can be read.
    transitionFrames = static_cast<long long>(moves.size());

    // The figures on the console: the largest move against the largest in
    // either animation alone (a transition that does not pop stays within
    // 1.25 times that, or 2 px), and every frame's.
    const auto top = std::max_element(moves.begin(), moves.end());
    // DrawTransitionGraph works out its limit with the same formula; the two must be changed
    // together. With 4 px alone the limit is 5 px; with 1 px, 1.25 is raised to the floor of 2 px.
    const float limit = std::max(1.25f * aloneMove, 2.0f);
    printf("quib-view: transition %s@%lld -> %s: %s; largest corner move %.2f px at frame %lld "
           "(alone %.2f px, limit %.2f px)\n",
           entry.animations[fromAnimation].c_str(), fromPhase,
           entry.animations[toAnimation].c_str(),
           mixFrames > 0 ? ("mix " + std::to_string(mixFrames) + " frames").c_str() : "cut",
           static_cast<double>(*top), static_cast<long long>(top - moves.begin()) + 1,
           static_cast<double>(aloneMove), static_cast<double>(limit));
    std::string series;
    for (float m : moves) {
        char number[24];
        snprintf(number, sizeof number, " %.2f", static_cast<double>(m));
        series += number;
    }
    printf("quib-view: moves per frame:%s\n", series.c_str());
    fflush(stdout);
}

void Viewer::ShowTransitionStep(long long target)
{
    // Replayed from A's start each time, so stepping back shows exactly
    // what stepping forward showed.
    const FigureEntry& entry = file->figures[figureIndex];
    // Step 0 is A at fromPhase, before the switch; step t is the pose t frames after it. That is
    // why Set_Animation is left out at 0.
    step = std::clamp(target, 0LL, transitionFrames);
    QuibPlayer p;
    StartPlayer(p, fromAnimation);
    p.Seek_Frame(fromPhase);
    if (step > 0) {
        p.Set_Animation(entry.animations[toAnimation], mirrored);
        for (long long t = 1; t <= step; t++)
            p.Animate();
    }
    player = p;
    player.batch = batch.get();
}

void Viewer::DrawTransitionGraph()
{
    // One bar per frame of the transition: the largest corner move into it,
    // green within the limit, red above; a grey line at the largest move
    // inside either animation alone, a red one at the limit, and the frame
    // shown in orange.
    const glm::vec4 area = TimelineRect();
    const float limit = std::max(1.25f * aloneMove, 2.0f);
    float top = limit * 1.2f;
    for (float m : moves)
        top = std::max(top, m * 1.05f);
    const float n = static_cast<float>(std::max<size_t>(moves.size(), 1));
    const float barWidth = area.z / (n + 1.0f);
    const auto yOf = [&](float value) { return area.y + area.w - value / top * area.w; };
    batch->Begin(&white);
    DrawPanel(glm::vec4(area.x - 2.0f, area.y - 2.0f, area.z + 4.0f, area.w + 4.0f), PANEL_COLOUR);
    if (mixFrames > 0)
        DrawPanel(glm::vec4(area.x + barWidth * 0.5f, area.y, barWidth * mixFrames, area.w),
                  glm::vec4(0.3f, 0.3f, 0.5f, 0.5f));
    for (size_t i = 0; i < moves.size(); i++) {
        const float x = area.x + barWidth * (static_cast<float>(i) + 1.0f);
        const float y = yOf(moves[i]);
        const glm::vec4 colour = static_cast<long long>(i) + 1 == step
                                     ? glm::vec4(1.0f, 0.6f, 0.1f, 1.0f)
                                 : moves[i] > limit ? glm::vec4(0.95f, 0.3f, 0.25f, 1.0f)
                                                    : glm::vec4(0.3f, 0.85f, 0.35f, 1.0f);
        DrawPanel(glm::vec4(x - barWidth * 0.4f, y, barWidth * 0.8f, area.y + area.w - y), colour);
    }
    DrawPanel(glm::vec4(area.x, yOf(aloneMove), area.z, 1.0f), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
    DrawPanel(glm::vec4(area.x, yOf(limit), area.z, 1.0f), glm::vec4(1.0f, 0.3f, 0.3f, 1.0f));
    if (step == 0)
        DrawPanel(glm::vec4(area.x - 1.0f, area.y, 3.0f, area.w),
                  glm::vec4(1.0f, 0.6f, 0.1f, 1.0f));
    batch->End();

    const float textScale = font.scale;
    font.Set_Scale(textScale * 0.6f);
    char label[160];
    snprintf(label, sizeof label,
             "largest corner move per frame (top %.1f px; alone %.2f, limit %.2f)",
             static_cast<double>(top), static_cast<double>(aloneMove), static_cast<double>(limit));
    batch->Begin(font.texture);
    font.Draw_String(batch.get(), label, glm::vec2(area.x + 4.0f, area.y + 2.0f), TEXT_COLOUR);
    batch->End();
    font.Set_Scale(textScale);
}

float Viewer::StageScale() const
{
    // The smaller of the two ratios, so the whole game screen fits. A window twice as wide as that
    // screen and just as high gives 1, and StageCorner leaves half a screen's width free on either
    // side.
    return std::min(static_cast<float>(width) / GameFigureTuning::SCREEN_WIDTH,
                    static_cast<float>(height) / GameFigureTuning::SCREEN_HEIGHT);
}

glm::vec2 Viewer::StageCorner() const
{
    const float s = StageScale();
    return glm::vec2((width - GameFigureTuning::SCREEN_WIDTH * s) * 0.5f,
                     (height - GameFigureTuning::SCREEN_HEIGHT * s) * 0.5f);
}

float Viewer::ViewZoom() const
{
    return onStage ? StageScale() : zoom;
}

glm::vec2 Viewer::FigureOrigin() const
{
    // The origin is in units the projection will multiply by the scale, so the corner, which is in
    // window pixels, is divided by it first.
    if (onStage)
        return StageCorner() / StageScale() + GameFigureTuning::Position();
    // The box centre of the unmirrored figure lands in the middle of the window.
    const glm::vec2 centre(width * 0.5f / zoom, height * 0.5f / zoom);
    glm::vec2 box = boxCentre;
    if (mirrored)
        box.x = -box.x;
    // In a window 800 wide at zoom 2 the centre is at 200. A box centre of 30 gives an origin of
    // 170, and the box is drawn round (170 + 30) * 2 = 400, the middle of the window.
    return centre - box + pan;
}

void Viewer::SetProjection(float zoomFactor)
{
    // FlipProjection recomputes the projection from the batch's size; two
    // calls leave it y-down again.
    batch->screenWidth = static_cast<float>(width) / zoomFactor;
    batch->screenHeight = static_cast<float>(height) / zoomFactor;
    batch->FlipProjection();
    batch->FlipProjection();
}

float Viewer::TextLine() const
{
    // Status and problem lines are drawn at 0.8 of the font's scale.
    return std::max(font.char_height * 0.8f, 1.0f) + 6.0f;
}

glm::vec4 Viewer::TimelineRect() const
{
    const float line = TextLine();
    const float tall = transition ? TRANSITION_GRAPH_HEIGHT : TIMELINE_HEIGHT;
    return glm::vec4(8.0f, height - line - 6.0f - tall - 4.0f, std::max(1.0f, width - 16.0f), tall);
}

long long Viewer::TimelineFrame(int x) const
{
    const glm::vec4 bar = TimelineRect();
    // Clamped, so a drag past either end holds the first or last frame. Half way along, 41 frames
    // give 1 + 20 = 21. Steps of a transition start at 0 instead, so there the left end is the
    // pose before the switch.
    const double along = std::clamp((x - bar.x) / bar.z, 0.0f, 1.0f);
    if (transition)
        return std::llround(along * static_cast<double>(transitionFrames));
    return 1 + std::llround(along * static_cast<double>(playFrames - 1));
}

int Viewer::PartUnderPointer() const
{
    if (pointer.x < 0 || !player.playing)
        return -1;
    // Undoes what drawing does, zoom first and then origin, to get the pointer into the
    // coordinates the part corners are in.
    const glm::vec2 at = glm::vec2(pointer) / ViewZoom() - FigureOrigin();
    // The last one drawn is on top.
    int found = -1;
    forEachDrawn(player, [&](int position, const Final& F) {
        if (insideQuad(F.corners, at))
            found = position;
    });
    return found;
}

void Viewer::Draw()
{
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Background, timeline and texts are laid out in window pixels. DrawFigure changes the
    // projection for itself and sets it back, so what follows can count on 1. Later calls paint
    // over earlier ones, which puts the texts on top.
    SetProjection(1.0f);
    if (onStage) {
        // The game's screen, fitted to the window, its background stretched
        // over it as the game stretches it over its window.
        const float s = StageScale();
        const glm::vec2 corner = StageCorner();
        const glm::vec4 stage(corner.x, corner.y, GameFigureTuning::SCREEN_WIDTH * s,
                              GameFigureTuning::SCREEN_HEIGHT * s);
        if (background.id != 0) {
            batch->Begin(&background);
            batch->Draw(glm::vec4(0.0f, 0.0f, static_cast<float>(background.width),
                                  static_cast<float>(background.height)),
                        stage, glm::vec2(0.0f), 0.0f, glm::vec4(1.0f), 0);
        } else {
            batch->Begin(&checker);
            batch->Draw(glm::vec4(0.0f, 0.0f, stage.z / 16.0f, stage.w / 16.0f), stage,
                        glm::vec2(0.0f), 0.0f, glm::vec4(1.0f), 0);
        }
        batch->End();
    } else {
        // 16-pixel squares: each texel of the 2 x 2 picture covers 16 pixels.
        const glm::vec4 screen(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        batch->Begin(&checker);
        batch->Draw(glm::vec4(0.0f, 0.0f, width / 16.0f, height / 16.0f), screen, glm::vec2(0.0f),
                    0.0f, glm::vec4(1.0f), 0);
        batch->End();
    }
    DrawFigure();
    if (transition)
        DrawTransitionGraph();
    else
        DrawTimeline();
    DrawTexts();
}

void Viewer::DrawFigure()
{
    if (!file || !player.playing)
        return;
    const float z = ViewZoom();
    SetProjection(z);
    player.position = FigureOrigin();
    if (file->sheetLoaded) {
        batch->Begin(&file->set.sheet);
        if (onion && !transition)
            DrawOnionSkin();
        player.Draw();
        batch->End();
    }
    if (ground || outlines || bones) {
        batch->Begin(&white);
        if (ground) {
            // Along the lowest corner drawn, of those within reach.
            CornerBox box;
            addDrawnCorners(box, player);
            if (!box.Empty()) {
                const float y = player.position.y + box.hi.y;
                DrawLine(glm::vec2(0.0f, y), glm::vec2(width / z, y), 1.5f / z,
                         glm::vec4(1.0f, 0.8f, 0.2f, 0.9f));
            }
        }
        if (outlines)
            DrawOutlines();
        if (bones)
            BoneOverlay::Draw(player, 1.0f / z,
                              [this](glm::vec2 a, glm::vec2 b, float w, glm::vec4 colour) {
                                  DrawLine(a, b, w, colour);
                              });
        batch->End();
    }
    SetProjection(1.0f);
    if (outlines)
        DrawPartLabel();
}

void Viewer::DrawOnionSkin()
{
    // The poses a few frames before and after, tinted and faded, under the
    // one shown; worked out by the same exact seek as stepping back.
    for (int i = 0; i < 4; i++) {
        long long target = frame + ONION_FRAMES[i];
        // A loop wraps round. The remainder of a negative number is negative in C++, hence the
        // second addition: frame 2 of 40 with -6 gives -4, then (-5 % 40 + 40) % 40 + 1 = 36.
        // Without a loop, poses beyond either end are left out.
        if (Looping())
            target = ((target - 1) % playFrames + playFrames) % playFrames + 1;
        else if (target < 1 || target > playFrames)
            continue;
        // A copy, so that seeking does not disturb the player on screen. Its parts are drawn by
        // hand below because they need a tint, multiplied with each part's own alpha.
        QuibPlayer ghost = player;
        ghost.batch = nullptr;
        ghost.Seek_Frame(target);
        const glm::vec4 tint = ONION_FRAMES[i] < 0 ? glm::vec4(1.0f, 0.55f, 0.55f, ONION_ALPHA[i])
                                                   : glm::vec4(0.55f, 1.0f, 0.55f, ONION_ALPHA[i]);
        forEachDrawn(ghost, [&](int, const Final& F) {
            batch->Draw(file->set.parts[F.part].rectangle, player.position, F.corners[0],
                        F.corners[1], F.corners[2], F.corners[3],
                        glm::vec4(tint.r, tint.g, tint.b, tint.a * F.alpha), 0);
        });
    }
}

void Viewer::DrawOutlines()
{
    const float z = ViewZoom();
    forEachDrawn(player, [&](int position, const Final& F) {
        // The 6 is the number of entries in OUTLINE_COLOURS and must follow it. DrawPartLabel
        // picks its colour the same way, so the label matches the outline it names.
        const glm::vec4 colour = OUTLINE_COLOURS[position % 6];
        const float lineWidth = (position == hovered ? 3.0f : 1.5f) / z;
        for (int c = 0; c < 4; c++)
            DrawLine(player.position + F.corners[c], player.position + F.corners[(c + 1) % 4],
                     lineWidth, colour);
    });
}

void Viewer::DrawPartLabel()
{
    // One label, for the part under the pointer, so labels never overlap;
    // the terminal names it too.
    const int under = PartUnderPointer();
    // Printed just when the part changes, not on each frame drawn. The outlines were drawn before
    // this, so the thicker line for a new part shows from the next frame on.
    if (under != hovered) {
        hovered = under;
        forEachDrawn(player, [&](int position, const Final& F) {
            if (position == under) {
                printf("quib-view: under the pointer: %d %s\n", position,
                       file->set.parts[F.part].name.c_str());
                fflush(stdout);
            }
        });
    }
    if (hovered < 0)
        return;
    std::string label;
    forEachDrawn(player, [&](int position, const Final& F) {
        if (position == hovered)
            label = std::to_string(position) + " " + file->set.parts[F.part].name;
    });
    const float textScale = font.scale;
    font.Set_Scale(textScale * 0.8f);
    const glm::vec2 size = font.Measure_String(label);
    glm::vec2 at(pointer.x + 16.0f, pointer.y + 8.0f);
    at.x = std::min(at.x, width - size.x - 4.0f);
    at.y = std::min(at.y, height - size.y - 4.0f);
    batch->Begin(&white);
    // Draw_String starts half an average glyph (unscaled) to the right.
    const float lead = font.average_width * 0.5f;
    at.x = std::min(at.x, width - size.x - lead - 4.0f);
    DrawPanel(glm::vec4(at.x - 4.0f, at.y - 2.0f, size.x + lead + 8.0f, size.y + 6.0f),
              PANEL_COLOUR);
    batch->End();
    batch->Begin(font.texture);
    font.Draw_String(batch.get(), label, at, OUTLINE_COLOURS[hovered % 6]);
    batch->End();
    font.Set_Scale(textScale);
}

void Viewer::DrawTimeline()
{
    if (!player.playing)
        return;
    const glm::vec4 bar = TimelineRect();
    const auto xOf = [&](double f) {
        const double span = static_cast<double>(std::max(1LL, playFrames - 1));
        return bar.x + static_cast<float>((f - 1.0) / span) * bar.z;
    };
    batch->Begin(&white);
    DrawPanel(glm::vec4(bar.x - 2.0f, bar.y - 2.0f, bar.z + 4.0f, bar.w + 4.0f), PANEL_COLOUR);
    DrawPanel(glm::vec4(bar.x, bar.y + bar.w * 0.5f - 1.0f, bar.z, 2.0f),
              glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
    // A mark at every frame where the key pair changes.
    for (long long k : keyFrames)
        DrawPanel(glm::vec4(xOf(static_cast<double>(k)) - 1.0f, bar.y, 2.0f, bar.w),
                  glm::vec4(0.9f, 0.9f, 0.9f, 1.0f));
    // Above it, a mark at every frame that passes an event.
    for (const auto& e : eventFrames)
        DrawPanel(glm::vec4(xOf(static_cast<double>(e.first)) - 1.0f, bar.y - 8.0f, 2.0f, 6.0f),
                  glm::vec4(0.3f, 0.9f, 1.0f, 1.0f));
    DrawPanel(glm::vec4(xOf(frameExact) - 3.0f, bar.y - 1.0f, 6.0f, bar.w + 2.0f),
              glm::vec4(1.0f, 0.6f, 0.1f, 1.0f));
    batch->End();
}

void Viewer::DrawLine(glm::vec2 a, glm::vec2 b, float lineWidth, glm::vec4 colour)
{
    const glm::vec2 along = b - a;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // Written this way round so that a length that is not a number is turned away as well as 0;
    // either would spoil the division below.
    if (!(length > 0.0f))
        return;
    // Half the width at a right angle to the line, added and taken away at both ends. From (0,0)
    // to (10,0) with width 2 this is (0,1), and the corners are (0,1), (10,1), (10,-1), (0,-1).
    const glm::vec2 n = glm::vec2(-along.y, along.x) / length * (lineWidth * 0.5f);
    batch->Draw(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), glm::vec2(0.0f), a + n, b + n, b - n, a - n,
                colour, 0);
}

void Viewer::DrawPanel(glm::vec4 rect, glm::vec4 colour)
{
    // The batch must have been begun with the white texture: its single texel is stretched over
    // the rectangle, so the tint comes out as the plain colour.
    batch->Draw(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), rect, glm::vec2(0.0f), 0.0f, colour, 0);
}

void Viewer::DrawTexts()
{
    // Status and problem lines a little smaller than the help. Each is cut
    // to the window's width (the problems wrap first); the terminal has
    // them whole.
    const float helpScale = font.scale;
    font.Set_Scale(helpScale * 0.8f);
    const float line = TextLine();
    const float perChar = font.Measure_String("xx").x - font.Measure_String("x").x;
    const float fixed = font.Measure_String("").x + font.average_width * 0.5f;
    const size_t columns =
        perChar > 0.0f ? static_cast<size_t>(std::max(0.0f, (width - 16.0f - fixed) / perChar))
                       : 80;
    const std::vector<std::string> status = TextFit::Lines(StatusLine(), columns, 1);

    // The problems in quib-check's order, each wrapped to two lines at
    // most, as many as fill the upper half of the window; then a line for
    // what is left, and one saying that the last good version is shown.
    std::vector<std::pair<std::string, bool>> shown; // text, is an error
    const size_t most =
        std::max<size_t>(MIN_PROBLEM_LINES, static_cast<size_t>(height * 0.5f / line)) -
        (showingLastGood ? 1 : 0);
    const size_t total = problems.size();
    size_t listed = 0;
    for (size_t i = 0; i < total && shown.size() < most; i++) {
        const bool error = problemIsError[i];
        const size_t room = most - shown.size();
        if (room == 1 && i + 1 < total)
            break; // the last line says what is left
        for (const std::string& part :
             TextFit::Lines(problems[i], columns, std::min<size_t>(2, room)))
            shown.emplace_back(part, error);
        listed++;
    }
    if (listed < total) {
        char more[128];
        snprintf(more, sizeof more,
                 "... %zu more (%d errors, %lld warnings in all; see the terminal)", total - listed,
                 errorCount, warningCount);
        shown.emplace_back(TextFit::Lines(more, columns, 1).front(), false);
    }
    if (showingLastGood)
        shown.emplace_back(TextFit::Lines("showing the last good version", columns, 1).front(),
                           true);
    if (!notice.empty())
        shown.emplace_back(TextFit::Lines(notice, columns, 1).front(), true);
    int helpLines = 1;
    for (const char* c = HELP; *c; c++)
        helpLines += *c == '\n';

    batch->Begin(&white);
    DrawPanel(glm::vec4(0.0f, height - line - 6.0f, static_cast<float>(width), line + 6.0f),
              PANEL_COLOUR);
    if (!shown.empty())
        DrawPanel(glm::vec4(0.0f, 0.0f, static_cast<float>(width), shown.size() * line + 6.0f),
                  PANEL_COLOUR);
    if (help)
        DrawPanel(glm::vec4(20.0f, 40.0f, 560.0f, helpLines * font.char_height / 0.8f + 20.0f),
                  PANEL_COLOUR);
    batch->End();

    batch->Begin(font.texture);
    if (!status.empty())
        font.Draw_String(batch.get(), status.front(), glm::vec2(8.0f, height - line - 2.0f),
                         TEXT_COLOUR);
    for (size_t i = 0; i < shown.size(); i++)
        font.Draw_String(batch.get(), shown[i].first, glm::vec2(8.0f, 4.0f + i * line),
                         shown[i].second ? PROBLEM_COLOUR : WARNING_COLOUR);
    batch->End();
    font.Set_Scale(helpScale);
    if (help) {
        batch->Begin(font.texture);
        font.Draw_String(batch.get(), HELP, glm::vec2(32.0f, 48.0f), TEXT_COLOUR);
        batch->End();
    }
}

std::string Viewer::StatusLine() const
{
    if (!file || file->figures.empty())
        return errorCount == 0 ? "no animations in " + path : "nothing loaded";
    const FigureEntry& entry = file->figures[figureIndex];
    char text[512];
    if (transition) {
        const float move = step >= 1 && step <= static_cast<long long>(moves.size())
                               ? moves[static_cast<size_t>(step - 1)]
                               : 0.0f;
        snprintf(text, sizeof text,
                 "%s  transition %s@%lld -> %s  frame %lld/%lld  %s  weight %.2f  move %.2f px  "
                 "speed %.1f  zoom %.3g%s%s",
                 entry.name.empty() ? "(unnamed)" : entry.name.c_str(),
                 entry.animations[fromAnimation].c_str(), fromPhase,
                 entry.animations[toAnimation].c_str(), step, transitionFrames,
                 mixFrames > 0 ? ("mix " + std::to_string(mixFrames) + " frames").c_str() : "cut",
                 static_cast<double>(step == 0 ? 0.0f : player.Mix_Weight()),
                 static_cast<double>(move), speedTenths / 10.0, static_cast<double>(ViewZoom()),
                 paused ? "  paused" : "", mirrored ? "  mirrored" : "");
        std::string line = text;
        if (tuned)
            line += "  game tuning";
        if (onStage)
            line += "  game stage";
        return line;
    }
    // A flat animation's clock stands between two keys; a skeletal one's
    // timelines each have their own, so its length is shown instead.
    char keys[64];
    const QuibAnimation* playing = player.Playing_Animation();
    if (playing != nullptr && playing->skeletal >= 0)
        snprintf(keys, sizeof keys, "of %.1f ms", static_cast<double>(playing->duration));
    else
        snprintf(keys, sizeof keys, "keys %d-%d %.2f", player.current_key, player.next_key,
                 static_cast<double>(player.Key_Fraction()));
    snprintf(text, sizeof text,
             "%s [%d/%zu]  %s [%d/%zu]  frame %s/%lld  %.1f ms  %s  speed %.1f  zoom %.3g%s%s",
             entry.name.empty() ? "(unnamed)" : entry.name.c_str(), figureIndex + 1,
             file->figures.size(), entry.animations[animationIndex].c_str(), animationIndex + 1,
             entry.animations.size(), frameText(frameExact).c_str(), playFrames,
             static_cast<double>(player.timer), keys, speedTenths / 10.0,
             static_cast<double>(ViewZoom()), paused ? "  paused" : "",
             mirrored ? "  mirrored" : "");
    std::string line = text;
    if (tuned)
        line += "  game tuning";
    if (onStage)
        line += "  game stage";
    if (onion)
        line += "  onion";
    if (outlines)
        line += "  outlines";
    if (bones)
        line += "  bones";
    if (ground)
        line += "  ground";
    // The events the step into the frame shown passed.
    for (const auto& e : eventFrames)
        if (static_cast<double>(e.first) == frameExact)
            line += "  event " + e.second;
    return line;
}

void Viewer::ReportStatus()
{
    printf("quib-view: %s\n", StatusLine().c_str());
    // Flushed at once so that a program reading the output through a pipe, where it would be held
    // back in a buffer, gets each status as it happens.
    fflush(stdout);
}

void Viewer::SaveScreenshot()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    std::vector<unsigned char> rows(pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++)
        std::copy_n(&pixels[rowBytes * (height - 1 - y)], rowBytes, &rows[rowBytes * y]);
    for (size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 255;
    char name[64];
    snprintf(name, sizeof name, "quib-view-%04d.png", ++screenshots);
    std::string error;
    if (PngFile::Save(name, width, height, rows.data(), error)) {
        printf("quib-view: saved %s\n", name);
    } else {
        // On screen too, until the next key.
        printf("quib-view: %s\n", error.c_str());
        notice = error;
    }
    fflush(stdout);
}
