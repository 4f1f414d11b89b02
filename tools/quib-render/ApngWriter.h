// Writes an animated PNG (APNG) frame by frame: full-size RGBA frames, each
// one replacing the last, shown for a fixed time, played in a loop. A viewer
// that does not know APNG shows the first frame as a plain PNG. The pixels
// are deflated with zlib; the chunks around them are written here, since
// Debian's libpng writes no animation chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/animtools/AtomicFile.h"

class ApngWriter {
public:
    ApngWriter() = default;
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Starts `path` for `frames` frames of width x height pixels, each shown
    // for delayNum / delayDen seconds, played `plays` times (0: for ever).
    // False (with `error` set) when the file cannot be made.
    bool Open(const std::string& path, int width, int height, uint32_t frames, uint16_t delayNum,
              uint16_t delayDen, uint32_t plays);
    // The next frame: width * height * 4 bytes, straight-alpha RGBA, rows
    // top first. False when it cannot be written or all frames were given.
    bool Add_Frame(const std::vector<uint8_t>& rgba);
    // Ends the file; false when frames are missing or writing failed. The
    // file appears under its name only when complete (AtomicFile); one that
    // was not closed cleanly leaves nothing behind.
    bool Close();

    std::string error;

private:
    bool chunk(const char type[4], const std::vector<uint8_t>& data);
    bool fail(const std::string& why);
    // Filters every row (the filter that makes it cheapest to store, by the
    // usual sum-of-differences guess) and deflates the result into `packed`.
    bool compress(const std::vector<uint8_t>& rgba);

    AtomicFile file;
    bool open = false;
    int width = 0;
    int height = 0;
    uint32_t frames = 0;
    uint32_t written = 0;
    uint32_t sequence = 0; // numbers the animation chunks in file order
    uint16_t delayNum = 1;
    uint16_t delayDen = 60;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> packed;
};
