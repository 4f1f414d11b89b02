// The viewer's frame loop: events and keys, playback by the game's own
// QuibPlayer (stepping back through Seek_Frame), drawing through the game's
// SpriteBatch and Font, and the reload of a changed file that keeps the last
// good version on screen when the new one does not load.
#include "tools/quib-view/Viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include <GL/glew.h>
#include <SDL_image.h>

#include "anim/DrawnParts.h"
#include "render/CornerBox.h"
#include "render/SpriteBatch.h"

namespace {

const char* const TITLE_PREFIX = "quib-view - ";
const float SPEEDS[] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
const int SPEED_COUNT = sizeof SPEEDS / sizeof SPEEDS[0];
const glm::vec4 TEXT_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 PROBLEM_COLOUR(1.0f, 0.35f, 0.3f, 1.0f);
const glm::vec4 PANEL_COLOUR(0.0f, 0.0f, 0.0f, 0.7f);
// Outline colours, one per drawing position in turn.
const glm::vec4 OUTLINE_COLOURS[] = {
    {1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.9f, 0.2f, 1.0f}, {0.3f, 0.5f, 1.0f, 1.0f},
    {1.0f, 0.9f, 0.1f, 1.0f}, {1.0f, 0.3f, 1.0f, 1.0f}, {0.1f, 0.9f, 0.9f, 1.0f},
};

const char* const HELP = "h          this help\n"
                         "Left/Right previous / next animation\n"
                         "Up/Down    previous / next figure\n"
                         "Space      pause / play\n"
                         ", .        one frame back / forward (pauses)\n"
                         "Home/End   first / last frame\n"
                         "- + 0      slower / faster / speed 1\n"
                         "m          mirror\n"
                         "o          part outlines, draw order, names\n"
                         "g          ground line\n"
                         "p          screenshot (PNG)\n"
                         "wheel/drag zoom / pan, r resets\n"
                         "Esc        quit";

// Modification time and size of a file, 0 when it is not there.
long long stamp(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec +
           static_cast<long long>(info.st_size) * 31;
}

void makeTexture(Texture& texture, int w, int h, const std::vector<unsigned char>& rgba)
{
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.width = w;
    texture.height = h;
}

} // namespace

Viewer::Viewer() : batch(new SpriteBatch) {}

Viewer::~Viewer()
{
    Dispose();
}

bool Viewer::Init(const std::string& path, const std::string& backgroundPath,
                  const std::string& fontPath)
{
    this->path = path;
    const std::string title = TITLE_PREFIX + path;
    if (!window.Init(width, height, title.c_str(), false, false))
        return false;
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
    if (!backgroundPath.empty() && !background.Load(backgroundPath)) {
        fprintf(stderr, "quib-view: cannot load the background %s\n", backgroundPath.c_str());
        return false;
    }
    Reload();
    return true;
}

void Viewer::Dispose()
{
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
        while (SDL_PollEvent(&event))
            HandleEvent(event, quit);
        if (framesShown % 15 == 0)
            CheckForChanges();
        if (!paused)
            StepForward();
        Draw();
        window.swap();
        framesShown++;
        limiter.end();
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
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            quit = true;
        else
            HandleKey(event.key.keysym.sym, (event.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.y > 0)
            zoom = std::min(zoom * 1.25f, 16.0f);
        else if (event.wheel.y < 0)
            zoom = std::max(zoom / 1.25f, 0.125f);
        ReportStatus();
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            dragging = true;
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            dragging = false;
        break;
    case SDL_MOUSEMOTION:
        if (dragging)
            pan += glm::vec2(static_cast<float>(event.motion.xrel),
                             static_cast<float>(event.motion.yrel)) /
                   zoom;
        break;
    default:
        break;
    }
}

