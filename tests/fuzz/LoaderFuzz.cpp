// The body of the loader fuzz targets (see LoaderFuzz.h).
#include "tests/fuzz/LoaderFuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
int startDir = -1; // libFuzzer keeps using relative corpus paths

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
    for (const QuibSkeleton& K : set.skeletons) {
        const int bones = static_cast<int>(K.bones.size());
        for (int b = 0; b < bones; b++)
            check(K.bones[b].parent < b, "a bone's parent comes before it");
        check(K.update_order.size() == K.bones.size() && K.setup.size() == K.bones.size(),
              "the bones are ordered");
        for (int i = 0; i < bones; i++) {
            const int b = K.update_order[i];
            const int parent = K.bones[b].parent;
            check(parent < 0 || K.position_of[parent] < i, "parents are placed before children");
            check(K.subtree_end[i] > i && K.subtree_end[i] <= bones, "subtrees lie in the order");
        }
        for (const QuibSlot& S : K.slots)
            check(S.bone >= 0 && S.bone < bones && S.part >= -1 && S.part < set.part_count,
                  "a slot's bone and part exist");
        for (const QuibIkConstraint& C : K.constraints)
            check(C.bone >= 0 && C.bone < bones && C.target >= 0 && C.target < bones &&
                      (C.child < 0 || K.bones[C.child].parent == C.bone),
                  "a constraint bends a bone and its child");
    }
    for (const QuibSkeletalAnimation& S : set.skeletal_animations) {
        check(S.skeleton >= 0 && S.skeleton < static_cast<int>(set.skeletons.size()),
              "a skeletal animation's figure exists");
        const QuibSkeleton& K = set.skeletons[S.skeleton];
        for (const QuibTimeline& T : S.timelines) {
            const size_t keys = T.times.size();
            const bool stepped = T.kind == QuibTimeline::PART || T.kind == QuibTimeline::ORDER;
            check(T.curves.size() == keys &&
                      (stepped ? T.steps.size() : T.values.size()) == keys * T.width,
                  "a timeline holds its keys' values");
            for (size_t k = 1; k < keys; k++)
                check(T.times[k - 1] <= T.times[k], "a timeline's keys rise in time");
            if (T.kind == QuibTimeline::ORDER)
                check(T.width == static_cast<int>(K.slots.size()), "an order lists every slot");
        }
        for (const QuibEventKey& E : S.events)
            check(E.type >= 0 && E.type < static_cast<int>(K.events.size()), "events are declared");
    }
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
void playSomeAnimations(QuibMotion& set, int frames, int maxPlayedSlots)
{
    constexpr int ANIMATIONS = 8;
    if (set.max_parts > maxPlayedSlots || set.max_slots > maxPlayedSlots)
        return;
    QuibPlayer player;
    player.Init("", glm::vec2(512.0f, 384.0f), &set, nullptr);
    player.speed = 2.0f;
    int played = 0;
    for (const auto& entry : set.dictionary) {
        if (played++ == ANIMATIONS)
            break;
        player.Set_Animation(entry.first, (played & 1) != 0);
        for (int frame = 0; frame < frames; frame++)
            player.Animate();
    }
}

// Bytes on the heap a string holds beyond itself (none while it is short).
long long stringBytes(const std::string& s)
{
    return s.capacity() > 15 ? static_cast<long long>(s.capacity()) + 1 : 0;
}

template <typename T> long long vectorBytes(const std::vector<T>& v)
{
    return static_cast<long long>(v.capacity() * sizeof(T));
}

