// What quib-render's pictures hold, run as a program: one canvas for every
// frame of an animation whatever frames are asked for (so that frames of
// separate runs line up) or the one given with --canvas; --rate plays the
// animation as the game plays it at that rate; the animated PNG holds the
// very frames of the strip; every limit it refuses is named in its message.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

const std::string ANIMATION = std::string(QUIB_ASSETS_DIR) + "/images/animation/QuibBreath1.txt";

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool operator==(const Picture& o) const
    {
        return width == o.width && height == o.height && rgba == o.rgba;
    }
};

Picture readPicture(const std::string& path)
{
    Picture p;
    EXPECT_TRUE(readRgbaPng(path, p.width, p.height, p.rgba)) << path;
    return p;
}

// The w x h block of `p` with its top-left pixel at (x, y); pixels outside
// `p` are transparent black.
Picture crop(const Picture& p, int x, int y, int w, int h)
{
    Picture out;
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++) {
            const int sx = x + col, sy = y + row;
            if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height)
                continue;
            memcpy(&out.rgba[(static_cast<size_t>(row) * w + col) * 4],
                   &p.rgba[(static_cast<size_t>(sy) * p.width + sx) * 4], 4);
        }
    return out;
}

// The largest difference of any pixel's alpha or colour times alpha (so that
// a faint pixel's colour counts as little as it shows); 256 when the sizes
// differ.
int maxDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        const int alphaA = a.rgba[i + 3], alphaB = b.rgba[i + 3];
        most = std::max(most, std::abs(alphaA - alphaB));
        for (size_t c = i; c < i + 3; c++)
            most = std::max(most, std::abs(a.rgba[c] * alphaA - b.rgba[c] * alphaB) / 255);
    }
    return most;
}

ProgramRun render(const std::string& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), QUIB_RENDER_BINARY);
    return runProgram(dir, args);
}

// The canvas a run printed ("N frame(s) of W x H pixels, --canvas C").
std::string printedCanvas(const ProgramRun& run)
{
    const size_t at = run.out.find("--canvas ");
    if (at == std::string::npos)
        return "";
    return run.out.substr(at + 9, run.out.find('\n', at) - at - 9);
}