void Viewer::HandleKey(SDL_Keycode key, bool shift)
{
    const int figureCount = file ? static_cast<int>(file->figures.size()) : 0;
    const int animationCount =
        figureCount > 0 ? static_cast<int>(file->figures[figureIndex].animations.size()) : 0;
    int speedIndex = 0;
    while (speedIndex < SPEED_COUNT - 1 && SPEEDS[speedIndex] < speed)
        speedIndex++;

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
    case SDLK_COMMA: {
        paused = true;
        // Back from the first frame of a loop goes to its last one.
        const long long target = frame - 1;
        SeekTo(target >= 1 ? target : Looping() ? playFrames : 1);
        break;
    }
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
        SetSpeed(SPEEDS[std::min(speedIndex + 1, SPEED_COUNT - 1)]);
        break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        SetSpeed(SPEEDS[std::max(speedIndex - 1, 0)]);
        break;
    case SDLK_0:
        SetSpeed(1.0f);
        break;
    case SDLK_m:
        mirrored = !mirrored;
        player.mirrored = mirrored;
        SeekTo(frame); // the pose of this frame, mirrored
        break;
    case SDLK_o:
        outlines = !outlines;
        break;
    case SDLK_g:
        ground = !ground;
        break;
    case SDLK_h:
        help = !help;
        break;
    case SDLK_r:
        zoom = 2.0f;
        pan = glm::vec2(0.0f);
        break;
    case SDLK_p:
        // Drawn now so the picture is this frame as shown.
        Draw();
        SaveScreenshot();
        break;
    default:
        return;
    }
    (void)shift;
    ReportStatus();
}

void Viewer::CheckForChanges()
{
    const long long now = stamp(path);
    const long long sheetNow = file ? stamp(file->sheetPath) : 0;
    if (now != fileStamp || (file && sheetNow != sheetStamp))
        Reload();
}

void Viewer::Reload()
{
    fileStamp = stamp(path);
    std::unique_ptr<FigureFile> fresh(new FigureFile);
    const bool ok = fresh->Load(path, 1.0f);
    if (!ok) {
        // The last good version stays on screen, with the first error over
        // it; the terminal gets every line quib-check would print for it.
        problem = fresh->message;
        for (const std::string& line : fresh->problems)
            printf("quib-view: %s\n", line.c_str());
        fflush(stdout);
        if (file)
            sheetStamp = stamp(file->sheetPath);
        return;
    }
    problem = fresh->message; // a sheet that does not load is shown too
    // Keep figure, animation and frame where they still exist.
    std::string figureName, animationName;
    if (file && figureIndex < static_cast<int>(file->figures.size())) {
        figureName = file->figures[figureIndex].name;
        const auto& names = file->figures[figureIndex].animations;
        if (animationIndex < static_cast<int>(names.size()))
            animationName = names[animationIndex];
    }
    const bool first = !file;
    file = std::move(fresh);
    sheetStamp = stamp(file->sheetPath);
    int f = file->Find_Figure(figureName);
    int a = 0;
    if (f < 0)
        f = 0;
    else {
        const auto& names = file->figures[f].animations;
        const auto found = std::find(names.begin(), names.end(), animationName);
        a = found == names.end() ? 0 : static_cast<int>(found - names.begin());
    }
    Select(f, a, first ? 0 : frame);
    printf("quib-view: %s %s\n", first ? "loaded" : "reloaded", path.c_str());
    for (const std::string& line : file->problems)
        printf("quib-view: %s\n", line.c_str());
    ReportStatus();
}

void Viewer::Select(int figure, int animation, long long atFrame)
{
    figureIndex = figure;
    animationIndex = animation;
    if (!file || figure >= static_cast<int>(file->figures.size()) ||
        animation >= static_cast<int>(file->figures[figure].animations.size())) {
        player = QuibPlayer();
        frame = 0;
        playFrames = 1;
        return;
    }
    const FigureEntry& entry = file->figures[figure];
    player.Init(entry.name, glm::vec2(0.0f), &file->set, batch.get());
    player.Set_Animation(entry.animations[animation], mirrored);
    player.speed = speed;
    playFrames = FigureFile::Frames_Per_Play(player);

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

    SeekTo(std::max(1LL, std::min(atFrame, playFrames)));
}

