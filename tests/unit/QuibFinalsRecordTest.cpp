// Playback of files without mix or curve lines stays bit for bit what it
// was: over random files and random play (switches, cuts to "none", speed
// and mirror changes, seeks), a hash of the finals after every Animate is
// compared with a table recorded from the player before mixing and curves
// existed (tests/unit/data/finals-hashes.txt).
//
// QUIB_RECORD_FINALS=FILE writes the table of the build under test to FILE
// instead; the committed table was written that way by the old player.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/RandomFigureFile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int FILES = 300;

// FNV-1a, 64 bits.
struct Hash {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void add(float f) { bytes(&f, sizeof f); }
    void add(int i) { bytes(&i, sizeof i); }
};

void hashPlayer(Hash& h, const QuibPlayer& p)
{
    h.add(p.current_key);
    h.add(p.next_key);
    h.add(p.timer);
    h.add(p.finished ? 1 : 0);
    h.add(p.slot_count);
    h.add(static_cast<int>(p.finals.size()));
    h.add(p.Key_Fraction());
    for (const Final& F : p.finals) {
        h.add(F.order);
        h.add(F.part);
        h.add(F.alpha);
        h.add(F.hidden ? 1 : 0);
        for (const glm::vec2& c : F.corners) {
            h.add(c.x);
            h.add(c.y);
        }
    }
}

// One file's play: a hash of the player after every Animate.
uint64_t playHash(std::mt19937& rng, const std::string& path, bool neutral)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int figures = 0, animationCount = 0;
    writeFile(path, randomFigureFile(rng, 2, neutral, figures, animationCount));
    QuibMotion set;
    if (!set.Load_TXT(path, glm::vec2(1.1f, 0.9f)))
        return 0;
    resetErrorRecord();
    for (QuibAnimation& A : set.animations)
        A.rate = std::uniform_real_distribution<float>(0.3f, 1.5f)(rng);

    const std::string figure = figures == 1 ? "" : "fig" + std::to_string(pick(0, 1));
    QuibPlayer player;
    player.Init(figure, glm::vec2(3.0f, 4.0f), &set, nullptr);
    Hash h;
    const float speeds[] = {1.0f, 0.0f, 0.37f, 2.0f, 5.5f, 1.3f};
    for (int move = 0; move < 12; move++) {
        const int what = pick(0, 9);
        if (what <= 5) {
            player.Set_Animation("a" + std::to_string(pick(0, animationCount - 1)),
                                 pick(0, 1) == 1);
        } else if (what == 6) {
            player.Set_Animation("none", false);
        } else if (what == 7) {
            player.speed = speeds[pick(0, 5)];
        } else if (what == 8) {
            player.mirrored = !player.mirrored;
        } else {
            player.Seek_Frame(pick(0, 300));
            hashPlayer(h, player);
        }
        const int frames = pick(0, 90);
        for (int i = 0; i < frames; i++) {
            player.Animate();
            hashPlayer(h, player);
        }
    }
    return h.value;
}

} // namespace

namespace {

std::vector<uint64_t> playAll(bool neutral)
{
    std::mt19937 rng(19191919);
    TempDir dir;
    const std::string path = dir.file("random.txt");
    std::vector<uint64_t> hashes;
    LogCapture quiet;
    for (int file = 0; file < FILES; file++)
        hashes.push_back(playHash(rng, path, neutral));
    quiet.stop();
    return hashes;
}

} // namespace

TEST(QuibFinalsRecord, FilesWithoutMixesPlayAsRecordedBeforeMixing)
{
    const std::vector<uint64_t> hashes = playAll(false);

    const char* record = std::getenv("QUIB_RECORD_FINALS");
    if (record != nullptr) {
        std::ostringstream out;
        for (uint64_t value : hashes) {
            char line[32];
            std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(value));
            out << line;
        }
        writeFile(record, out.str());
        GTEST_SKIP() << "recorded " << hashes.size() << " hashes into " << record;
    }

    std::istringstream table(
        readFile(std::string(QUIB_SOURCE_DIR) + "/tests/unit/data/finals-hashes.txt"));
    int differing = 0, compared = 0;
    std::string line;
    for (size_t file = 0; file < hashes.size() && std::getline(table, line); file++) {
        compared++;
        const uint64_t expected = std::strtoull(line.c_str(), nullptr, 16);
        EXPECT_NE(hashes[file], 0u) << "file " << file << " did not load";
        if (hashes[file] != expected) {
            differing++;
            ADD_FAILURE() << "file " << file << " plays differently from the recording";
        }
    }
    EXPECT_EQ(compared, FILES) << "the recording is short";
    EXPECT_EQ(differing, 0);

    // Mix times of 0 and linear curves are cuts and straight lines exactly.
    const std::vector<uint64_t> neutral = playAll(true);
    for (size_t file = 0; file < hashes.size(); file++)
        EXPECT_EQ(neutral[file], hashes[file]) << "file " << file << " with neutral new lines";
}
