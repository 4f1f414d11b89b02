// Image loading into GL textures: every PNG colour type arrives as RGBA with
// its size and texels, the sampling state, failures (also paths that are no
// regular file, and a header declaring more than the driver takes) and release.
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Texture.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/PriorRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

// Minimal PNG writer (8-bit channels, stored deflate blocks) so the fixtures
// can use colour types that SDL_image's own writer never produces.
enum PngType : uint8_t { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_RGBA = 6 };

// Bitwise CRC-32 in the reflected form PNG chunks use. The inversion on entry undoes the one on
// return, so passing an earlier result as crc continues it over further bytes.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        // The bracketed subtraction gives all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in only when a 1 is shifted out, without a branch.
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first, whatever the host's order: 0x0103 becomes
// 00 00 01 03.
void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers the type and the data but not the
// length. That is why both are joined in body first. type must hold at least four characters.
void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    putBe32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBe32(png, crc32(body.data(), body.size()));
}

// samples: rows top first, channels per pixel as the type needs (one index
// for a palette image); palette: RGB triples.
std::string encodePng(int width, int height, PngType type, const std::vector<uint8_t>& samples,
                      const std::vector<uint8_t>& palette = {})
{
    const int channels = type == PNG_RGB ? 3 : type == PNG_RGBA ? 4 : 1;
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(0); // filter: none
        // samples must hold width * height * channels bytes, as nothing checks it here. In a 3
        // pixel wide RGB picture, row 1 starts at byte 9.
        const auto row = samples.begin() + static_cast<ptrdiff_t>(y) * width * channels;
        raw.insert(raw.end(), row, row + width * channels);
    }

    // The two zlib header bytes, read as one big-endian number, must divide by 31: 0x7801 is
    // 30721, or 31 * 991.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    size_t pos = 0;
    // A stored block has a 16-bit length, so longer data is split: 70000 bytes become a block of
    // 65535 with flag 0 and a last one of 4465 with flag 1. Testing at the end of the loop gives
    // even empty data its final block.
    do {
        const size_t len = std::min<size_t>(raw.size() - pos, 65535);
        zlib.push_back(pos + len == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(len));
        zlib.push_back(static_cast<uint8_t>(len >> 8));
        // The length is repeated as its complement, low byte first, and a decoder rejects the
        // block if the two disagree. Length 4 is written as 04 00 FB FF.
        zlib.push_back(static_cast<uint8_t>(~len));
        zlib.push_back(static_cast<uint8_t>(~len >> 8));
        zlib.insert(zlib.end(), raw.begin() + pos, raw.begin() + pos + len);
        pos += len;
    } while (pos < raw.size());
    // Adler-32 over the unpacked bytes, filter bytes included. For one grey pixel of 50, raw is
    // {0, 50}: a goes 1, 51 and b goes 1, 52, giving 0x00340033. It is stored high byte first,
    // unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(zlib, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBe32(header, static_cast<uint32_t>(width));
    putBe32(header, static_cast<uint32_t>(height));
    // Bit depth 8, the colour type, then the standard compression and filter methods and no
    // interlacing. With the two sizes this makes the 13 bytes IHDR must have.
    header.insert(header.end(), {8, type, 0, 0, 0});
    putChunk(png, "IHDR", header);
    // A decoder needs the palette before the pixel data, so PLTE has to come ahead of IDAT.
    if (type == PNG_PALETTE)
        putChunk(png, "PLTE", palette);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    return std::string(png.begin(), png.end());
}