void Viewer::StepForward()
{
    if (!player.playing)
        return;
    player.Animate();
    // The frame counts within one play-through: a loop starts again at 1 (its
    // states repeat exactly), a held last key stays the last frame.
    frame++;
    if (frame > playFrames)
        frame = Looping() ? 1 : playFrames;
}

bool Viewer::Looping() const
{
    const QuibMotion* set = player.quib;
    return set != nullptr && player.anim_index >= 0 &&
           player.anim_index < static_cast<int>(set->animations.size()) &&
           set->animations[player.anim_index].looping;
}

void Viewer::SetSpeed(float newSpeed)
{
    // Frames count at the playing speed: the same moment of the animation is
    // a different frame at another speed, and one play-through another length.
    const float oldSpeed = speed;
    speed = newSpeed;
    player.speed = speed;
    if (!player.playing)
        return;
    playFrames = FigureFile::Frames_Per_Play(player);
    const double moment = static_cast<double>(frame) * oldSpeed / newSpeed;
    SeekTo(std::max(1LL, std::min(static_cast<long long>(std::llround(moment)), playFrames)));
}

void Viewer::SeekTo(long long target)
{
    if (!player.playing)
        return;
    player.mirrored = mirrored;
    player.Seek_Frame(target);
    frame = target;
}

glm::vec2 Viewer::FigureOrigin() const
{
    // The box centre of the unmirrored figure lands in the middle of the window.
    const glm::vec2 centre(width * 0.5f / zoom, height * 0.5f / zoom);
    glm::vec2 box = boxCentre;
    if (mirrored)
        box.x = -box.x;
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

void Viewer::Draw()
{
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SetProjection(1.0f);
    const glm::vec4 screen(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    if (background.id != 0) {
        batch->Begin(&background);
        batch->Draw(glm::vec4(0.0f, 0.0f, static_cast<float>(background.width),
                              static_cast<float>(background.height)),
                    screen, glm::vec2(0.0f), 0.0f, glm::vec4(1.0f), 0);
        batch->End();
    } else {
        // 16-pixel squares: each texel of the 2 x 2 picture covers 16 pixels.
        batch->Begin(&checker);
        batch->Draw(glm::vec4(0.0f, 0.0f, width / 16.0f, height / 16.0f), screen, glm::vec2(0.0f),
                    0.0f, glm::vec4(1.0f), 0);
        batch->End();
    }
    DrawFigure();
    DrawTexts();
}

void Viewer::DrawFigure()
{
    if (!file || !player.playing)
        return;
    SetProjection(zoom);
    player.position = FigureOrigin();
    if (file->sheetLoaded) {
        batch->Begin(&file->set.sheet);
        player.Draw();
        batch->End();
    }
    if (ground || outlines) {
        batch->Begin(&white);
        if (ground) {
            // Along the lowest corner drawn, of those within reach.
            CornerBox box;
            addDrawnCorners(box, player);
            if (!box.Empty()) {
                const float y = player.position.y + box.hi.y;
                DrawLine(glm::vec2(0.0f, y), glm::vec2(width / zoom, y), 1.5f / zoom,
                         glm::vec4(1.0f, 0.8f, 0.2f, 0.9f));
            }
        }
        if (outlines)
            DrawOutlines();
        batch->End();
    }
    SetProjection(1.0f);
    if (outlines) {
        // Draw-order numbers and part names at each part's centre, small.
        const float textScale = font.scale;
        font.Set_Scale(textScale * 0.6f);
        batch->Begin(font.texture);
        forEachDrawn(player, [&](int position, const Final& F) {
            glm::vec2 centre(0.0f);
            for (const glm::vec2& c : F.corners)
                centre += c * 0.25f;
            const glm::vec2 at = (player.position + centre) * zoom;
            const std::string label = std::to_string(position) + " " + file->set.parts[F.part].name;
            font.Draw_String(batch.get(), label, at, OUTLINE_COLOURS[position % 6]);
        });
        batch->End();
        font.Set_Scale(textScale);
    }
}

void Viewer::DrawOutlines()
{
    forEachDrawn(player, [&](int position, const Final& F) {
        const glm::vec4 colour = OUTLINE_COLOURS[position % 6];
        for (int c = 0; c < 4; c++)
            DrawLine(player.position + F.corners[c], player.position + F.corners[(c + 1) % 4],
                     1.5f / zoom, colour);
    });
}

void Viewer::DrawLine(glm::vec2 a, glm::vec2 b, float lineWidth, glm::vec4 colour)
{
    const glm::vec2 along = b - a;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    if (!(length > 0.0f))
        return;
    const glm::vec2 n = glm::vec2(-along.y, along.x) / length * (lineWidth * 0.5f);
    batch->Draw(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), glm::vec2(0.0f), a + n, b + n, b - n, a - n,
                colour, 0);
}

void Viewer::DrawPanel(glm::vec4 rect, glm::vec4 colour)
{
    batch->Draw(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), rect, glm::vec2(0.0f), 0.0f, colour, 0);
}

