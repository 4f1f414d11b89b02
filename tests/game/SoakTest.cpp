// Soak run of the real game: 10,000 frames with random keyboard and mouse
// events (seeded, so every run is the same) through the frame-loop pieces
// without the limiter's sleep. Every frame runs the events, controls and
// playback; every DRAW_EVERY-th frame is also drawn and shown (2,000 drawn
// frames): the drawing code is the same in every frame, and on two software
// rendered cores 10,000 drawn frames would take minutes. Every frame must
// keep the speed within its bounds and leave no GL error; after the first
// frames the process must not grow.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"
#include "tests/support/GlReadBack.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIB_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIB_UNDER_ASAN 1
#endif
#endif
#ifdef QUIB_UNDER_ASAN
// From the sanitizer runtime (GCC ships no header for it): live heap bytes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// Freed blocks sit in AddressSanitizer's quarantine, and in the resident
// size, for a while, so only its own count of live heap bytes says anything.
constexpr bool CHECK_RESIDENT_SIZE = false;
#else
constexpr bool CHECK_RESIDENT_SIZE = true;
#endif

namespace {

constexpr int FRAMES = 10000;
constexpr int DRAW_EVERY = 5;
constexpr int WARM_UP_FRAMES = 500;
// A leak of 100 bytes a frame adds about 1 MB over the frames after warm-up
// (both limits lie well below that), one of 100 bytes a drawn frame about
// 190 KB (the heap limit lies well below that).
constexpr long RESIDENT_TOLERANCE = 256 * 1024;
constexpr long HEAP_TOLERANCE = 64 * 1024;

// Resident memory that is not backed by a file: shared-library code paged in
// when the driver first runs a new path is left out, the heap and every other
// private mapping are counted. Free heap pages are handed back first, so a
// short-lived large block in the driver that left a hole in the heap does not
// count as growth.
long residentBytes()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    long shared = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    const int read = fscanf(statm, "%ld %ld %ld", &pages, &resident, &shared);
    fclose(statm);
    return read == 3 ? (resident - shared) * sysconf(_SC_PAGESIZE) : -1;
}

// Bytes the program holds on the heap right now (without the sanitizer: in
// the main thread's arena, where the game allocates; the GL driver's worker
// threads have their own).
long heapBytesInUse()
{
#ifdef QUIB_UNDER_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// Random input, one to three events per frame or none: arrows, w, q and b
// pressed and released, pointer motion (also outside the window) and the five
// mouse buttons. The raw engine output is used instead of a distribution so
// the sequence is the same with every standard library.
class RandomInput {
public:
    explicit RandomInput(uint32_t seed) : rng(seed) {}

    void pushEvents()
    {
        const uint32_t count = rng() % 4;
        for (uint32_t i = 0; i < count; i++)
            pushOne();
    }

private:
    void pushOne()
    {
        static const SDL_Keycode KEYS[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN,
                                           SDLK_w,    SDLK_q,     SDLK_b};
        SDL_Event e{};
        const uint32_t kind = rng() % 10;
        if (kind < 7) {
            e.type = rng() % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = KEYS[rng() % (sizeof KEYS / sizeof KEYS[0])];
        } else if (kind < 9) {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<Sint32>(rng() % 1200) - 80;
            e.motion.y = static_cast<Sint32>(rng() % 960) - 80;
        } else {
            e.type = rng() % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = static_cast<Uint8>(1 + rng() % 5);
        }
        SDL_PushEvent(&e);
    }

    std::mt19937 rng;
};

class Soak : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startGameInAssets()) << errorRecord; }
    void TearDown() override { ShutDown(); }
};

} // namespace

TEST_F(Soak, TenThousandRandomFramesKeepSpeedGlAndMemorySteady)
{
    RandomInput input(20240611u);
    bool quit = false;
    float waterTimer = 0.0f;
    long residentAfterWarmUp = 0;
    long heapAfterWarmUp = 0;
    // The random input must really reach the game: both speed bounds and
    // walking both ways are seen at some point.
    float slowest = 1.0f;
    float fastest = 1.0f;
    bool walkedLeft = false;
    bool walkedRight = false;
    drainGlErrors();

    for (int frame = 1; frame <= FRAMES; frame++) {
        input.pushEvents();
        UpdateFrame(quit);
        if (frame % DRAW_EVERY == 0) {
            DrawFrame(waterTimer);
            gfx_window.swap();
        }

        const float speed = players[0].speed;
        ASSERT_TRUE(speed >= 0.3999999f && speed <= 2.0000002f)
            << "speed " << speed << " after frame " << frame;
        ASSERT_EQ(drainGlErrors(), 0) << "GL error in frame " << frame;
        ASSERT_FALSE(quit) << "nothing asked to quit, frame " << frame;
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
        walkedLeft = walkedLeft || (moveState == 1 && !playerMirrored);
        walkedRight = walkedRight || (moveState == 1 && playerMirrored);

        if (frame == WARM_UP_FRAMES) {
            heapAfterWarmUp = heapBytesInUse();
            if (CHECK_RESIDENT_SIZE)
                residentAfterWarmUp = residentBytes();
        }
    }
    EXPECT_FALSE(errorRecordHoldsFailure()) << errorRecord;
    EXPECT_LT(slowest, 0.45f);
    EXPECT_GT(fastest, 1.95f);
    EXPECT_TRUE(walkedLeft);
    EXPECT_TRUE(walkedRight);

    const long heapGrowth = heapBytesInUse() - heapAfterWarmUp;
    EXPECT_LT(heapGrowth, HEAP_TOLERANCE) << "heap grew by " << heapGrowth << " bytes";
    if (CHECK_RESIDENT_SIZE) {
        ASSERT_GT(residentAfterWarmUp, 0);
        const long residentGrowth = residentBytes() - residentAfterWarmUp;
        EXPECT_LT(residentGrowth, RESIDENT_TOLERANCE)
            << "resident size grew by " << residentGrowth << " bytes";
    }
}
