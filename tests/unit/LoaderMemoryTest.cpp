// What hostile inputs cost the loaders, each case in a child process of its
// own: animation files whose lines are as short as a line can be, files of
// blank lines or one endless line, a long figure name repeated by every
// animation, paths that are no regular file (/dev/zero, a FIFO, a folder),
// and a picture whose header declares 30000 x 30000 pixels. Peak memory
// must stay within a bound set by the input's size, and the work (bytes and
// lines read, key records made) within bounds set the same way.
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "render/PictureFile.h"
#include "tests/support/MemoryTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

constexpr long long MiB = 1 << 20;
// First use of code and libraries in the child, and the allocator's own
// bookkeeping (more under the sanitizers).
constexpr long long FIXED = 24 * MiB;
// What the loader may hold per byte of its file (its budget of 32, the
// text itself, and room for the allocator).
constexpr double LOADER_PER_BYTE = 34.0;

const std::string HEADER_ONE_ANIMATION = "SPRITESHEET_FILENAME,s.png\nP,1\nR,0\nA,1\n";

std::string repeated(const std::string& line, int times)
{
    std::string text;
    text.reserve(line.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; i++)
        text += line;
    return text;
}

// A single-figure file of `parts` parts and one animation of `keys` keys,
// then `lines` data lines of two bytes, ",\n": they hold nothing but count
// as data lines, which the header's counts are measured against.
std::string twoByteLines(int parts, int keys, int lines)
{
    std::string text = "SPRITESHEET_FILENAME,s.png\nP," + std::to_string(parts) +
                       "\nR,0\nA,1\nANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT," +
                       std::to_string(keys) + "\n";
    return text + repeated(",\n", lines);
}

std::function<std::string(const TempDir&)> file(std::function<std::string()> text)
{
    return [text](const TempDir& dir) {
        const std::string path = dir.file("anim.txt");
        writeFile(path, text());
        return path;
    };
}

std::function<std::string(const TempDir&)> symlinkTo(const char* target, const char* name)
{
    return [target, name](const TempDir& dir) {
        const std::string path = dir.file(name);
        EXPECT_EQ(symlink(target, path.c_str()), 0);
        return path;
    };
}

std::function<std::string(const TempDir&)> fifo(const char* name)
{
    return [name](const TempDir& dir) {
        const std::string path = dir.file(name);
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        return path;
    };
}

std::function<std::string(const TempDir&)> folder(const char* name)
{
    return [name](const TempDir& dir) {
        const std::string path = dir.file(name);
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        return path;
    };
}

void countLoad(const QuibMotion& set, MemoryCase::Steps& steps)
{
    steps["bytes read"] = set.work.bytes_read;
    steps["lines read"] = set.work.lines_read;
    steps["key records"] = set.work.key_records;
    steps["bytes held"] = set.work.held_bytes;
}

// The game's load. The sheet is never there, so no GL context is needed.
bool gameLoad(const std::string& path, MemoryCase::Steps& steps)
{
    QuibMotion set;
    const bool ok = set.Load_TXT(path, glm::vec2(1.0f));
    countLoad(set, steps);
    return ok;
}

// The load quib-check makes: checking mode, which also keeps line records.
bool checkingLoad(const std::string& path, MemoryCase::Steps& steps)
{
    QuibMotion set;
    QuibDiagnostics diagnostics;
    const bool ok = set.Load_TXT(path, glm::vec2(1.0f), &diagnostics);
    countLoad(set, steps);
    return ok;
}

// What the texture loader and the tools' sheet check do before uploading.
bool pictureLoad(const std::string& path, MemoryCase::Steps& steps)
{
    std::string why;
    SDL_RWops* file = PictureFile::Open(path, why);
    steps["files opened"] = file == nullptr ? 0 : 1;
    SDL_Surface* surface =
        file == nullptr ? nullptr : PictureFile::Decode(file, path, 16384, "limit", why);
    steps["pixels decoded"] =
        surface == nullptr ? 0 : static_cast<long long>(surface->w) * surface->h;
    SDL_FreeSurface(surface);
    return surface != nullptr;
}

// Key records the budget of a file of `bytes` bytes pays for.
long long recordsFor(long long bytes)
{
    return (32 * bytes + 256 * 1024) / 120;
}

} // namespace