// What the loaded set and the checking mode's line records hold, from the
// capacities of what the loader filled: the part the loader's costing must
// cover. Part names are copied from their own lines and not costed; they
// count against the file's size alone.
long long heldBytes(const QuibMotion& set, const QuibDiagnostics* diagnostics, long long& names)
{
    long long bytes = vectorBytes(set.parts) + vectorBytes(set.animations);
    names = 0;
    for (const SpritePart& P : set.parts)
        names += stringBytes(P.name);
    for (const QuibAnimation& A : set.animations) {
        bytes += stringBytes(A.name) + vectorBytes(A.times) + vectorBytes(A.keys) +
                 vectorBytes(A.curves);
        for (const std::vector<Key>& row : A.keys)
            bytes += vectorBytes(row);
    }
    // A node holds the key, the value, the next node and the hash.
    for (const auto& entry : set.dictionary)
        bytes += 56 + stringBytes(entry.first);
    if (!set.dictionary.empty()) // an empty map's one bucket is inside it
        bytes += static_cast<long long>(set.dictionary.bucket_count() * sizeof(void*));
    // Mix tables: the node (next pointer and hash besides the pair), the
    // figure name, the pairs and their names.
    for (const auto& entry : set.mixes) {
        bytes += 16 + static_cast<long long>(sizeof(entry)) + stringBytes(entry.first) +
                 vectorBytes(entry.second.pairs);
        for (const QuibMixPair& pair : entry.second.pairs)
            bytes += stringBytes(pair.from) + stringBytes(pair.to);
    }
    if (!set.mixes.empty())
        bytes += static_cast<long long>(set.mixes.bucket_count() * sizeof(void*));
    // Skeletal figures and their animations.
    bytes += vectorBytes(set.skeletons) + vectorBytes(set.skeletal_animations) +
             vectorBytes(set.part_places);
    for (const QuibSkeleton& K : set.skeletons) {
        bytes += stringBytes(K.figure) + vectorBytes(K.bones) + vectorBytes(K.slots) +
                 vectorBytes(K.constraints) + vectorBytes(K.events) + vectorBytes(K.update_order) +
                 vectorBytes(K.subtree_end) + vectorBytes(K.position_of) + vectorBytes(K.setup);
        for (const QuibBone& B : K.bones)
            bytes += stringBytes(B.name);
        for (const QuibSlot& S : K.slots)
            bytes += stringBytes(S.name);
        for (const QuibIkConstraint& C : K.constraints)
            bytes += stringBytes(C.name);
        for (const QuibEventType& E : K.events)
            bytes += stringBytes(E.name) + stringBytes(E.text);
    }
    for (const QuibSkeletalAnimation& S : set.skeletal_animations) {
        bytes += vectorBytes(S.timelines) + vectorBytes(S.events);
        for (const QuibTimeline& T : S.timelines)
            bytes += vectorBytes(T.times) + vectorBytes(T.curves) + vectorBytes(T.values) +
                     vectorBytes(T.steps);
        for (const QuibEventKey& E : S.events)
            bytes += stringBytes(E.text);
    }
    if (diagnostics == nullptr)
        return bytes;
    bytes += vectorBytes(diagnostics->parts) + vectorBytes(diagnostics->animations);
    for (const QuibDiagnostics::AnimationLines& A : diagnostics->animations) {
        bytes += stringBytes(A.figure) + vectorBytes(A.key) + vectorBytes(A.time) +
                 vectorBytes(A.slots_listed) + vectorBytes(A.slots);
        for (const std::vector<QuibDiagnostics::SlotLines>& row : A.slots)
            bytes += vectorBytes(row);
    }
    return bytes;
}

void checkHeldBytes(const QuibMotion& set, const QuibDiagnostics* diagnostics)
{
    long long names = 0;
    const long long held = heldBytes(set, diagnostics, names);
    check(set.work.held_bytes <= set.work.allowed_bytes, "the costing keeps within the budget");
    check(held <= set.work.held_bytes, "the costing covers what the loader keeps");
    check(names <= set.work.bytes_read, "part names hold no more than the file");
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
void checkDiagnosticsMode(bool gameOk, const QuibMotion& game, const std::string& text)
{
    QuibDiagnostics diagnostics;
    QuibMotion set;
    const std::string recordBefore = errorRecord;
    const bool ok = set.Load_TXT(FILE_NAME, glm::vec2(1.1008f), &diagnostics);
    check(errorRecord == recordBefore, "checking leaves the error record alone");
    check(ok == (diagnostics.Error_Count() == 0), "result is false exactly when errors were found");
    check(ok == gameOk, "checking and the game's load agree");
    const int lines = countLines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (const QuibDiagnostic& d : diagnostics.problems)
        check(d.line >= 0 && d.line <= lines + 1, "diagnostic line lies in the file");
    checkHeldBytes(set, &diagnostics);
    if (!ok)
        return;
    checkLoadedSet(set);
    check(set.part_count == game.part_count && set.max_parts == game.max_parts &&
              set.total_animations == game.total_animations && set.dictionary == game.dictionary,
          "checking loads the same set as the game");
    check(diagnostics.parts.size() == set.parts.size(), "a line record per part");
    check(diagnostics.animations.size() == set.animations.size(), "a line record per animation");
}

} // namespace

void LoaderFuzz::Init()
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
}

void LoaderFuzz::Run(const std::string& text, int frames, int maxPlayedSlots)
{
    if (chdir(workDir.c_str()) != 0)
        abort();
    FILE* file = fopen(FILE_NAME, "wb");
    if (file == nullptr)
        abort();
    if (!text.empty() && fwrite(text.data(), 1, text.size(), file) != text.size())
        abort();
    fclose(file);

    errorRecord = "0 errors";
    {
        QuibMotion set;
        const bool ok = set.Load_TXT(FILE_NAME, glm::vec2(1.1008f));
        check(set.work.bytes_read == static_cast<long long>(text.size()), "the whole file is read");
        checkHeldBytes(set, nullptr);
        if (ok) {
            checkLoadedSet(set);
            playSomeAnimations(set, frames, maxPlayedSlots);
        }
        checkDiagnosticsMode(ok, set, text);
    }
    if (fchdir(startDir) != 0)
        abort();
}