// Reads level 0 back as RGBA bytes. The buffer is sized from the object's own width and height, so
// these must match the GL image or the read could run past its end.
std::vector<uint8_t> textureTexels(const Texture& texture)
{
    std::vector<uint8_t> texels(static_cast<size_t>(texture.width) * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // With an alignment of 8, the 12-byte rows of a 3 pixel wide texture would be padded to 16 and
    // overrun the buffer. The setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

GLint texParameter(const Texture& texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// A level that was never specified reports width 0, which is how the absence of mipmaps is
// detected.
GLint levelParameter(const Texture& texture, GLint level, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint boundTexture()
{
    // The start value of -1 keeps a query that writes nothing from passing for 0, which means no
    // texture is bound.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

} // namespace

TEST(Texture, EveryPngKindLoadsAsRgbaTopRowFirstWithRepeatAndLinearSampling)
{
    // 3 x 2 pictures (an odd width, so source rows are not 4-byte multiples).
    const struct {
        const char* name;
        PngType type;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> palette;
        // The expected texels, top row first. Palette index 2 picks the third triple, 10, 20, 30,
        // and gets alpha 255 because the file carries no transparency.
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"palette",
         PNG_PALETTE,
         {0, 1, 2, 2, 1, 0},
         {255, 0, 0, 0, 255, 0, 10, 20, 30},
         {255, 0,  0,  255, 0, 255, 0, 255, 10,  20, 30, 255,
          10,  20, 30, 255, 0, 255, 0, 255, 255, 0,  0,  255}},
        {"grey", PNG_GREY, {0, 100, 255, 7, 8, 9}, {}, {0,   0,   0,   255, 100, 100, 100, 255,
                                                        255, 255, 255, 255, 7,   7,   7,   255,
                                                        8,   8,   8,   255, 9,   9,   9,   255}},
        {"rgb",
         PNG_RGB,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {},
         {1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,
          10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}},
        {"rgba",
         PNG_RGBA,
         {1, 2, 3, 0, 4, 5, 6, 64, 7, 8, 9, 128, 10, 11, 12, 192, 13, 14, 15, 254, 16, 17, 18, 255},
         {},
         {1,  2,  3,  0,   4,  5,  6,  64,  7,  8,  9,  128,
          10, 11, 12, 192, 13, 14, 15, 254, 16, 17, 18, 255}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".png");
        writeFile(path, encodePng(3, 2, c.type, c.samples, c.palette));

        resetErrorRecord();
        Texture texture;
        LogCapture out;
        // The checks below need a loaded texture, so a failure here ends the whole test, including
        // the cases still to come.
        ASSERT_TRUE(texture.Load(path));
        EXPECT_EQ(out.stop(), "");
        EXPECT_EQ(errorRecord, "0 errors");
        EXPECT_NE(texture.id, 0u);
        EXPECT_EQ(texture.width, 3);
        EXPECT_EQ(texture.height, 2);
        // This has to come before the read-back helpers: they bind 0 themselves and would hide a
        // binding that Load left behind.
        EXPECT_EQ(boundTexture(), 0);
        EXPECT_EQ(textureTexels(texture), c.rgba);

        // GL may choose a smaller storage format than the data suggests, so the actual bits per
        // channel are checked as well as the texels.
        EXPECT_EQ(levelParameter(texture, 0, GL_TEXTURE_RED_SIZE), 8);
        EXPECT_EQ(levelParameter(texture, 0, GL_TEXTURE_ALPHA_SIZE), 8);
        EXPECT_EQ(levelParameter(texture, 1, GL_TEXTURE_WIDTH), 0); // no mipmaps
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
}

TEST(Texture, FailedLoadOverwritesTheRecordPrintsOneLineAndKeepsTheTexture)
{
    TempDir dir;
    writeFile(dir.file("good.png"), encodePng(1, 1, PNG_GREY, {50}));
    // Relative names are resolved in the temporary folder from here on. Images/background.png is
    // not created there and stands for the missing file, while notapicture.png exists but does not
    // decode.
    ScopedChdir inDir(dir.path());
    writeFile("notapicture.png", "this is not a PNG file");

    for (const char* path : {"Images/background.png", "notapicture.png"})
        for (const PriorRecord& prior : PriorRecord::all()) {
            SCOPED_TRACE(std::string(path) + " / " + prior.text);
            Texture texture;
            ASSERT_TRUE(texture.Load("good.png"));
            const GLuint id = texture.id;

            // Set after the good load, so the record holds this earlier text at the moment the
            // failing load starts.
            prior.set();
            LogCapture out;
            EXPECT_FALSE(texture.Load(path));
            const std::string printed = out.stop();

            EXPECT_EQ(printed, std::string("Error: \"") + SDL_GetError() + "\"\n");
            // Without this, an empty SDL error would still match the line expected above, which is
            // built from the same call.
            EXPECT_NE(std::string(SDL_GetError()), "");
            EXPECT_EQ(errorRecord, std::string("Can't load ") + path);
            EXPECT_EQ(texture.id, id);
            EXPECT_EQ(texture.width, 1);
            EXPECT_EQ(texture.height, 1);
            // An unchanged id alone would not show that the texture survived, since the GL object
            // behind it could have been deleted.
            EXPECT_TRUE(glIsTexture(id));
        }
}

// A picture the driver cannot hold is refused like one that does not decode,
// instead of loading "successfully" into a texture that samples black.
TEST(Texture, PictureLargerThanTheDriverTakesIsRefused)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    TempDir dir;
    writeFile(dir.file("good.png"), encodePng(1, 1, PNG_GREY, {50}));
    // One pixel past the limit in a single direction keeps the fixtures small. With a limit of
    // 16384, the wide picture is 16385 x 1 and its raw data only 16386 bytes.
    const int over = maxSize + 1;
    writeFile(dir.file("wide.png"), encodePng(over, 1, PNG_GREY, std::vector<uint8_t>(over, 7)));
    writeFile(dir.file("tall.png"), encodePng(1, over, PNG_GREY, std::vector<uint8_t>(over, 7)));
    const std::string limit = " pixels, larger than the GL limit of " + std::to_string(maxSize);

    const struct {
        const char* file;
        std::string size;
    } cases[] = {
        {"wide.png", std::to_string(over) + " x 1"},
        {"tall.png", "1 x " + std::to_string(over)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Texture texture;
        ASSERT_TRUE(texture.Load(dir.file("good.png")));
        const GLuint id = texture.id;
        errorRecord = "0 errors";
        LogCapture out;
        EXPECT_FALSE(texture.Load(dir.file(c.file)));
        EXPECT_EQ(out.stop(), "Error: \"Image is " + c.size + limit + "\"\n");
        EXPECT_EQ(errorRecord, "Can't load " + dir.file(c.file));
        EXPECT_EQ(texture.id, id);
        EXPECT_EQ(texture.width, 1);
        EXPECT_EQ(texture.height, 1);
        // Handing GL a size beyond its limit raises GL_INVALID_VALUE, so a silent GL goes with a
        // refusal made before any upload.
        EXPECT_EQ(drainGlErrors(), 0);
    }
}

// The driver's limit is read from the header: a PNG that declares more than
// it takes is refused in those words, though its data would not even decode.
TEST(Texture, PictureDeclaringMoreThanTheDriverTakesIsRefusedFromItsHeader)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    TempDir dir;
    // Only the width is past the limit by construction, yet the message must give both declared
    // sizes.
    writeFile(dir.file("big.png"), pngDeclaring(static_cast<uint32_t>(maxSize) + 1, 30000));
    errorRecord = "0 errors";
    LogCapture out;
    Texture texture;
    EXPECT_FALSE(texture.Load(dir.file("big.png")));
    EXPECT_EQ(out.stop(), "Error: \"Image is " + std::to_string(maxSize + 1) +
                              " x 30000 pixels, larger than the GL limit of " +
                              std::to_string(maxSize) + "\"\n");
    EXPECT_EQ(errorRecord, "Can't load " + dir.file("big.png"));
    EXPECT_EQ(texture.id, 0u);
    EXPECT_EQ(drainGlErrors(), 0);
}

// Paths that are no regular file fail at once, as a missing picture does,
// instead of blocking on a FIFO or reading /dev/zero for ever.
TEST(Texture, PathThatIsNoRegularFileIsRefusedBeforeItIsOpened)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0755), 0);
    // The link itself lies in the temporary folder, so the file type has to be judged by its
    // target, while the message names the link's path.
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.png").c_str()), 0);
    for (const char* name : {"fifo.png", "folder.png", "zero.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        errorRecord = "0 errors";
        LogCapture out;
        Texture texture;
        EXPECT_FALSE(texture.Load(path));
        EXPECT_EQ(out.stop(), "Error: \"Couldn't open " + path + ": not a regular file\"\n");
        EXPECT_EQ(errorRecord, "Can't load " + path);
        EXPECT_EQ(texture.id, 0u);
    }
}

// The second picture has another width, so stale size fields would show up.
TEST(Texture, LoadingAgainReplacesTheOldTexture)
{
    TempDir dir;
    writeFile(dir.file("small.png"), encodePng(1, 1, PNG_GREY, {50}));
    writeFile(dir.file("wide.png"), encodePng(4, 1, PNG_GREY, {1, 2, 3, 4}));
    Texture texture;
    ASSERT_TRUE(texture.Load(dir.file("small.png")));
    const GLuint first = texture.id;
    ASSERT_TRUE(texture.Load(dir.file("wide.png")));
    EXPECT_EQ(texture.width, 4);
    EXPECT_EQ(texture.height, 1);
    EXPECT_TRUE(glIsTexture(texture.id));
    // GL may hand out a freed name again, so equal ids are no failure. Only when they differ can
    // the first name be expected to be gone.
    if (texture.id != first) {
        EXPECT_FALSE(glIsTexture(first));
    }
}

// Covers an object that never loaded, one disposed twice and one disposed while no context is
// current.
TEST(Texture, DisposeDeletesOnceAndNeverCallsGlWithoutAContext)
{
    TempDir dir;
    writeFile(dir.file("one.png"), encodePng(1, 1, PNG_GREY, {50}));

    Texture never;
    never.Dispose();
    EXPECT_EQ(never.id, 0u);

    Texture texture;
    ASSERT_TRUE(texture.Load(dir.file("one.png")));
    const GLuint id = texture.id;
    texture.Dispose();
    EXPECT_EQ(texture.id, 0u);
    EXPECT_FALSE(glIsTexture(id));
    texture.Dispose();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Texture orphan;
    ASSERT_TRUE(orphan.Load(dir.file("one.png")));
    // Dispose sets the object's id to 0, so the name is copied first for the check and the
    // clean-up below.
    const GLuint orphanId = orphan.id;
    {
        // The inner scope ends before the GL calls below, which need the context back.
        ScopedNoGlContext noContext;
        orphan.Dispose();
    }
    EXPECT_EQ(orphan.id, 0u);
    EXPECT_TRUE(glIsTexture(orphanId)); // still alive: nothing was deleted
    glDeleteTextures(1, &orphanId);
}