TEST(LoaderMemory, HostileAnimationFilesAndPathsCostNoMoreThanTheirSize)
{
    constexpr int LINES = 1000000; // 2 MB of two-byte lines
    constexpr long long SIZE = 2LL * LINES;
    // A long figure name that every animation would copy into its name key
    // (and checking, into its record of the animation): 200 MB for 100.
    std::string longName = "SPRITESHEET_FILENAME,s.png\nP,0\nR,0\nA,100\nSPRITESHEET_FILENAME," +
                           std::string(1 << 20, 'f') + "\n";
    for (int i = 0; i < 100; i++)
        longName += "ANIMATION_NAME,a" + std::to_string(i) + "\nANIMATION_NUMBER,0\n";
    const auto longFigureName = [longName] { return longName; };
    const long long longNameHeld = 32 * static_cast<long long>(longName.size()) + 256 * 1024;
    const MemoryCase::Steps nothingRead = {
        {"bytes read", 0}, {"lines read", 0}, {"key records", 0}};

    MemoryTable::Expect({
        // (500,000 + 1) x 63 records fit the 32 a data line allows, but are
        // about 1,000 bytes for each byte of the file.
        {"two-byte lines asking for 32 key records each",
         file([] { return twoByteLines(500000, 63, LINES); }),
         gameLoad,
         false,
         LOADER_PER_BYTE,
         FIXED,
         {{"key records", recordsFor(SIZE)}, {"bytes held", 32 * SIZE + 256 * 1024}}},
        // 500,000 records: just inside what the file's size allows.
        {"two-byte lines, key records up to the budget",
         file([] { return twoByteLines(1000, 500, LINES); }),
         gameLoad,
         true,
         LOADER_PER_BYTE,
         FIXED,
         {{"key records", recordsFor(SIZE)}, {"lines read", LINES + 7}}},
        // Checking warns about each line of an unknown keyword (the empty one
        // too), so here the lines are ones it passes over in silence.
        {"12-byte lines, many key records, checked as quib-check does",
         file([] { return twoByteLines(1000, 500, 0) + repeated("PART_PIVOT,\n", LINES / 5); }),
         checkingLoad,
         true,
         LOADER_PER_BYTE,
         FIXED,
         {{"key records", 500000}, {"lines read", LINES / 5 + 7}}},
        // Each mix pair is kept: the shortest mix lines are the most a
        // file's byte can make the loader keep through them.
        {"a million mix lines",
         file([] { return HEADER_ONE_ANIMATION + repeated("MIX,a,b,1\n", LINES); }),
         gameLoad,
         true,
         LOADER_PER_BYTE,
         FIXED,
         {{"lines read", LINES + 4}, {"bytes held", 32 * (10LL * LINES + 40) + 256 * 1024}}},
        {"a million mix lines, checked as quib-check does",
         file([] { return HEADER_ONE_ANIMATION + repeated("MIX,a,b,1\n", LINES); }),
         checkingLoad,
         true,
         LOADER_PER_BYTE,
         FIXED,
         {{"lines read", LINES + 4}}},
        // Lines that hold nothing cost nothing but their bytes.
        {"a million blank lines",
         file([] {
             return HEADER_ONE_ANIMATION + std::string(LINES, '\n') +
                    "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,1\nKEY,0\nPART,0\n";
         }),
         gameLoad,
         true,
         2.0,
         FIXED,
         {{"lines read", LINES + 9}, {"key records", 1}}},
        {"one line of two million commas",
         file([] { return HEADER_ONE_ANIMATION + "NOTE" + std::string(2 * LINES, ','); }),
         gameLoad,
         true,
         2.0,
         FIXED,
         {{"lines read", 5}}},
        {"a 1 MB figure name for each of 100 animations",
         file(longFigureName),
         gameLoad,
         false,
         LOADER_PER_BYTE,
         FIXED,
         {{"bytes held", longNameHeld}}},
        {"the same, checked as quib-check does",
         file(longFigureName),
         checkingLoad,
         false,
         LOADER_PER_BYTE,
         FIXED,
         {{"bytes held", longNameHeld}}},
        // Paths that are no regular file are refused before they are read.
        {"/dev/zero through a symlink", symlinkTo("/dev/zero", "zero.txt"), gameLoad, false, 0.0,
         FIXED, nothingRead},
        {"/dev/zero, checked", symlinkTo("/dev/zero", "zero.txt"), checkingLoad, false, 0.0, FIXED,
         nothingRead},
        {"a FIFO no one writes to", fifo("fifo.txt"), gameLoad, false, 0.0, FIXED, nothingRead},
        {"a FIFO, checked", fifo("fifo.txt"), checkingLoad, false, 0.0, FIXED, nothingRead},
        {"a folder", folder("folder.txt"), gameLoad, false, 0.0, FIXED, nothingRead},
    });
}

TEST(LoaderMemory, PicturesAreMeasuredBeforeTheyAreDecoded)
{
    const MemoryCase::Steps nothing = {{"files opened", 0}, {"pixels decoded", 0}};
    // Formats whose size is not read from their header: each refused from
    // its first bytes, none decoded at the gigabytes it claims.
    std::vector<MemoryCase> refused;
    for (const RefusedPicture& picture : refusedPictures())
        refused.push_back({picture.what + " named .png",
                           [picture](const TempDir& dir) {
                               writeFile(dir.file("sheet.png"), picture.bytes);
                               return dir.file("sheet.png");
                           },
                           pictureLoad,
                           false,
                           0.0,
                           FIXED,
                           {{"files opened", 1}, {"pixels decoded", 0}}});
    MemoryTable::Expect(refused);
    MemoryTable::Expect({
        // 3.6 GB of pixels once decoded.
        {"a PNG whose header declares 30000 x 30000",
         [](const TempDir& dir) {
             writeFile(dir.file("big.png"), pngDeclaring(30000, 30000));
             return dir.file("big.png");
         },
         pictureLoad,
         false,
         0.0,
         FIXED,
         {{"files opened", 1}, {"pixels decoded", 0}}},
        {"a small PNG decodes",
         [](const TempDir& dir) {
             writeRgbaPng(dir.file("small.png"), 64, 32, std::vector<uint8_t>(64 * 32 * 4, 200));
             return dir.file("small.png");
         },
         pictureLoad,
         true,
         0.0,
         FIXED,
         {{"pixels decoded", 64 * 32}}},
        {"/dev/zero as a picture", symlinkTo("/dev/zero", "zero.png"), pictureLoad, false, 0.0,
         FIXED, nothing},
        {"a FIFO as a picture", fifo("fifo.png"), pictureLoad, false, 0.0, FIXED, nothing},
        {"a folder as a picture", folder("folder.png"), pictureLoad, false, 0.0, FIXED, nothing},
    });
}
