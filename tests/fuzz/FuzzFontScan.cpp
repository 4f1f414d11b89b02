// Fuzz target for the font's grid scan, without the GPU. Input layout: width
// and height as two little-endian 16-bit numbers, then RGBA pixels, rows top
// first. The height is cut to the rows the input really holds, and the pixels
// are copied into a buffer of exactly width x height x 4 bytes, so any read
// past the image is caught by AddressSanitizer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The scan prints a line when it finds no cell height.
    // Every failure prints a line; the fuzzer itself reports on standard error.
    setLogSink([](const char*, size_t, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = data[0] | (data[1] << 8);
    int height = data[2] | (data[3] << 8);
    const uint8_t* pixels = data + 4;
    const size_t available = size - 4;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (rowBytes > 0 && static_cast<size_t>(height) > available / rowBytes)
        height = static_cast<int>(available / rowBytes);

    const size_t bytes = rowBytes * static_cast<size_t>(height);
    // malloc rather than a vector: a zero-sized image still gets a real,
    // unreadable pointer instead of null.
    unsigned char* image = static_cast<unsigned char*>(malloc(bytes));
    if (image == nullptr)
        return 0;
    if (bytes > 0)
        memcpy(image, pixels, bytes);

    errorRecord = "0 errors";
    Font font;
    const bool built = font.Scan_Glyphs(image, width, height);
    free(image);

    // Too small a grid is refused; anything at least 4 x 5 is scanned.
    const bool bigEnough = width >= 4 && height >= 5;
    if (built != bigEnough) {
        fprintf(stderr, "Scan_Glyphs(%d x %d) returned %d\n", width, height, built);
        abort();
    }
    return 0;
}
