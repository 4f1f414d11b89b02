// The game's globals (constructed in this order), start-up, the frame loop
// body and shut-down. Two globals live in the layers that read them:
// errorRecord beside the record's functions (base/ErrorRecord.cpp) and
// image_folder beside the loader (anim/QuibMotion.cpp). No global's
// constructor or destructor reports a failure or reads either of them, so
// the order in which they are built relative to these cannot be observed.
#include "app/Game.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>

#include "anim/GameFigureTuning.h"
#include "app/ConsolePrompt.h"
#include "app/FailureBox.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Shaders.h"

std::string animation_folder = "images/animation/";
Texture background;
std::vector<QuibPlayer> players;
Font font;
FrameLimiter limiter;
GfxWindow gfx_window;
InputManager inputManager;
glm::vec2 playerPos(0.0f, 0.0f);
RenderTarget renderTarget;
glm::vec2 rescale(GameFigureTuning::DESIGN_SCALE, GameFigureTuning::DESIGN_SCALE);
SpriteBatch spriteBatch;
GlslProgram waterEffect;
CanvasRepaint canvasRepaint;

int swidth = 0;
int sheight = 0;
QuibMotion* quib = nullptr;
int timerLoc = 0;
int waterTopLoc = 0;
int justDistortLoc = 0;
int moveState = 4;
int prevMoveState = 0;
bool playerMirrored = false;

const char* const HELP_TEXT =
    "Use Left / Right arrows to move and w / q to change speed. B to blink.";

namespace {

constexpr bool FULLSCREEN = false;
constexpr int MOVE_WALKING = 1;
constexpr int MOVE_STANDING = 4;

bool fail(const char* message)
{
    recordError(message);
    return false;
}

} // namespace

bool InitGame()
{
    swidth = GameFigureTuning::SCREEN_WIDTH;
    sheight = GameFigureTuning::SCREEN_HEIGHT;

    if (!gfx_window.Init(swidth, sheight, "QuibOpenGL Game", FULLSCREEN, false))
        return fail("gfx_window.Init(swidth, sheight, \"QuibOpenGL Game\", FULLSCREEN) \n");

    limiter.init(60);

    if (!spriteBatch.Init(swidth, sheight))
        return fail("spriteBatch.Init(swidth, sheight) \n");

    if (!renderTarget.Init(swidth, sheight))
        return fail("renderTarget.Init(swidth, sheight) \n");

    if (!waterEffect.compileShadersFromSource(DEFAULT_VERTEX_SHADER, WATER_FRAGMENT_SHADER))
        return fail("waterEffect.compileShadersFromSource(DEFAULT_VERTEX_SHADER, "
                    "WATER_FRAGMENT_SHADER) \n");

    waterEffect.addAttribute("position");
    waterEffect.addAttribute("color");
    waterEffect.addAttribute("UV");

    if (!waterEffect.linkShaders())
        return fail("waterEffect.linkShaders() \n");

    waterEffect.transformLocation = waterEffect.getUniformLocation("transform");
    waterEffect.samplerLocation = waterEffect.getUniformLocation("sampler");
    if (errorRecordHoldsFailure())
        return false;

    timerLoc = waterEffect.getUniformLocation("timer");
    waterTopLoc = waterEffect.getUniformLocation("waterTop");
    justDistortLoc = waterEffect.getUniformLocation("justDistort");
    if (errorRecordHoldsFailure())
        return false;

    quib = new QuibMotion();
    playerPos = GameFigureTuning::Position();
    players.resize(1);
    return true;
}

