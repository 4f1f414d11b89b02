// The game's global objects, its two start-up stages, one frame of the frame
// loop and the shut-down sequence. main() strings them together; tests call
// them one by one.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "platform/FrameLimiter.h"
#include "platform/GfxWindow.h"
#include "platform/InputManager.h"
#include "render/CanvasRepaint.h"
#include "render/Font.h"
#include "render/GlslProgram.h"
#include "render/RenderTarget.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"

// image_folder, read by the loader, is declared in anim/QuibMotion.h.
extern std::string animation_folder;
extern Texture background;
extern std::vector<QuibPlayer> players;
extern Font font;
extern FrameLimiter limiter;
extern GfxWindow gfx_window;
extern InputManager inputManager;
extern glm::vec2 playerPos;
extern RenderTarget renderTarget;
extern glm::vec2 rescale;
extern SpriteBatch spriteBatch;
extern GlslProgram waterEffect;
// What of the window a frame draws again: all of it on the desktop, what
// changed on the browser's canvas, which keeps its picture between frames.
extern CanvasRepaint canvasRepaint;

extern int swidth;
extern int sheight;
extern QuibMotion* quib;
extern int timerLoc;
extern int waterTopLoc;
extern int justDistortLoc;
extern int moveState;
extern int prevMoveState;
extern bool playerMirrored;

// Key codes the frame loop reacts to.
constexpr unsigned KEY_ESCAPE = 27;
constexpr unsigned KEY_W = 119;
constexpr unsigned KEY_Q = 113;
constexpr unsigned KEY_B = 98;

extern const char* const HELP_TEXT;

// Window, limiter, sprite batch, render target, water program, figure set and
// player slot. True when every step succeeded.
bool InitGame();
// Background, font, animation file and the player's set-up.
bool LoadContent();
// One iteration of the frame loop: UpdateFrame, DrawFrame, the buffer swap
// and the limiter's wait. While the window is hidden or minimised, DrawFrame
// and the swap are left out.
void RunFrame(bool& quit, float& waterTimer);
// Events (window events go to gfx_window), controls and one playback step.
// Sets quit on Escape or close.
void UpdateFrame(bool& quit);
// The four drawing passes into the back buffer (not yet shown).
void DrawFrame(float& waterTimer);
class FailureBox;

// Releases everything start-up made, then shows a recorded failure and waits
// for Enter or Escape. With a failureBox, what the failed start-up printed is
// also shown in its message box (before the prompt), for a start from the
// desktop.
void ShutDown(FailureBox* failureBox = nullptr);
