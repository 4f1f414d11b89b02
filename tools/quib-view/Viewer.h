// The live viewer of an animation file: one resizable window that plays any
// animation of any figure in the file through the game's sprite batch,
// player and font, with stepping, any speed in tenths, the game's start-up
// tuning, a timeline with key and event marks, onion skin, a preview on the
// game's stage, mirroring, part outlines, bones, a ground line, zoom, pan and fit,
// screenshots, and reloading when the file or its sheet changes on disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

    // Window, batch, font, checkerboard, the stage's background (the picture
    // given, else the game's own at `gameBackgroundPath`) and the first load
    // of the file. A file that does not load is no failure: its message is
    // shown until a good version appears. With a picture given the viewer
    // starts on the game's stage.
    bool Init(const std::string& path, const std::string& backgroundPath,
              const std::string& fontPath, const std::string& gameBackgroundPath);
    // Runs frames until the window is closed or Escape is pressed.
    void Run();
    // Releases every GL name, then the window and its context.
    void Dispose();
    // Some version of the file loaded while the viewer ran.
    bool Ever_Loaded() const { return everLoaded; }
    // The keys of the window, as its help shows them: one per line, the key
    // in the first 11 columns (blank where a line goes on), then what it does.
    static const char* Keys();

private:
    void HandleEvent(const SDL_Event& event, bool& quit);
    void HandleKey(SDL_Keycode key);
    bool HandleTransitionKey(SDL_Keycode key);
    void CheckForChanges();
    void Reload();
    void Select(int figure, int animation, long long frame);
    void ApplyTuning();
    void FindKeyFrames();
    void StepForward();
    void StepBack();
    void JumpToKey(int direction);
    void SeekTo(long long frame);
    void SetSpeed(int tenths);
    void Fit();
    // Transition mode: animation A played to a phase, then a switch to B.
    void StartPlayer(QuibPlayer& p, int animation) const;
    void BuildTransition();
    void ShowTransitionStep(long long step);
    float LargestMoveAlone(int animation) const;
    static float LargestMove(const QuibPlayer& before, const QuibPlayer& after);
    void DrawTransitionGraph();
    void Draw();
    void DrawFigure();
    void DrawOnionSkin();
    void DrawOutlines();
    void DrawPartLabel();
    void DrawTimeline();
    void DrawTexts();
    void DrawPanel(glm::vec4 rect, glm::vec4 colour);
    void DrawLine(glm::vec2 a, glm::vec2 b, float width, glm::vec4 colour);
    void SetProjection(float zoomFactor);
    void SaveScreenshot();
    void ReportStatus();
    std::string StatusLine() const;
    glm::vec2 FigureOrigin() const;
    float ViewZoom() const;
    float StageScale() const;
    glm::vec2 StageCorner() const;
    glm::vec4 TimelineRect() const;
    long long TimelineFrame(int x) const;
    float TextLine() const;
    int PartUnderPointer() const;
    bool Looping() const;

    GfxWindow window;
    FrameLimiter limiter;
    std::string path;
    std::unique_ptr<FigureFile> file;
    std::unique_ptr<SpriteBatch> batch;
    Font font;
    Texture white;      // one white pixel: panels and lines
    Texture checker;    // 2 x 2 grey squares, repeated
    Texture background; // the game stage's background
    QuibPlayer player;
    // Rates and offsets the file gives, per animation, before any tuning.
    std::vector<std::pair<float, glm::vec2>> untuned;

    int figureIndex = 0;
    int animationIndex = 0;
    long long frame = 0; // frame within one play-through, 1 .. playFrames
    // The frame at the current speed, which lies between two frames after a
    // change of speed while paused (the pose stays where it was).
    double frameExact = 0.0;
    long long playFrames = 1;         // frames of one play-through
    std::vector<long long> keyFrames; // frames where the key pair changes
    // Frames whose step passes an event of a skeletal animation, with its name.
    std::vector<std::pair<long long, std::string>> eventFrames;
    glm::vec2 boxCentre{0.0f}; // centre of the figure's box over one play-through
    glm::vec2 boxSize{0.0f};

    bool paused = false;
    bool mirrored = false;
    bool outlines = false;
    bool bones = false; // a skeletal figure's bones, joints and IK targets
    bool ground = false;
    bool help = false;
    bool tuned = false;   // the game's start-up rates and offsets
    bool onStage = false; // the game's stage, scale and position
    bool onion = false;
    int speedTenths = 10; // playing speed in tenths
    float zoom = 2.0f;    // window pixels per design pixel (off the stage)
    glm::vec2 pan{0.0f};
    bool dragging = false;
    bool scrubbing = false;
    glm::ivec2 pointer{-1, -1};
    int hovered = -1; // drawing position of the part under the pointer

    bool transition = false;
    int fromAnimation = 0; // A, played to fromPhase
    long long fromPhase = 1;
    int toAnimation = 0; // B, switched to after it
    long long step = 0;  // frames since the switch: 0 shows A at its phase
    long long transitionFrames = 0;
    long long mixFrames = 0;  // the frame whose pose is B's own again; 0 for a cut
    std::vector<float> moves; // moves[t - 1]: largest corner move into frame t
    float aloneMove = 0.0f;   // the largest inside A or B played alone

    // The last load's problems in quib-check's lines, shown at the top.
    std::vector<std::string> problems;
    std::vector<bool> problemIsError;
    int errorCount = 0;
    long long warningCount = 0;
    bool showingLastGood = false; // the last load failed; an older version is shown
    std::string notice;           // a failed screenshot, shown until the next key
    bool keptSheet = false;       // the sheet broke; the last good one is drawn
    bool everLoaded = false;
    // The figure and animation chosen last, looked for by name on a reload.
    std::string chosenFigure, chosenAnimation;
    FigureFile::Stamp fileStamp; // the version on screen
    FigureFile::Stamp sheetStamp;
    // A change seen on the last look, reloaded when the next look finds the
    // same stamps.
    bool waiting = false;
    FigureFile::Stamp pendingStamp;
    FigureFile::Stamp pendingSheetStamp;
    bool redraw = true;   // something changed since the last frame drawn
    long long passes = 0; // passes of the frame loop
    int screenshots = 0;
    int width = 1024;
    int height = 768;
    bool windowOpen = false;
};