void Viewer::DrawTexts()
{
    // Status and problem lines a little smaller than the help, so a long
    // status fits a 1024-pixel window.
    const float helpScale = font.scale;
    font.Set_Scale(helpScale * 0.8f);
    const float line = std::max(font.char_height, 1.0f) + 6.0f;
    const std::string status = StatusLine();
    int helpLines = 1;
    for (const char* c = HELP; *c; c++)
        helpLines += *c == '\n';

    batch->Begin(&white);
    DrawPanel(glm::vec4(0.0f, height - line - 6.0f, static_cast<float>(width), line + 6.0f),
              PANEL_COLOUR);
    if (!problem.empty())
        DrawPanel(glm::vec4(0.0f, 0.0f, static_cast<float>(width), line + 6.0f), PANEL_COLOUR);
    if (help)
        DrawPanel(glm::vec4(20.0f, 40.0f, 540.0f, helpLines * line / 0.8f + 16.0f), PANEL_COLOUR);
    batch->End();

    batch->Begin(font.texture);
    font.Draw_String(batch.get(), status, glm::vec2(8.0f, height - line - 2.0f), TEXT_COLOUR);
    if (!problem.empty())
        font.Draw_String(batch.get(), problem, glm::vec2(8.0f, 4.0f), PROBLEM_COLOUR);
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
        return problem.empty() ? "no animations in " + path : "nothing loaded";
    const FigureEntry& entry = file->figures[figureIndex];
    char text[512];
    snprintf(text, sizeof text,
             "%s [%d/%zu]  %s [%d/%zu]  frame %lld/%lld  %.1f ms  keys %d-%d %.2f  speed %.4g  "
             "zoom %.3g%s%s",
             entry.name.empty() ? "(unnamed)" : entry.name.c_str(), figureIndex + 1,
             file->figures.size(), entry.animations[animationIndex].c_str(), animationIndex + 1,
             entry.animations.size(), frame, playFrames, static_cast<double>(player.timer),
             player.current_key, player.next_key, static_cast<double>(player.Key_Fraction()),
             static_cast<double>(speed), static_cast<double>(zoom), paused ? "  paused" : "",
             mirrored ? "  mirrored" : "");
    std::string line = text;
    if (outlines)
        line += "  outlines";
    if (ground)
        line += "  ground";
    return line;
}

void Viewer::ReportStatus()
{
    printf("quib-view: %s\n", StatusLine().c_str());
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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        rows.data(), width, height, 32, static_cast<int>(rowBytes), SDL_PIXELFORMAT_ABGR8888);
    const bool ok = surface != nullptr && IMG_SavePNG(surface, name) == 0;
    if (surface != nullptr)
        SDL_FreeSurface(surface);
    printf(ok ? "quib-view: saved %s\n" : "quib-view: cannot save %s\n", name);
    fflush(stdout);
}
