// Pictures opened and decoded as IMG_Load does for the formats whose header
// is read, with the size it declares read first: the header of each of them,
// the refusal of a picture larger than the limit before it is decoded, every
// other format refused by its first bytes whatever the file's name, and
// paths that are no regular file or too large a file.
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "render/PictureFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

// Low byte first: 700 is 0x02BC and becomes BC 02. The braces build a string of exactly two
// characters, so le16(0) is two NUL bytes and not an empty string. Bits above the low 16 are lost
// in the cast to char.
std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Puts the low half before the high half, so 0x11223344 comes out as 44 33 22 11. The GIF, BMP and
// TGA samples below store their numbers in this order.
std::string le32(unsigned v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// High byte first, the order in which JPEG stores its numbers: 480 is 0x01E0 and becomes 01 E0.
std::string be16(unsigned v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// High half first, as PNG and QOI store their sizes: 30000 is 0x7530 and becomes 00 00 75 30.
std::string be32(unsigned v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

// A JPEG's start: SOI, an APP0 segment, a DHT, fill bytes, then `frame`.
std::string jpegStart(const std::string& frame)
{
    // A segment's length counts its own two bytes, so 16 covers 14 bytes of filler and 5 covers
    // "abc". A reader has to step over both segments by these lengths, then over the two fill
    // bytes, to reach `frame`, which brings its own 0xFF. The whole prefix is 29 bytes long.
    return std::string("\xFF\xD8", 2) + "\xFF\xE0" + be16(16) + std::string(14, 'j') + "\xFF\xC4" +
           be16(5) + "abc" + "\xFF\xFF" + frame;
}

// A frame header stores the height before the width, the reverse of the parameters here: for 640 x
// 480 the 480 is written first. A reader that mixed up the two would fail on the unequal sides of
// the cases below.
std::string jpegFrame(unsigned char marker, unsigned width, unsigned height)
{
    return std::string("\xFF", 1) + static_cast<char>(marker) + be16(17) + "\x08" + be16(height) +
           be16(width) + std::string(12, '\x01');
}

// GIF header and logical screen (with a two-entry global colour table).
std::string gifStart(unsigned screenWidth, unsigned screenHeight)
{
    // The 0x80 says that a global colour table follows, and its zero size bits mean two entries of
    // three bytes, hence the six bytes of filler. The explicit length of 3 keeps the two NULs, at
    // which a plain literal would end.
    return "GIF89a" + le16(screenWidth) + le16(screenHeight) + std::string("\x80\x00\x00", 3) +
           std::string(6, '\x10');
}

// The comma opens an image descriptor: left, top, width, height and a flag byte, where 0 means no
// colour table of its own. No pixel data follows, so the bytes serve for reading a size but not
// for decoding.
std::string gifImage(unsigned width, unsigned height)
{
    return "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
}

// A 14-byte file header and the start of a 40-byte info header, which is why the pixel offset is
// 54. It ends after the bit depth, 30 bytes in, with no pixels. A negative height means rows
// stored top first; the cast keeps its bit pattern, so -480 is written as 0xFFFFFE20.
std::string bmpInfo(int width, int height)
{
    return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(static_cast<unsigned>(width)) +
           le32(static_cast<unsigned>(height)) + le16(1) + le16(32);
}

// Writes bytes to dir/name and decodes it from there.
SDL_Surface* decodeFile(const TempDir& dir, const std::string& name, const std::string& bytes,
                        int maxSide, std::string& why)
{
    writeFile(dir.file(name), bytes);
    SDL_RWops* file = PictureFile::Open(dir.file(name), why);
    // An EXPECT and not an ASSERT, because gtest's fatal assertions only compile in functions that
    // return void. The null check below therefore has to keep a failed Open away from Decode. A
    // surface that comes back is the caller's to free.
    EXPECT_NE(file, nullptr) << why;
    return file == nullptr ? nullptr
                           : PictureFile::Decode(file, dir.file(name), maxSide, "limit", why);
}

} // namespace

TEST(PictureFile, ReadsTheSizeFromTheHeaderOfEachFormatItKnows)
{
    // Uncompressed true colour, 24 bits, rows bottom first.
    const std::string tga = std::string("\0\0\x02", 3) + std::string(9, '\0') + le16(700) +
                            le16(500) + std::string("\x18\0", 2);
    // The header above is 3 + 9 + 4 + 2 = 18 bytes, so index 17 is its last byte, the image
    // descriptor. 0x40 sets one of the two interleaving bits there and leaves everything else as
    // in the accepted sample, so only the layout can be the reason for the refusal.
    std::string tgaInterleaved = tga;
    tgaInterleaved[17] = '\x40';
    // For each sample, whether a size can be read from it and which. Rows with `known` false hold
    // 0, 0 only to fill the fields; the loop doesn't compare them. The PNG cut at 22 bytes stops
    // inside the height, which takes up bytes 20 to 23. The extension matters for TGA, and is
    // accepted in capitals too.
    const struct {
        const char* what;
        std::string bytes;
        std::string extension;
        bool known;
        // Wider than int because a PNG can declare 0xFFFFFFFF, which is 4294967295 and would not
        // fit in a 32-bit int.
        long long width, height;
    } cases[] = {
        {"PNG", pngDeclaring(30000, 20000), "png", true, 30000, 20000},
        {"PNG, sides past int", pngDeclaring(0xFFFFFFFFu, 1), "png", true, 0xFFFFFFFFLL, 1},
        {"PNG cut inside IHDR", pngDeclaring(300, 200).substr(0, 22), "png", false, 0, 0},
        {"PNG whose first chunk is not IHDR",
         std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IDAT" + be32(300) + be32(200), "png",
         false, 0, 0},
        {"JPEG, baseline frame after other segments", jpegStart(jpegFrame(0xC0, 640, 480)), "jpg",
         true, 640, 480},
        {"JPEG, progressive frame", jpegStart(jpegFrame(0xC2, 60000, 3)), "jpeg", true, 60000, 3},
        {"JPEG, a scan before any frame", jpegStart(std::string("\xFF\xDA", 2) + be16(8)), "jpg",
         false, 0, 0},
        {"JPEG cut before its frame", jpegStart("").substr(0, 30), "jpg", false, 0, 0},
        {"GIF: the image counts, not the screen",
         gifStart(60000, 60000) + "!\xF9" + std::string("\x04\x01\x02\x03\x04\x00", 6) +
             gifImage(10, 20),
         "gif", true, 10, 20},
        {"GIF: stray bytes before the image are skipped, as the decoder does",
         gifStart(1, 1) + "xyz" + gifImage(40000, 2), "gif", true, 40000, 2},
        {"GIF without an image", gifStart(60000, 60000) + ";", "gif", false, 0, 0},
        {"BMP, rows top first", bmpInfo(640, -480), "bmp", true, 640, 480},
        {"BMP, OS/2 header",
         "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(320) + le16(240) + le16(1) +
             le16(24),
         "bmp", true, 320, 240},
        {"QOI", "qoif" + be32(5000) + be32(7) + std::string("\x04\x00", 2), "qoi", true, 5000, 7},
        {"TGA, named by its extension alone", tga, "TGA", true, 700, 500},
        {"the same bytes under another name", tga, "png", false, 0, 0},
        {"TGA of a layout its decoder refuses", tgaInterleaved, "tga", false, 0, 0},
        {"no known signature", "P6\n65 1\n255\n", "ppm", false, 0, 0},
        {"nothing", "", "png", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 makes a call that returns true without setting both values fail the
        // comparisons below.
        long long width = -1, height = -1;
        EXPECT_EQ(PictureFile::HeaderSize(c.bytes, c.extension, width, height), c.known);
        if (c.known) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

// Whatever IMG_Load makes of a file, Open and Decode make of it: the same
// picture, or the same failure with the same text.
TEST(PictureFile, DecodesAsImgLoadDoes)
{
    TempDir dir;
    ASSERT_TRUE(writeRgbaPng(dir.file("small.png"), 5, 3, std::vector<uint8_t>(5 * 3 * 4, 77)));
    const std::string png = readFile(dir.file("small.png"));
    // Half of a valid PNG, to compare how a decoder's failure partway through a picture is
    // reported.
    writeFile(dir.file("cut.png"), png.substr(0, png.size() / 2));
    writeFile(dir.file("empty.png"), "");
    writeFile(dir.file("words.png"), "this is not a picture");
    SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(bmp, nullptr);
    SDL_FillRect(bmp, nullptr, 0x11223344u);
    ASSERT_EQ(SDL_SaveBMP(bmp, dir.file("plain.bmp").c_str()), 0);
    SDL_FreeSurface(bmp);

    for (const char* name : {"small.png", "cut.png", "empty.png", "words.png", "plain.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        // SDL keeps the last error until it is cleared or replaced, so both loads start from an
        // empty one. Otherwise a message left by the previous name could pass for this one's.
        SDL_ClearError();
        SDL_Surface* expected = IMG_Load(path.c_str());
        // Copied into a string at once, because SDL_GetError returns a pointer to a buffer that
        // the next error, or the clearing before Decode, overwrites.
        const std::string expectedError = SDL_GetError();

        std::string why;
        SDL_RWops* file = PictureFile::Open(path, why);
        ASSERT_NE(file, nullptr) << why;
        SDL_ClearError();
        // 16384 is far above the sides of these samples (5 x 3 and 4 x 2), so the size limit can't
        // cause a difference from IMG_Load, which has none.
        SDL_Surface* got = PictureFile::Decode(file, path, 16384, "limit", why);
        ASSERT_EQ(got != nullptr, expected != nullptr);
        // Both loads failed, as the ASSERT above ensures, so there is no surface to compare or
        // free. The reason must reach the caller both through `why` and through SDL's own error.
        if (expected == nullptr) {
            EXPECT_EQ(why, expectedError);
            EXPECT_EQ(std::string(SDL_GetError()), expectedError);
            continue;
        }
        EXPECT_EQ(got->w, expected->w);
        EXPECT_EQ(got->h, expected->h);
        EXPECT_EQ(got->format->format, expected->format->format);
        // Rows are compared one by one because the pitch may include padding, whose bytes mean
        // nothing and may differ. With four bytes per pixel, a row of the 5-pixel picture compares
        // 20 bytes from its start.
        for (int y = 0; y < got->h; y++)
            EXPECT_EQ(memcmp(static_cast<uint8_t*>(got->pixels) + y * got->pitch,
                             static_cast<uint8_t*>(expected->pixels) + y * expected->pitch,
                             static_cast<size_t>(got->w * got->format->BytesPerPixel)),
                      0)
                << "row " << y;
        SDL_FreeSurface(got);
        SDL_FreeSurface(expected);
    }
}

TEST(PictureFile, RefusesAPictureLargerThanTheLimitFromItsHeader)
{
    TempDir dir;
    ASSERT_TRUE(writeRgbaPng(dir.file("wide.png"), 65, 1, std::vector<uint8_t>(65 * 4, 9)));
    ASSERT_TRUE(writeRgbaPng(dir.file("fits.png"), 64, 64, std::vector<uint8_t>(64 * 64 * 4, 9)));
    // The files are read back into the table while it is built, so decodeFile can write the same
    // bytes again under the same name without losing them. The limit is inclusive and applies to
    // each side: 64 x 64 decodes, while 65 x 1 is refused though it has far fewer pixels.
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
        std::string why; // "" when it decodes
    } cases[] = {
        {"a PNG one pixel too wide", readFile(dir.file("wide.png")), "wide.png",
         "Image is 65 x 1 pixels, larger than the limit of 64"},
        {"a PNG at the limit", readFile(dir.file("fits.png")), "fits.png", ""},
        // Its data would end at once: the refusal can only come from the header.
        {"a PNG that declares far more than it holds", pngDeclaring(30000, 30000), "big.png",
         "Image is 30000 x 30000 pixels, larger than the limit of 64"},
        {"a BMP declaring 2 billion rows", bmpInfo(1, -2000000000), "big.bmp",
         "Image is 1 x 2000000000 pixels, larger than the limit of 64"},
        {"a PNG named .tga is read as the PNG it is", readFile(dir.file("wide.png")), "wide.tga",
         "Image is 65 x 1 pixels, larger than the limit of 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        SDL_Surface* got = decodeFile(dir, c.name, c.bytes, 64, why);
        // Exactly one outcome is allowed for each case: a surface when no reason is expected, or
        // null with the exact text.
        EXPECT_EQ(got != nullptr, c.why.empty()) << why;
        if (got != nullptr) {
            SDL_FreeSurface(got);
            continue;
        }
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(std::string(SDL_GetError()), c.why);
    }
}

// Each format whose size is not read from its header is refused by its
// first bytes before its decoder runs, under any name; what the image
// library would take for that format is what the refusal names. A PNG under
// another name decodes as the PNG it is, and a TGA (which has no signature)
// still needs its name.
TEST(PictureFile, DecodesOnlyTheFormatsItMeasuresWhateverTheFileIsCalled)
{
    TempDir dir;
    // Each sample is tried under a supported extension, under .tga, whose format is recognised by
    // name, and under no extension, so that the name can't change the verdict.
    for (const RefusedPicture& picture : refusedPictures()) {
        for (const char* name : {"sheet.png", "sheet.tga", "sheet"}) {
            SCOPED_TRACE(picture.what + " named " + name);
            EXPECT_LT(picture.bytes.size(), 2048u);
            const std::string path = dir.file(name);
            writeFile(path, picture.bytes);
            std::string why;
            SDL_RWops* file = PictureFile::Open(path, why);
            ASSERT_NE(file, nullptr) << why;
            // For "sheet.png" the dot is at 5 and name + 6 is "png". A name without a dot gives
            // npos, to which nothing may be added, so it is passed as an empty extension.
            const size_t dot = std::string(name).rfind('.');
            // FormatOf looks at the same open file that Decode is given next, so it must leave it
            // usable: the samples that decode further down go through this same order of calls.
            EXPECT_EQ(PictureFile::FormatOf(file, dot == std::string::npos ? "" : name + dot + 1),
                      picture.format);
            SDL_ClearError();
            EXPECT_EQ(PictureFile::Decode(file, path, 16384, "limit", why), nullptr);
            // The message is a sentence, so its article depends on how the format's name is read
            // aloud: "a TIFF picture", but "an" for the formats not listed here.
            const std::string article =
                picture.format == "TIFF" || picture.format == "PNM" || picture.format == "PCX"
                    ? "a "
                    : "an ";
            const std::string line = path + " is " + article + picture.format +
                                     " picture; the game reads PNG, JPEG, GIF, BMP, QOI and TGA "
                                     "pictures";
            EXPECT_EQ(why, line);
            EXPECT_EQ(std::string(SDL_GetError()), line);
        }
    }

    ASSERT_TRUE(writeRgbaPng(dir.file("small.png"), 5, 3, std::vector<uint8_t>(5 * 3 * 4, 77)));
    const std::string png = readFile(dir.file("small.png"));
    // A complete picture this time: the 18-byte header declares 2 x 1 pixels of 24 bits, and 2 * 1
    // * 3 = 6 bytes of colour follow.
    const std::string tga = std::string("\0\0\x02", 3) + std::string(9, '\0') + le16(2) + le16(1) +
                            std::string("\x18\0", 2) + std::string(6, '\x50');
    const struct {
        const char* name;
        std::string bytes;
        const char* format;
        int width; // 0: refused
    } cases[] = {
        {"small.jpg", png, "PNG", 5}, {"small.tga", png, "PNG", 5}, {"small", png, "PNG", 5},
        {"two.tga", tga, "TGA", 2},   {"two.png", tga, "", 0}, // no signature, and not named a TGA
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        writeFile(path, c.bytes);
        std::string why;
        SDL_RWops* file = PictureFile::Open(path, why);
        ASSERT_NE(file, nullptr) << why;
        const size_t dot = std::string(c.name).rfind('.');
        // An empty format stands for bytes that match no signature and a name that doesn't make
        // them a TGA, as with two.png. Decode then gives the general "Unsupported image format",
        // since it has no format to name.
        EXPECT_EQ(PictureFile::FormatOf(file, dot == std::string::npos ? "" : c.name + dot + 1),
                  c.format);
        SDL_Surface* got = PictureFile::Decode(file, path, 16384, "limit", why);
        EXPECT_EQ(got != nullptr, c.width > 0) << why;
        if (got == nullptr) {
            EXPECT_EQ(why, "Unsupported image format");
            continue;
        }
        EXPECT_EQ(got->w, c.width);
        SDL_FreeSurface(got);
    }
}

TEST(PictureFile, RefusesWhatIsNoRegularFileOrTooLargeBeforeOpeningIt)
{
    TempDir dir;
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. An Open that tried it before checking the kind of file would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0755), 0);
    // The path is a link to a device that delivers zeros without end, so it has no size that could
    // be compared with a limit.
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.png").c_str()), 0);
    writeFile(dir.file("huge.png"), pngDeclaring(1, 1));
    // One byte past the limit, the smallest size that must be refused. Extending the file by
    // truncate writes no data, so the test stays quick. The bytes at its start declare a 1 x 1
    // picture, which leaves the file's size as the only reason to refuse it.
    ASSERT_EQ(truncate(dir.file("huge.png").c_str(), PictureFile::MAX_BYTES + 1), 0); // sparse
    const std::string missing = dir.file("missing.png");
    SDL_ClearError();
    ASSERT_EQ(IMG_Load(missing.c_str()), nullptr);
    // Taken from IMG_Load in the same run, so the expected text for a missing file isn't tied to
    // one wording of the library. It is copied here because the later cases replace SDL's error.
    const std::string imgLoadMissing = SDL_GetError();

    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {missing, imgLoadMissing}, // IMG_Load's own words
        {dir.file("fifo.png"), "Couldn't open " + dir.file("fifo.png") + ": not a regular file"},
        {dir.file("folder.png"),
         "Couldn't open " + dir.file("folder.png") + ": not a regular file"},
        {dir.file("zero.png"), "Couldn't open " + dir.file("zero.png") + ": not a regular file"},
        {dir.file("huge.png"), "Couldn't open " + dir.file("huge.png") + ": larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        // Open itself must refuse, with no handle to close or decode, and must leave the same text
        // in `why` and in SDL's error, as Decode does for its refusals.
        EXPECT_EQ(PictureFile::Open(c.path, why), nullptr);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(std::string(SDL_GetError()), c.why);
    }
}
