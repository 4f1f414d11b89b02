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
    path = name;
    if (ftruncate(fd, sizeof(uint64_t)) == 0) {
        void* shared = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED)
            counter = static_cast<std::atomic<uint64_t>*>(shared);
    }
    close(fd);
}

SwapCounter::~SwapCounter()
{
    if (counter != nullptr)
        munmap(counter, sizeof(uint64_t));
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

bool SwapCounter::waitUntil(uint64_t count, int guardMs) const
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (frames() < count) {
        if (std::chrono::steady_clock::now() >= guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
