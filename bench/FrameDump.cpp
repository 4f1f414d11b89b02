// Plays the real game for a fixed script of key presses and keeps every frame
// it draws, so a change to how frames are drawn can be checked pixel by pixel.
//
//   quib_frame_dump record DIR   writes DIR/frame-NNN.png, one per frame
//   quib_frame_dump compare DIR  compares each frame with DIR/frame-NNN.png,
//                                prints the frames that differ, exits 1 if any
//
// Each frame is read from the back buffer before its swap. Frames are counted,
// not timed, and the limiter is not used, so the pictures do not depend on the
// machine's speed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/TestPictures.h"

namespace {

constexpr int FRAMES = 300;

// Keys held over a range of frames [first, last).
struct Hold {
    int first;
    int last;
    SDL_Keycode key;
};

// Standing, walking both ways (through the direction change), blinking,
// speeding up and slowing down, and standing again.
const Hold SCRIPT[] = {
    {30, 110, SDLK_RIGHT}, {100, 150, SDLK_LEFT}, {150, 160, SDLK_b}, {160, 200, SDLK_RIGHT},
    {165, 180, SDLK_w},    {200, 240, SDLK_LEFT}, {205, 220, SDLK_q}, {260, 262, SDLK_b},
};

std::string framePath(const std::string& dir, int frame)
{
    char name[32];
    snprintf(name, sizeof name, "/frame-%03d.png", frame);
    return dir + name;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 || (std::string(argv[1]) != "record" && std::string(argv[1]) != "compare")) {
        fprintf(stderr, "usage: %s record|compare DIR\n", argv[0]);
        return 2;
    }
    const bool record = std::string(argv[1]) == "record";
    char absolute[4096];
    const std::string dir = realpath(argv[2], absolute) != nullptr ? absolute : argv[2];

    if (!startGameInAssets()) {
        fprintf(stderr, "start-up failed: %s\n", errorRecord.c_str());
        ShutDown();
        return 2;
    }
    // The window's own first events carry nothing the frames depend on.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    bool quit = false;
    float waterTimer = 0.0f;
    int differingFrames = 0;
    std::vector<uint8_t> reference;
    for (int frame = 0; frame < FRAMES; frame++) {
        for (const Hold& hold : SCRIPT) {
            if (hold.first == frame)
                pushKeyEvent(SDL_KEYDOWN, hold.key);
            if (hold.last == frame)
                pushKeyEvent(SDL_KEYUP, hold.key);
        }
        UpdateFrame(quit);
        DrawFrame(waterTimer);
        const std::vector<uint8_t> pixels = readPixels(0, 0, swidth, sheight);
        gfx_window.swap();

        const std::string path = framePath(dir, frame);
        if (record) {
            if (!writeRgbaPng(path, swidth, sheight, pixels)) {
                fprintf(stderr, "cannot write %s\n", path.c_str());
                return 2;
            }
            continue;
        }
        int width = 0, height = 0;
        if (!readRgbaPng(path, width, height, reference) || width != swidth || height != sheight) {
            fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        int colour = 0, alphaOnly = 0, largest = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            bool rgbDiffers = false;
            for (int c = 0; c < 3; c++) {
                const int d = std::abs(pixels[i + c] - reference[i + c]);
                rgbDiffers = rgbDiffers || d != 0;
                largest = d > largest ? d : largest;
            }
            colour += rgbDiffers;
            alphaOnly += !rgbDiffers && pixels[i + 3] != reference[i + 3];
        }
        if (colour != 0 || alphaOnly != 0) {
            differingFrames++;
            printf("frame %3d: %d pixels differ in colour (largest step %d), %d in alpha only\n",
                   frame, colour, largest, alphaOnly);
        }
    }
    ShutDown();
    if (!record)
        printf("%d of %d frames differ\n", differingFrames, FRAMES);
    return differingFrames == 0 ? 0 : 1;
}
