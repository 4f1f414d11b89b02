// PNG output through libpng with fixed compression settings.
#include "PngWriter.h"

#include <cstdio>

#include <png.h>

// Checks the buffer size, copies each row into the layout the file needs and passes it to libpng
// in the order header, rows, end. Every way out after the file opens closes it and frees the
// libpng structs, but a failed run can leave a partial file on disk. The result is true only when
// the final close succeeds too.
bool PngWriter::Write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, bool keep_alpha)
{
    // The cast makes the whole product size_t. A 100 by 50 picture needs exactly 20000 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    // libpng reports errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8,
                 keep_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * width * 4;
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
    // Closing writes out what stdio still holds, so a full disk may show only here.
    return fclose(file) == 0;
}
