/*
 * Creates a temporary file, maps it as shared memory and polls the atomics that the game's process
 * changes there. environment() passes the file's path to the game, which maps the same pages. The
 * gate calls write the limit the game obeys, then wait for its answer in waitingAfter, so grant()
 * works only after holdGate() has brought the game to a stop.
 */
#include "tests/e2e/SwapCounter.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

SwapCounter::SwapCounter()
{
    char name[] = "/tmp/quib-swaps-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    // Set before the mapping is tried, so the destructor removes the file even when state stays
    // null.
    path = name;
    // A fresh file is all zeros: nothing counted, the gate open.
    if (ftruncate(fd, sizeof(SharedFrameState)) == 0) {
        void* shared =
            mmap(nullptr, sizeof(SharedFrameState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED)
            state = static_cast<SharedFrameState*>(shared);
    }
    // The mapping outlives the descriptor.
    close(fd);
}

SwapCounter::~SwapCounter()
{
    if (state != nullptr)
        munmap(state, sizeof(SharedFrameState));
    if (!path.empty())
        unlink(path.c_str());
}

std::vector<std::string> SwapCounter::environment() const
{
    const char* preloaded = getenv("LD_PRELOAD");
    std::string preload = QUIB_SWAP_COUNT_PRELOAD;
    if (preloaded != nullptr && preloaded[0] != '\0')
        preload = std::string(preloaded) + ":" + preload;
    return {"LD_PRELOAD=" + preload, "QUIB_SWAP_COUNT_FILE=" + path};
}

bool SwapCounter::waitFor(std::atomic<uint64_t> SharedFrameState::*field, uint64_t count,
                          int guardMs) const
{
    if (state == nullptr)
        return false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    // The count is read before the clock, so one already reached succeeds even with a guard of 0.
    while ((state->*field).load() < count) {
        if (std::chrono::steady_clock::now() >= guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool SwapCounter::holdGate(int guardMs)
{
    if (state == nullptr)
        return false;
    // Cleared before the gate shuts, or a limit left from an earlier grant could let further
    // frames through.
    state->grantedUpTo.store(0);
    state->gateOn.store(1);
    return waitFor(&SharedFrameState::waitingAfter, 1, guardMs);
}

bool SwapCounter::grant(uint64_t n, int guardMs)
{
    const uint64_t from = waitingAfter();
    if (from == 0 || state->gateOn.load() == 0)
        return false;
    // Waiting after frame 7, grant(3) stores 10: frames 8 and 9 pass, and the game stops after 10.
    const uint64_t to = from + n;
    state->grantedUpTo.store(to);
    // waitingAfter goes to 0 when the game leaves the gate and to `to` when it
    // waits at it again; it only ever waits after frames up to `to`.
    return waitFor(&SharedFrameState::waitingAfter, to, guardMs);
}

void SwapCounter::openGate()
{
    if (state != nullptr)
        state->gateOn.store(0);
}