// One white 8 x 8 part moving from x = 0.25 to 100.25 over 1000 ms (not
// looping), so that its edges stay a quarter pixel off the pixel centres:
// timers that differ by a float's rounding give the same picture.
void writeMovingPart(const TempDir& dir, float halfWidth = 4.0f)
{
    writeRgbaPng(dir.file("white.png"), 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    const std::string w = std::to_string(halfWidth);
    std::string text = "SPRITESHEET_FILENAME,white.png\n"
                       "NUM_PARTS,1\n"
                       "ROOT_INDEX,0\n"
                       "NUM_ANIMATIONS,1\n"
                       "PART_INDEX,0\n"
                       "PART_NAME,box\n"
                       "PART_RECTANGLE,0,0,8,8\n"
                       "LOCAL_POINTS_M1M2M3M4,-" +
                       w + ",-4," + w + ",-4," + w + ",4,-" + w +
                       ",4\n"
                       "PART_PARENT,0\n"
                       "ANIMATION_NAME,move\n"
                       "ANIMATION_NUMBER,0\n"
                       "ANIMATION_KEY_COUNT,2\n";
    const char* keys[2][2] = {{"0", "0.25"}, {"1000", "100.25"}};
    for (int k = 0; k < 2; k++)
        text += "KEY," + std::to_string(k) + "\nTIME," + keys[k][0] +
                "\nPART,0\nORDER,0\nK_SCALE,1,1\nK_ROT,0\nK_POS," + keys[k][1] +
                ",0.25\nK_ALPHA,1\n";
    writeFile(dir.file("move.txt"), text);
}

// An animated PNG read back chunk by chunk, each frame inflated and
// unfiltered; `problem` says what is wrong with the file, if anything.
struct Apng {
    int width = 0, height = 0;
    uint32_t declaredFrames = 0, plays = 0;
    std::vector<Picture> frames;
    std::vector<std::pair<int, int>> delays; // numerator, denominator
    std::string problem;
};

uint32_t get32(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

bool unpackFrame(const std::string& packed, int width, int height, Picture& out)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw((rowBytes + 1) * height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(rowBytes * height, 0);
    for (int y = 0; y < height; y++) {
        const uint8_t type = raw[(rowBytes + 1) * y];
        const uint8_t* in = &raw[(rowBytes + 1) * y + 1];
        uint8_t* row = &out.rgba[rowBytes * y];
        const uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; i++) {
            const int a = i >= 4 ? row[i - 4] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = i >= 4 && up != nullptr ? up[i - 4] : 0;
            const int p = a + b - c;
            const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
            const int predictor[5] = {0, a, b, (a + b) / 2,
                                      pa <= pb && pa <= pc ? a : (pb <= pc ? b : c)};
            if (type > 4)
                return false;
            row[i] = static_cast<uint8_t>(in[i] + predictor[type]);
        }
    }
    return true;
}

Apng readApng(const std::string& path)
{
    Apng apng;
    const std::string s = readFile(path);
    if (s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        apng.problem = "no PNG signature";
        return apng;
    }
    uint32_t sequence = 0;
    std::string packed;
    bool sawEnd = false;
    for (size_t at = 8; at + 12 <= s.size() && !sawEnd;) {
        const uint32_t length = get32(s, at);
        const std::string type = s.substr(at + 4, 4);
        if (at + 12 + length > s.size()) {
            apng.problem = "a chunk runs past the end";
            return apng;
        }
        const std::string data = s.substr(at + 8, length);
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(s.data() + at + 4), length + 4);
        if (crc != get32(s, at + 8 + length)) {
            apng.problem = type + " has a wrong CRC";
            return apng;
        }
        at += 12 + length;
        auto endFrame = [&]() {
            if (packed.empty())
                return true;
            Picture frame;
            if (!unpackFrame(packed, apng.width, apng.height, frame))
                return false;
            apng.frames.push_back(frame);
            packed.clear();
            return true;
        };
        if (type == "IHDR") {
            apng.width = static_cast<int>(get32(data, 0));
            apng.height = static_cast<int>(get32(data, 4));
        } else if (type == "acTL") {
            apng.declaredFrames = get32(data, 0);
            apng.plays = get32(data, 4);
        } else if (type == "fcTL" || type == "fdAT") {
            if (get32(data, 0) != sequence++) {
                apng.problem = type + " out of sequence";
                return apng;
            }
            if (type == "fdAT") {
                packed += data.substr(4);
                continue;
            }
            if (!endFrame()) {
                apng.problem = "a frame does not inflate";
                return apng;
            }
            if (get32(data, 4) != static_cast<uint32_t>(apng.width) ||
                get32(data, 8) != static_cast<uint32_t>(apng.height) || get32(data, 12) != 0 ||
                get32(data, 16) != 0 || data[24] != 0 || data[25] != 0) {
                apng.problem = "a frame that does not cover the picture and replace the last";
                return apng;
            }
            apng.delays.emplace_back(
                static_cast<uint8_t>(data[20]) << 8 | static_cast<uint8_t>(data[21]),
                static_cast<uint8_t>(data[22]) << 8 | static_cast<uint8_t>(data[23]));
        } else if (type == "IDAT") {
            packed += data;
        } else if (type == "IEND") {
            sawEnd = true;
            if (!endFrame())
                apng.problem = "a frame does not inflate";
        }
    }
    if (!sawEnd && apng.problem.empty())
        apng.problem = "no IEND";
    return apng;
}

} // namespace

