// PNG output through libpng with fixed compression settings.
#include "PngWriter.h"

#include <cstdio>

#include <png.h>

#include "tools/animtools/AtomicFile.h"

namespace {

// libpng's output goes through the AtomicFile; a failed write ends the
// picture at once.
void writeBytes(png_structp png, png_bytep data, png_size_t size)
{
    // The pointer is the AtomicFile that Write handed to png_set_write_fn. png_error doesn't
    // return: it jumps to the setjmp branch in Write.
    AtomicFile* file = static_cast<AtomicFile*>(png_get_io_ptr(png));
    if (!file->Write(data, size))
        png_error(png, "write failed");
}

// Passed instead of null because libpng's default flush would treat the AtomicFile pointer as a
// stdio FILE.
void flushNothing(png_structp) {}

} // namespace

bool PngWriter::Write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, bool keep_alpha, std::string& error)
{
    // The message is prepared before the size check; later failures replace it and success clears
    // it.
    error = "cannot write " + path + ": not a picture of " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels";
    // The signs are tested before the cast, and the product is taken in size_t so that a large
    // picture doesn't overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    AtomicFile file;
    if (!file.Open(path)) {
        error = file.error;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        file.Fail("libpng cannot start");
        error = file.error;
        return false;
    }
    // libpng reports errors by jumping back here; the file's destructor
    // removes the temporary.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.Fail("libpng failed");
        error = file.error;
        return false;
    }
    png_set_write_fn(png, &file, writeBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8,
                 keep_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * width * 4;
        // n counts the bytes packed so far. The row has room for four per pixel; without alpha
        // pixel 2 lands in bytes 6 to 8 and the tail goes unused.
        size_t n = 0;
        for (int x = 0; x < width; x++) {
            row[n++] = src[x * 4 + 0];
            row[n++] = src[x * 4 + 1];
            row[n++] = src[x * 4 + 2];
            if (keep_alpha)
                row[n++] = src[x * 4 + 3];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Success is reported only after the commit, since a picture that libpng finished can still
    // fail here.
    if (!file.Commit()) {
        error = file.error;
        return false;
    }
    error.clear();
    return true;
}
