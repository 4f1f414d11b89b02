// Fuzz target for the text animation loader: each input becomes the file
// fuzz.txt in a private temporary folder, which is the working folder while
// it is loaded with the game's rescale. The folder has no images/ folder, so the sheet never loads and no
// GL context is needed. A load that reports success must leave the set in
// the shape its users index, and its animations are then played a little.
// The same input is then checked (the loader's diagnostics mode), which must
// agree with the game's load and give the same set when both succeed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <glm/glm.hpp>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"

namespace {

const char* const FILE_NAME = "fuzz.txt";
std::string workDir;
int startDir = -1;  // libFuzzer keeps using relative corpus paths

void removeWorkDir()
{
    unlink((workDir + "/" + FILE_NAME).c_str());
    rmdir(workDir.c_str());
}

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "loaded set breaks an invariant: %s\n", what);
        abort();
    }
}

void checkLoadedSet(const QuibMotion& set)
{
    check(set.part_count >= 0 && set.parts.size() == static_cast<size_t>(set.part_count),
          "parts.size() == part_count");
    check(set.total_animations >= 0 &&
              static_cast<size_t>(set.total_animations) <= set.animations.size(),
          "total_animations <= animations.size()");
    for (const auto& entry : set.dictionary)
        check(entry.second >= 0 && entry.second < set.total_animations,
              "dictionary value names a defined animation");
    for (int i = 0; i < set.total_animations; i++) {
        const QuibAnimation& A = set.animations[i];
        check(A.times.size() == static_cast<size_t>(A.key_count), "times.size() == key_count");
        if (A.key_count == 0)
            continue;
        check(A.keys.size() == static_cast<size_t>(set.part_count), "keys.size() == part_count");
        for (const std::vector<Key>& slot : A.keys)
            check(slot.size() == static_cast<size_t>(A.key_count), "keys[s].size() == key_count");
    }
}

// Plays the first few registered animations for a few frames each, so what
// the loader accepted also goes through key interpolation. The player is
// given the empty figure name and the whole dictionary key as the animation
// name, which reaches every entry whatever figure it belongs to.
void playSomeAnimations(QuibMotion& set)
{
    constexpr int ANIMATIONS = 8;
    constexpr int FRAMES = 48;
    QuibPlayer player;
    player.Init("", glm::vec2(512.0f, 384.0f), &set, nullptr);
    player.speed = 2.0f;
    int played = 0;
    for (const auto& entry : set.dictionary) {
        if (played++ == ANIMATIONS)
            break;
        player.Set_Animation(entry.first, (played & 1) != 0);
        for (int frame = 0; frame < FRAMES; frame++)
            player.Animate();
    }
}

int countLines(const uint8_t* data, size_t size)
{
    int lines = size > 0 && data[size - 1] != '\n' ? 1 : 0;
    for (size_t i = 0; i < size; i++)
        lines += data[i] == '\n';
    return lines;
}

// Checking mode: reads on past bad lines, so it reaches states the game's
// load never does; it must still stay inside the data and agree with it.
void checkDiagnosticsMode(bool gameOk, const QuibMotion& game, const uint8_t* data, size_t size)
{
    QuibDiagnostics diagnostics;
    QuibMotion set;
    const std::string recordBefore = errorRecord;
    const bool ok = set.Load_TXT(FILE_NAME, glm::vec2(1.1008f), &diagnostics);
    check(errorRecord == recordBefore, "checking leaves the error record alone");
    check(ok == (diagnostics.Error_Count() == 0), "result is false exactly when errors were found");
    check(ok == gameOk, "checking and the game's load agree");
    const int lines = countLines(data, size);
    for (const QuibDiagnostic& d : diagnostics.problems)
        check(d.line >= 0 && d.line <= lines + 1, "diagnostic line lies in the file");
    if (!ok)
        return;
    checkLoadedSet(set);
    check(set.part_count == game.part_count && set.max_parts == game.max_parts &&
              set.total_animations == game.total_animations &&
              set.dictionary == game.dictionary,
          "checking loads the same set as the game");
    check(diagnostics.parts.size() == set.parts.size(), "a line record per part");
    check(diagnostics.animations.size() == set.animations.size(), "a line record per animation");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A file is written for every input: a memory file system is many times
    // faster than a disk.
    char dir[] = "/dev/shm/quib-fuzz-loader-XXXXXX";
    char fallback[] = "/tmp/quib-fuzz-loader-XXXXXX";
    const char* made = mkdtemp(dir);
    if (made == nullptr)
        made = mkdtemp(fallback);
    startDir = open(".", O_RDONLY | O_DIRECTORY);
    if (made == nullptr || startDir < 0) {
        perror("fuzz work folder");
        abort();
    }
    workDir = made;
    atexit(removeWorkDir);
    // Every failure prints a line; the fuzzer itself reports on standard error.
    setLogSink([](const char*, size_t, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (chdir(workDir.c_str()) != 0)
        abort();
    FILE* file = fopen(FILE_NAME, "wb");
    if (file == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, file) != size)
        abort();
    fclose(file);

    errorRecord = "0 errors";
    QuibMotion set;
    const bool ok = set.Load_TXT(FILE_NAME, glm::vec2(1.1008f));
    if (ok) {
        checkLoadedSet(set);
        playSomeAnimations(set);
    }
    checkDiagnosticsMode(ok, set, data, size);
    if (fchdir(startDir) != 0)
        abort();
    return 0;
}