TEST(QuibRenderCanvas, FramesOfSeparateRunsLineUp)
{
    // The walk's box grows over its first frames (frames 1-3 alone used to
    // be 96 x 242, 1-4 102 x 242); mirrored blink as a second shape.
    const struct {
        const char* animation;
        std::vector<std::string> extra;
    } cases[] = {{"walk", {}}, {"blink", {"--mirror"}}};
    for (const auto& c : cases) {
        TempDir dir;
        std::string canvas;
        const char* ranges[][2] = {{"1:3", "a"}, {"1:4", "b"}, {"3:6", "c"}, {"40:41", "d"}};
        for (const auto& range : ranges) {
            std::vector<std::string> args = {ANIMATION,  "CiderSheet", c.animation, "-o", range[1],
                                             "--frames", range[0],     "--scale",   "0.5"};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const ProgramRun run = render(dir.path(), args);
            ASSERT_EQ(run.status, 0) << c.animation << " " << range[0] << ": " << run.err;
            if (canvas.empty())
                canvas = printedCanvas(run);
            EXPECT_EQ(printedCanvas(run), canvas) << c.animation << " " << range[0];
        }
        // The default run, one whole play, has the same canvas.
        std::vector<std::string> args = {ANIMATION, "CiderSheet", c.animation, "-o",
                                         "all",     "--scale",    "0.5"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun whole = render(dir.path(), args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(printedCanvas(whole), canvas) << c.animation;

        const std::string name = std::string("/") + c.animation + "_";
        for (const char* frame : {"0003", "0004"}) {
            const Picture all = readPicture(dir.path() + "/all" + name + frame + ".png");
            EXPECT_TRUE(readPicture(dir.path() + "/b" + name + frame + ".png") == all)
                << c.animation << " frame " << frame;
            EXPECT_TRUE(readPicture(dir.path() + "/c" + name + frame + ".png") == all)
                << c.animation << " frame " << frame;
        }
        EXPECT_TRUE(readPicture(dir.path() + "/a" + name + "0003.png") ==
                    readPicture(dir.path() + "/all" + name + "0003.png"))
            << c.animation;
        EXPECT_EQ(readPicture(dir.path() + "/d" + name + "0040.png").width,
                  readPicture(dir.path() + "/all" + name + "0001.png").width);
    }
}

// Frame 0 is the pose before the first step, "A:" runs to the end of one
// play, and --every N keeps frames A, A + N, ... of the very strip the whole
// range gives, named by their own numbers in a folder.
TEST(QuibRenderFrames, FrameZeroAnOpenEndAndAStridePickFramesOfTheWholeRange)
{
    TempDir dir;
    writeMovingPart(dir);
    const ProgramRun all = render(
        dir.path(), {"move.txt", "", "move", "-o", "all.png", "--strip", "--frames", "0:60"});
    ASSERT_EQ(all.status, 0) << all.err;
    const ProgramRun every = render(dir.path(), {"move.txt", "", "move", "-o", "every.png",
                                                 "--strip", "--frames", "0:", "--every", "20"});
    ASSERT_EQ(every.status, 0) << every.err;
    EXPECT_EQ(every.out.substr(0, 9), "4 frame(s") << every.out;
    EXPECT_EQ(printedCanvas(every), printedCanvas(all));

    const Picture whole = readPicture(dir.file("all.png"));
    const Picture picked = readPicture(dir.file("every.png"));
    const int width = whole.width / 61;
    ASSERT_EQ(picked.width, 4 * width);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(crop(picked, i * width, 0, width, picked.height) ==
                    crop(whole, i * 20 * width, 0, width, whole.height))
            << "frame " << i * 20;
    // The box moves 100 pixels in 60 frames: frame 0 is not frame 1.
    EXPECT_FALSE(crop(whole, 0, 0, width, whole.height) ==
                 crop(whole, width, 0, width, whole.height));

    const ProgramRun folder = render(
        dir.path(), {"move.txt", "", "move", "-o", "frames", "--frames", "0:45", "--every", "15"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    for (const char* name : {"0000", "0015", "0030", "0045"})
        EXPECT_EQ(access(dir.file(std::string("frames/move_") + name + ".png").c_str(), F_OK), 0)
            << name;
    EXPECT_NE(access(dir.file("frames/move_0001.png").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.file("frames/move_0016.png").c_str(), F_OK), 0);
}

TEST(QuibRenderCanvas, AGivenCanvasShowsThatPartOfTheFigure)
{
    TempDir dir;
    const std::vector<std::string> base = {ANIMATION, "CiderSheet", "walk", "--frames",
                                           "5:5",     "--scale",    "0.5",  "--strip"};
    auto run = [&](const std::string& out, const std::string& canvas) {
        std::vector<std::string> args = base;
        args.insert(args.end(), {"-o", out});
        if (!canvas.empty())
            args.insert(args.end(), {"--canvas", canvas});
        return render(dir.path(), args);
    };
    const ProgramRun own = run("own.png", "");
    ASSERT_EQ(own.status, 0) << own.err;
    const Picture whole = readPicture(dir.file("own.png"));
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(sscanf(printedCanvas(own).c_str(), "%dx%d%d%d", &w, &h, &x, &y), 4) << own.out;

    // The printed canvas gives the same picture; another one, inside or
    // around the figure, shows the same pixels moved, and says when the
    // figure reaches beyond it. (A canvas of another size or place rounds a
    // few pixels by one step.)
    const struct {
        int dx, dy, dw, dh;
        bool beyond;
    } cases[] = {{0, 0, 0, 0, false},
                 {10, 5, -20, -30, true},
                 {-7, -3, 20, 9, false},
                 {30, 0, 0, 0, true},
                 {0, -1, 0, 1, false}};
    for (const auto& c : cases) {
        char canvas[64];
        snprintf(canvas, sizeof canvas, "%dx%d%+d%+d", w + c.dw, h + c.dh, x + c.dx, y + c.dy);
        const ProgramRun given = run("given.png", canvas);
        ASSERT_EQ(given.status, 0) << canvas << ": " << given.err;
        EXPECT_EQ(printedCanvas(given), canvas);
        const Picture picture = readPicture(dir.file("given.png"));
        EXPECT_LE(maxDifference(picture, crop(whole, c.dx, c.dy, w + c.dw, h + c.dh)),
                  c.dx == 0 && c.dy == 0 && c.dw == 0 && c.dh == 0 ? 0 : 1)
            << canvas;
        EXPECT_EQ(given.err.find("reaches beyond the canvas " + std::string(canvas)) !=
                      std::string::npos,
                  c.beyond)
            << canvas << ": " << given.err;
    }
}

TEST(QuibRenderRate, ARatePlaysTheAnimationSlowerOrFaster)
{
    TempDir dir;
    writeMovingPart(dir);
    auto run = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"move.txt", "", "move", "-o", "out.png", "--strip"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun r = render(dir.path(), args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(r, readPicture(dir.file("out.png")));
    };
    // One play of 1000 ms is 60 frames of 1/60 s, about 120 at half the
    // rate and 24 at 2.5 times (the last frame may round either way).
    const struct {
        const char* rate;
        long long frames;
    } plays[] = {{"1", 60}, {"0.5", 120}, {"2.5", 24}};
    for (const auto& p : plays) {
        const long long frames = atoll(run({"--rate", p.rate}).first.out.c_str());
        EXPECT_GE(frames, p.frames) << "rate " << p.rate;
        EXPECT_LE(frames, p.frames + 1) << "rate " << p.rate;
    }

    // At half the rate frame 2N is the pose of frame N, on the same canvas.
    for (const auto& frames : {std::make_pair("30:30", "60:60"), std::make_pair("45:45", "90:90"),
                               std::make_pair("13:13", "26:26")}) {
        const auto normal = run({"--frames", frames.first});
        const auto half = run({"--frames", frames.second, "--rate", "0.5"});
        EXPECT_EQ(printedCanvas(normal.first), printedCanvas(half.first));
        EXPECT_TRUE(normal.second == half.second) << frames.first << " and " << frames.second;
        const auto sameFrame = run({"--frames", frames.second});
        EXPECT_FALSE(sameFrame.second == half.second) << frames.second;
    }
}

TEST(QuibRenderApng, HoldsTheFramesOfTheStrip)
{
    const struct {
        const char* animation;
        std::vector<std::string> extra;
        size_t frames;
    } cases[] = {
        {"walk", {"--frames", "3:14", "--scale", "0.4"}, 12},
        {"blink", {"--frames", "1:1", "--scale", "0.3", "--mirror"}, 1},
        {"idle", {"--frames", "50:58", "--scale", "0.5", "--rate", "0.6"}, 9},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {ANIMATION, "CiderSheet", c.animation};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::vector<std::string> strip = args, apng = args;
        strip.insert(strip.end(), {"-o", "strip.png", "--strip"});
        apng.insert(apng.end(), {"-o", "anim.png", "--apng"});
        const ProgramRun stripRun = render(dir.path(), strip);
        const ProgramRun apngRun = render(dir.path(), apng);
        ASSERT_EQ(stripRun.status, 0) << stripRun.err;
        ASSERT_EQ(apngRun.status, 0) << apngRun.err;
        EXPECT_EQ(apngRun.out, stripRun.out);

        const Apng read = readApng(dir.file("anim.png"));
        ASSERT_EQ(read.problem, "") << c.animation;
        const Picture whole = readPicture(dir.file("strip.png"));
        ASSERT_EQ(read.frames.size(), c.frames) << c.animation;
        EXPECT_EQ(read.declaredFrames, c.frames);
        EXPECT_EQ(read.plays, 0u) << "plays in a loop";
        for (size_t i = 0; i < read.frames.size(); i++) {
            EXPECT_TRUE(read.frames[i] ==
                        crop(whole, static_cast<int>(i) * read.width, 0, read.width, read.height))
                << c.animation << " frame " << i;
            EXPECT_EQ(read.delays[i], std::make_pair(1, 60)) << c.animation;
        }
        // A viewer that knows no animation shows the first frame.
        EXPECT_TRUE(readPicture(dir.file("anim.png")) == read.frames[0]) << c.animation;
    }
}

TEST(QuibRenderLimits, MessagesNameTheLimit)
{
    TempDir dir;
    writeMovingPart(dir);
    {
        // The same part 5000 pixels wide.
        TempDir wide;
        writeMovingPart(wide, 2500.0f);
        writeFile(dir.file("wide.txt"), readFile(wide.file("move.txt")));
    }
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--canvas", "5000x242+0+0"},
         2,
         "--canvas: picture 5000 x 242 is larger than the 4096 x 4096 limit"},
        {{"--canvas", "10x10+2000000-5"},
         2,
         "--canvas: the corner 2000000, -5 lies beyond the limit of 1048576 pixels"},
        {{"--canvas", "10x10"}, 2, "--canvas takes WxH+X+Y"},
        {{"--canvas", "10x10+1+"}, 2, "--canvas takes WxH+X+Y"},
        {{"--canvas", "0x10+1+1"}, 2, "--canvas takes WxH+X+Y"},
        {{"--canvas", " 10x10+1+1"}, 2, "--canvas takes WxH+X+Y"},
        {{"--frames", "1:200000"},
         2,
         "--frames 1:200000 is 200000 frames, more than the limit "
         "of 100000"},
        {{"--frames", "3:1"}, 2, "--frames takes A:B or A: with 0 <= A <= B"},
        {{"--frames", "1:99999999999999999999"},
         2,
         "--frames 99999999999999999999 is above the limit of 1000000000000000000"},
        {{"--frames", "99999999999999999999:"},
         2,
         "--frames 99999999999999999999 is above the limit of 1000000000000000000"},
        {{"--frames", "-1:"}, 2, "--frames takes A:B or A: with 0 <= A <= B"},
        {{"--frames", "200:"}, 1, "quib-render: no frames to draw"},
        {{"--every", "0"}, 2, "--every 0 is below the limit of 1"},
        {{"--every", "100001"}, 2, "--every 100001 is above the limit of 100000"},
        {{"--every", "2x"}, 2, "--every takes a frame stride from 1"},
        {{"--scale", "1e999"}, 2, "--scale takes a number above 0 and up to 16"},
        {{"--rate", "0"}, 2, "--rate takes a number above 0 and up to 16"},
        {{"--rate", "17"}, 2, "--rate takes a number above 0 and up to 16"},
        {{"--rate", "0.5x"}, 2, "--rate takes a number above 0 and up to 16"},
        {{"--strip", "--apng"}, 2, "--strip and --apng each make one picture"},
        {{"--strip", "--frames", "1:400"},
         1,
         "strip 44000 x 11 (400 frames of 110 pixels) is wider than the limit of 32768 pixels"},
        {{"--strip", "--frames", "1:297"}, 0, ""},
        {{"--strip", "--frames", "1:298"}, 1, "strip 32780 x 11"},
        {{"--apng", "--frames", "1:400"}, 0, ""},
        {{"--file", "wide.txt"},
         1,
         "picture 5102 x 11 is larger than the 4096 x 4096 limit (--canvas draws a part of it)"},
        {{"--file", "wide.txt", "--canvas", "4096x11-2048-5"},
         0,
         "quib-render: the figure reaches beyond the canvas 4096x11-2048-5"},
    };
    for (const auto& c : cases) {
        std::string file = "move.txt";
        std::vector<std::string> extra;
        for (size_t i = 0; i < c.args.size(); i++) {
            if (c.args[i] == "--file")
                file = c.args[++i];
            else
                extra.push_back(c.args[i]);
        }
        std::vector<std::string> args = {file, "", "move", "-o", "out.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        unlink(dir.file("out.png").c_str());
        const ProgramRun run = render(dir.path(), args);
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        EXPECT_EQ(run.status, c.status) << name << ": " << run.err;
        if (c.message.empty())
            EXPECT_EQ(run.err, runProgram(dir.path(), {QUIB_CHECK_BINARY, file}).out)
                << name << ": only the file's warnings, as quib-check prints them";
        else
            EXPECT_NE(run.err.find(c.message), std::string::npos) << name << ": " << run.err;
        EXPECT_EQ(access(dir.file("out.png").c_str(), F_OK) == 0, c.status == 0) << name;
    }
}

namespace {

// Every kind of output onto a disk that takes nothing more: a file-size
// limit of 0 (as a full disk, without needing one) and a name linked to
// /dev/full. Each ends with status 1 and the system's reason, and leaves no
// file under the name and no temporary beside it.
TEST(QuibRenderWrite, AFullDiskFailsEachOutputAndLeavesNothingBehind)
{
    TempDir dir;
    writeMovingPart(dir);
    ASSERT_EQ(mkdir(dir.file("frames").c_str(), 0777), 0);
    const struct {
        std::string out;    // -o
        std::string option; // "" for a folder of frames
        std::string file;   // the file that fails
    } outputs[] = {
        {"frames", "", "frames/move_0002.png"},
        {"strip.png", "--strip", "strip.png"},
        {"anim.png", "--apng", "anim.png"},
    };
    for (const auto& o : outputs) {
        for (const bool device : {false, true}) {
            SCOPED_TRACE(o.out + (device ? " linked to /dev/full" : " under a size limit"));
            const std::string target = dir.file(o.file);
            unlink(target.c_str());
            if (device) {
                ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
            }
            // The limit is set in a shell around the program, which ignores
            // the signal a write past it raises (as the program then does).
            // What the program prints goes through a pipe, which the limit
            // does not hold back, with its status after it.
            const std::string command =
                std::string("(") + (device ? "" : "trap '' XFSZ; ulimit -f 0; ") + "'" +
                QUIB_RENDER_BINARY + "' move.txt '' move -o " + o.out + " --frames 2:4 " +
                o.option + " 2>&1; echo \"status $?\") | cat";
            const ProgramRun run = runProgram(dir.path(), {"sh", "-c", command});
            EXPECT_NE(run.out.find("status 1\n"), std::string::npos) << run.out;
            const std::string reason = device ? "No space left on device" : "File too large";
            EXPECT_NE(run.out.find("quib-render: cannot write " + o.file + ": " + reason),
                      std::string::npos)
                << run.out;
            struct stat info;
            if (device) {
                EXPECT_EQ(lstat(target.c_str(), &info), 0);
                EXPECT_TRUE(S_ISLNK(info.st_mode));
                unlink(target.c_str());
            } else {
                EXPECT_NE(lstat(target.c_str(), &info), 0) << "a partial " << o.file << " is left";
            }
            const std::string leftovers = "ls -A . frames | grep -c '\\.part$'";
            EXPECT_EQ(runProgram(dir.path(), {"sh", "-c", leftovers}).out, "0\n");
        }
    }
}

} // namespace