bool LoadContent()
{
    if (!background.Load("Images/background.png"))
        return fail("background.Load(\"Images/background.png\") \n");

    if (!font.Build_Font_From_Image("Images/FontTexture.png"))
        return fail("font.Build_Font_From_Image(\"Images/FontTexture.png\") \n");

    // The design fitted to the window (set outright, so loading again
    // scales the same).
    rescale = GameFigureTuning::Scale();

    if (!quib->Load_TXT(animation_folder + "QuibBreath1.txt", rescale))
        return fail("quib->Load_TXT(animation_folder + \"QuibBreath1.txt\", rescale) \n");

    QuibPlayer& player = players[0];
    player.Init(GameFigureTuning::FIGURE, playerPos, quib, &spriteBatch);

    // Rates and offsets of "idle" and "blink" (a file may load with no
    // animation at all; then there is nothing to tune).
    GameFigureTuning::Apply(player);

    player.Set_Animation("idle", playerMirrored);

    return !errorRecordHoldsFailure();
}

void RunFrame(bool& quit, float& waterTimer)
{
    limiter.begin();
    UpdateFrame(quit);
    // A hidden or minimised window shows nothing: the frame skips its drawing
    // and the limiter sleeps out all of it. The render target still holds the
    // last frame drawn and the box its figure covered, so the next drawn
    // frame repaints exactly where that frame's figure was.
    if (gfx_window.visible()) {
        DrawFrame(waterTimer);
        gfx_window.swap();
    }
    limiter.end();
}

void UpdateFrame(bool& quit)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            gfx_window.handleWindowEvent(event);
            break;
        case SDL_KEYDOWN:
            inputManager.pressKey(static_cast<uint32_t>(event.key.keysym.sym));
            break;
        case SDL_KEYUP:
            inputManager.releaseKey(static_cast<uint32_t>(event.key.keysym.sym));
            break;
        case SDL_MOUSEMOTION:
            inputManager.setMouseCoords(static_cast<float>(event.motion.x),
                                        static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            inputManager.pressKey(event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            inputManager.releaseKey(event.button.button);
            break;
        default:
            break;
        }
    }

    QuibPlayer& player = players[0];

    if (inputManager.isKeyDown(KEY_ESCAPE))
        quit = true;
    if (inputManager.isKeyDown(KEY_W) && player.speed < 2.0f)
        player.speed += 0.1f;
    if (inputManager.isKeyDown(KEY_Q) && player.speed > 0.4f)
        player.speed -= 0.1f;

    const float step = (GameFigureTuning::WALK_STEP * rescale.x) * player.speed;
    if (inputManager.isKeyDown(SDLK_RIGHT)) {
        moveState = MOVE_WALKING;
        playerMirrored = true;
        playerPos.x += step;
    } else if (inputManager.isKeyDown(SDLK_LEFT)) {
        moveState = MOVE_WALKING;
        playerMirrored = false;
        playerPos.x -= step;
    } else {
        moveState = MOVE_STANDING;
    }

    if (moveState != prevMoveState) {
        if (moveState == MOVE_WALKING)
            player.Set_Animation("walk", playerMirrored);
        else if (moveState == MOVE_STANDING)
            player.Set_Animation("idle", playerMirrored);
    }
    if (inputManager.isKeyDown(KEY_B))
        player.Set_Animation("blink", playerMirrored);

    player.position = playerPos;
    player.mirrored = playerMirrored;
    player.Animate();

    prevMoveState = moveState;
    inputManager.update();
}

