// Preloaded (LD_PRELOAD) into the real game by the end-to-end tests: counts
// the frames the game has shown, so a test can wait for a number of frames
// instead of a stretch of time. Each SDL_GL_SwapWindow call, once the real
// one has returned, adds one to a 64-bit counter in the file named by
// QUIB_SWAP_COUNT_FILE, which the test maps as well. Without that variable it
// only passes the call on.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::atomic<uint64_t>* mapCounter()
{
    const char* path = getenv("QUIB_SWAP_COUNT_FILE");
    if (path == nullptr)
        return nullptr;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* shared = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return shared == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t>*>(shared);
}

} // namespace

extern "C" void SDL_GL_SwapWindow(void* window)
{
    using SwapFunction = void (*)(void*);
    static const SwapFunction realSwap =
        reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static std::atomic<uint64_t>* const counter = mapCounter();
    if (realSwap != nullptr)
        realSwap(window);
    if (counter != nullptr)
        counter->fetch_add(1);
}
