// The test's side of the frame counter that SwapCountPreload.cpp puts into
// the game: a shared counter file, the environment that makes the game count
// into it, and waits measured in frames shown. Time limits here only guard
// against a game that stopped drawing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class SwapCounter {
public:
    SwapCounter();
    ~SwapCounter();
    SwapCounter(const SwapCounter&) = delete;
    SwapCounter& operator=(const SwapCounter&) = delete;

    bool ready() const { return counter != nullptr; }
    // Entries for the game's environment: the preload (after whatever this
    // process preloads) and the counter file.
    std::vector<std::string> environment() const;
    // Frames the game has shown so far.
    uint64_t frames() const { return counter != nullptr ? counter->load() : 0; }
    // Waits until the count reaches `count`; false when it did not within
    // `guardMs`.
    bool waitUntil(uint64_t count, int guardMs = 60000) const;
    // Waits until `n` more frames have been shown.
    bool waitFrames(uint64_t n, int guardMs = 60000) const { return waitUntil(frames() + n, guardMs); }

private:
    std::string path;
    std::atomic<uint64_t>* counter = nullptr;
};
