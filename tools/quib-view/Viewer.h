// The live viewer of an animation file: one resizable window that plays any
// animation of any figure in the file through the game's sprite batch,
// player and font, with stepping, mirroring, part outlines, a ground line,
// zoom and pan, screenshots, and reloading when the file or its sheet
// changes on disk.
#pragma once

#include <memory>
#include <string>

#include <SDL.h>
#include <glm/glm.hpp>

#include "anim/QuibPlayer.h"
#include "platform/FrameLimiter.h"
#include "platform/GfxWindow.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "tools/animtools/FigureFile.h"

class SpriteBatch;

class Viewer {
public:
    Viewer();
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Window, batch, font, checkerboard (or the background picture) and the
    // first load of the file. A file that does not load is no failure: its
    // message is shown until a good version appears.
    bool Init(const std::string& path, const std::string& backgroundPath,
              const std::string& fontPath);
    // Runs frames until the window is closed or Escape is pressed.
    void Run();
    // Releases every GL name, then the window and its context.
    void Dispose();

private:
    void HandleEvent(const SDL_Event& event, bool& quit);
    void HandleKey(SDL_Keycode key, bool shift);
    void CheckForChanges();
    void Reload();
    void Select(int figure, int animation, long long frame);
    void StepForward();
    void SeekTo(long long frame);
    void SetSpeed(float newSpeed);
    void Draw();
    void DrawFigure();
    void DrawOutlines();
    void DrawTexts();
    void DrawPanel(glm::vec4 rect, glm::vec4 colour);
    void DrawLine(glm::vec2 a, glm::vec2 b, float width, glm::vec4 colour);
    void SetProjection(float zoomFactor);
    void SaveScreenshot();
    void ReportStatus();
    std::string StatusLine() const;
    glm::vec2 FigureOrigin() const;
    bool Looping() const;

    GfxWindow window;
    FrameLimiter limiter;
    std::string path;
    std::unique_ptr<FigureFile> file;
    std::unique_ptr<SpriteBatch> batch;
    Font font;
    Texture white;      // one white pixel: panels and lines
    Texture checker;    // 2 x 2 grey squares, repeated
    Texture background; // --background picture, when given
    QuibPlayer player;

    int figureIndex = 0;
    int animationIndex = 0;
    long long frame = 0;       // frame within one play-through, 1 .. playFrames
    long long playFrames = 1;  // frames of one play-through
    glm::vec2 boxCentre{0.0f}; // centre of the figure's box over one play-through

    bool paused = false;
    bool mirrored = false;
    bool outlines = false;
    bool ground = false;
    bool help = false;
    float speed = 1.0f;
    float zoom = 2.0f; // window pixels per design pixel
    glm::vec2 pan{0.0f};
    bool dragging = false;

    std::string problem; // the last load's first "FILE:LINE: KEYWORD: message", shown in the window
    long long fileStamp = 0;
    long long sheetStamp = 0;
    long long framesShown = 0;
    int screenshots = 0;
    int width = 1024;
    int height = 768;
    bool windowOpen = false;
};
