/*
 * Sleeps off what is left of a frame's time budget and averages recent frame times into a rate.
 * Set the rate first, then bracket each frame with begin and end. The samples are shared, so
 * limiters used together mix their measurements.
 */
#include "platform/FrameLimiter.h"

#include <SDL.h>

namespace {

uint32_t sdlTicks()
{
    return SDL_GetTicks();
}

void sdlDelay(uint32_t ms)
{
    SDL_Delay(ms);
}

// Measurement history shared by all limiters.
constexpr int NUM_SAMPLES = 20;
float frameTimes[NUM_SAMPLES] = {};
int currentFrame = 0;
uint32_t prevTicks = 0;
bool measuredBefore = false;

} // namespace

uint32_t (*FrameLimiter::getTicks)() = sdlTicks;
void (*FrameLimiter::delay)(uint32_t) = sdlDelay;

void FrameLimiter::resetHistory()
{
    for (float& t : frameTimes)
        t = 0.0f;
    currentFrame = 0;
    prevTicks = 0;
    measuredBefore = false;
}

void FrameLimiter::init(float newMaxFps)
{
    setMaxFps(newMaxFps);
}

void FrameLimiter::setMaxFps(float newMaxFps)
{
    maxFps = newMaxFps;
    targetFrameTime = 1000.0f / maxFps;
}

void FrameLimiter::begin()
{
    startTicks = getTicks();
}

void FrameLimiter::end()
{
    calculateFps();
    const uint32_t elapsed = getTicks() - startTicks;
    // At 60 fps the target is 16.67 ms, cut to 16: 10 ms elapsed sleeps 6, and 16 elapsed sleeps
    // 0, so the unsigned subtraction cannot wrap.
    if (targetFrameTime > static_cast<float>(elapsed))
        delay(static_cast<uint32_t>(targetFrameTime) - elapsed);
}

void FrameLimiter::calculateFps()
{
    // Without this the first sample would span all the time since tick 0.
    if (!measuredBefore) {
        prevTicks = getTicks();
        measuredBefore = true;
    }
    const uint32_t now = getTicks();
    frameTime = static_cast<float>(now - prevTicks);
    prevTicks = now;

    frameTimes[currentFrame % NUM_SAMPLES] = frameTime;
    currentFrame++;

    // Until the ring has filled, average just the slots written.
    const int count = currentFrame < NUM_SAMPLES ? currentFrame : NUM_SAMPLES;
    float average = 0.0f;
    for (int i = 0; i < count; i++)
        average += frameTimes[i];
    average /= static_cast<float>(count);

    fps = average > 0.0f ? 1000.0f / average : 60.0f;
}
