// Paces the frame loop to a maximum frame rate and measures the rate reached,
// from SDL's millisecond ticks.
#pragma once

#include <cstdint>

class FrameLimiter {
public:
    FrameLimiter() = default;
    ~FrameLimiter() = default;

    void init(float maxFps);
    void setMaxFps(float maxFps);
    void begin();
    void end();
    void calculateFps();

    // Time source and sleep, SDL_GetTicks and SDL_Delay unless a test swaps them.
    static uint32_t (*getTicks)();
    static void (*delay)(uint32_t ms);
    // Forgets the measurement history shared by all limiters (for tests).
    static void resetHistory();

    float maxFps = 60.0f;
    uint32_t startTicks = 0;
    float fps = 0.0f;
    float frameTime = 0.0f;
    float targetFrameTime = 0.0f;
};