void DrawFrame(float& waterTimer)
{
    QuibPlayer& player = players[0];

    const glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const glm::vec4 textColour(0.0f, 1.0f, 0.1f, 1.0f);
    const glm::vec4 screenRect(0.0f, 0.0f, static_cast<float>(swidth), static_cast<float>(sheight));
    const glm::vec2 screenCentre(static_cast<float>(swidth / 2), static_cast<float>(sheight / 2));

    // Pass 1: the background into the off-screen target (y-up projection).
    // Only where the figure was last frame does the target differ from the
    // background, so only there is it cleared and repainted. The batch may
    // still hold the water's program from the last frame's pass 3 (when no
    // help text followed it), and the background and the figure are drawn
    // plain.
    spriteBatch.SetShader(nullptr);
    canvasRepaint.BeginFrame(renderTarget.repaint, swidth, sheight);
    renderTarget.Bind();
    renderTarget.repaint.BeginBackground();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    spriteBatch.Begin(&background);
    spriteBatch.FlipProjection();
    spriteBatch.Draw(glm::vec4(0.0f, 0.0f, static_cast<float>(background.width),
                               static_cast<float>(background.height)),
                     screenRect, screenCentre, 0.0f, white, 0);
    spriteBatch.End();
    renderTarget.repaint.EndBackground();

    // Pass 2: the figure into the target, which then holds the background
    // but for what this batch drew.
    spriteBatch.Begin(&quib->sheet);
    player.Draw();
    spriteBatch.End();
    renderTarget.repaint.RecordDrawn(spriteBatch);
    canvasRepaint.FigureDrawn(renderTarget.repaint);

    renderTarget.Unbind();

    // Pass 3: the target onto the screen through the water program; the second
    // flip turns the off-screen picture the right way up. Rows above the
    // highest crest of the waterline come out of the water program as the
    // plain texel times the colour, which is what the batch's own program
    // draws, at a fraction of the cost; so the same quad is drawn twice,
    // each time cut to its rows by the scissor. Four rows of margin cover the
    // half-unit shift. Of the dry rows, a window that keeps its picture
    // draws again only what changed (canvasRepaint); the water's rows change
    // every frame.
    const glm::vec4 targetRect(0.0f, 0.0f, static_cast<float>(renderTarget.targetWidth),
                               static_cast<float>(renderTarget.targetHeight));
    const int dryRows =
        std::max(0, static_cast<int>((WATER_TOP - WAVE_HEIGHT) * static_cast<float>(sheight)) - 4);
    spriteBatch.SetShader(nullptr);
    spriteBatch.FlipProjection();
    glEnable(GL_SCISSOR_TEST);
    const glm::ivec4 dryBox =
        canvasRepaint.DryBox(glm::ivec4(0, sheight - dryRows, swidth, dryRows));
    glScissor(dryBox.x, dryBox.y, dryBox.z, dryBox.w);
    spriteBatch.Begin(&renderTarget.texture);
    spriteBatch.Draw(targetRect, targetRect, glm::vec2(0.0f, 0.0f), 0.0f, white, 0);
    spriteBatch.End();

    glScissor(0, 0, swidth, sheight - dryRows);
    spriteBatch.SetShader(&waterEffect);
    spriteBatch.Begin(&renderTarget.texture);
    spriteBatch.Draw(targetRect, targetRect, glm::vec2(0.0f, 0.0f), 0.0f, white, 0);
    spriteBatch.shader->use();
    // The water's clock moves on once it has been sent: this frame shows
    // the time it had.
    glUniform1f(timerLoc, waterTimer);
    waterTimer += WATER_STEP;
    glUniform1f(waterTopLoc, WATER_TOP);
    glUniform1i(justDistortLoc, 0);
    spriteBatch.shader->unuse();
    spriteBatch.End();
    glDisable(GL_SCISSOR_TEST);

    // Pass 4: the help text, unless the text left by the last frame still
    // stands on rows not drawn again.
    if (!canvasRepaint.TextDue())
        return;
    spriteBatch.SetShader(nullptr);
    spriteBatch.Begin(font.texture);
    font.Draw_String(&spriteBatch, HELP_TEXT, glm::vec2(10.0f, 10.0f), textColour);
    spriteBatch.End();
    canvasRepaint.TextDrawn(spriteBatch.DrawnBounds(swidth, sheight));
}

void ShutDown(FailureBox* failureBox)
{
    waterEffect.dispose();
    if (quib != nullptr) {
        delete quib;
        quib = nullptr;
    }
    spriteBatch.Dispose();
    font.Dispose();
    background.Dispose();
    gfx_window.destroy();

    if (errorRecordHoldsFailure()) {
        logPrint("%s", errorRecord.c_str());
        if (failureBox != nullptr) {
            fflush(stdout);
            failureBox->show();
        }
        logWrite("\nPress Enter or Escape to exit");
        fflush(stdout);
        WaitForEnterOrEscape();
    }
}
