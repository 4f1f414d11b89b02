// The test's side of what SwapCountPreload.cpp puts into the game: the shared
// file (SharedFrameState), the environment that makes the game use it, waits
// measured in frames shown and events received, and the frame gate. Time
// limits here only guard against a game that stopped.
//
// With the gate held the game draws exactly the frames the test grants and
// then waits, so an input can be sent between two known frames:
//
//     swaps.holdGate();
//     server.keyDown(...); swaps.waitKeyPresses(presses + 1);
//     swaps.grant(10);    // ten frames with the key down
//     server.keyUp(...);  swaps.waitKeyReleases(releases + 1);
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/SharedFrameState.h"

class SwapCounter {
public:
    SwapCounter();
    ~SwapCounter();
    SwapCounter(const SwapCounter&) = delete;
    SwapCounter& operator=(const SwapCounter&) = delete;

    bool ready() const { return state != nullptr; }
    // Entries for the game's environment: the preload (after whatever this
    // process preloads) and the shared file.
    std::vector<std::string> environment() const;

    // Frames the game has shown so far.
    uint64_t frames() const { return read(&SharedFrameState::shown); }
    // Passes of the game's frame loop so far, whether they drew or not.
    uint64_t loops() const { return read(&SharedFrameState::loops); }
    uint64_t keyPresses() const { return read(&SharedFrameState::keyPresses); }
    uint64_t keyReleases() const { return read(&SharedFrameState::keyReleases); }
    uint64_t windowHidden() const { return read(&SharedFrameState::windowHidden); }
    uint64_t windowShown() const { return read(&SharedFrameState::windowShown); }

    // Each waits until its count reaches `count`; false when it did not
    // within `guardMs`.
    bool waitUntil(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::shown, count, guardMs);
    }
    bool waitLoops(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::loops, count, guardMs);
    }
    bool waitKeyPresses(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::keyPresses, count, guardMs);
    }
    bool waitKeyReleases(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::keyReleases, count, guardMs);
    }
    bool waitWindowHidden(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::windowHidden, count, guardMs);
    }
    bool waitWindowShown(uint64_t count, int guardMs = GUARD_MS) const
    {
        return waitFor(&SharedFrameState::windowShown, count, guardMs);
    }
    // Waits until `n` more frames have been shown (with the gate open).
    bool waitFrames(uint64_t n, int guardMs = GUARD_MS) const
    {
        return waitUntil(frames() + n, guardMs);
    }

    // Shuts the gate: the game stops after the next frame it shows. True once
    // it waits there, with that frame on the X server.
    bool holdGate(int guardMs = GUARD_MS);
    // Lets `n` more frames through the held gate; true once the game has
    // shown them and waits again.
    bool grant(uint64_t n, int guardMs = GUARD_MS);
    // Opens the gate: the game runs freely again.
    void openGate();
    // The frame after which the game waits at the gate; 0 while it runs.
    uint64_t waitingAfter() const { return read(&SharedFrameState::waitingAfter); }

    static constexpr int GUARD_MS = 60000;

private:
    uint64_t read(std::atomic<uint64_t> SharedFrameState::*field) const
    {
        return state != nullptr ? (state->*field).load() : 0;
    }
    bool waitFor(std::atomic<uint64_t> SharedFrameState::*field, uint64_t count, int guardMs) const;

    std::string path;
    SharedFrameState* state = nullptr;
};
