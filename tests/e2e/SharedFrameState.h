// What the preload in the game (SwapCountPreload.cpp) and the test
// (SwapCounter) share: one small file that both map, laid out as this struct.
// The file starts as zeros, which is a game that has shown nothing and runs
// with the gate open. The test writes gateOn and grantedUpTo, the preload
// everything else.
#pragma once

#include <atomic>
#include <cstdint>

struct SharedFrameState {
    // Frames shown: calls of SDL_GL_SwapWindow that have returned.
    std::atomic<uint64_t> shown;
    // Passes of the frame loop: calls of SDL_PollEvent that found no event
    // (the loop polls until the queue is empty, once per frame).
    std::atomic<uint64_t> loops;
    // Key events that reached SDL's queue: presses (key repeat left out) and
    // releases.
    std::atomic<uint64_t> keyPresses;
    std::atomic<uint64_t> keyReleases;
    // Window events that reached SDL's queue: the window hidden, shown again.
    std::atomic<uint64_t> windowHidden;
    std::atomic<uint64_t> windowShown;

    // The frame gate. While gateOn is set, the game stops in its swap, after
    // showing a frame, until grantedUpTo is past that frame's number: it
    // shows frames up to grantedUpTo and then waits.
    std::atomic<uint32_t> gateOn;
    std::atomic<uint64_t> grantedUpTo;
    // The number of the frame after which the game waits at the gate, set
    // once that frame has reached the X server; 0 while the game runs.
    std::atomic<uint64_t> waitingAfter;
};

static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the counters are shared between two processes");
