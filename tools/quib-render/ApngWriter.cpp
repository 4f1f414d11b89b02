// APNG as PNG with three more chunk kinds: acTL (frame count and plays)
// after the header, fcTL (size, place, delay and how the frame replaces the
// last) before every frame, and the frames after the first in fdAT chunks,
// which are IDAT's data behind a sequence number.
#include "tools/quib-render/ApngWriter.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace {

// Most significant byte first, the order PNG uses for its numbers: 0x01020304 goes out as 01 02 03
// 04.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. With a =
// 50, b = 60, c = 50 the estimate is 60, the distances are 10, 0 and 10, and b is returned.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, then c. A decoder repeats this choice to undo the filter, so another
    // order would corrupt the pixels.
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

// Keeps the first reason until Open clears it, so a follow-up failure doesn't hide the cause. The
// result is false in either case, which lets callers return it directly.
bool ApngWriter::fail(const std::string& why)
{
    if (error.empty())
        error = why;
    return false;
}

bool ApngWriter::chunk(const char type[4], const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> head;
    // The length counts the data alone, while the checksum below covers type and data but not the
    // length.
    put32(head, static_cast<uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type), 4);
    // An empty vector may hand out a null pointer, and zlib's crc32 answers null with its starting
    // value, which would lose the type already summed (IEND has no data).
    if (!data.empty())
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::vector<uint8_t> tail;
    put32(tail, static_cast<uint32_t>(crc));
    if (!file.Write(head.data(), head.size()) || !file.Write(data.data(), data.size()) ||
        !file.Write(tail.data(), tail.size()))
        return fail(file.error);
    return true;
}

bool ApngWriter::Open(const std::string& path, int width, int height, uint32_t frames,
                      uint16_t delayNum, uint16_t delayDen, uint32_t plays)
{
    error.clear();
    if (width < 1 || height < 1 || frames < 1)
        return fail("an animated PNG needs at least one frame of at least 1 x 1 pixels");
    open = file.Open(path);
    if (!open)
        return fail(file.error);
    this->width = width;
    this->height = height;
    this->frames = frames;
    this->delayNum = delayNum;
    this->delayDen = delayDen;
    written = 0;
    sequence = 0;

    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!file.Write(SIGNATURE, sizeof SIGNATURE))
        return fail(file.error);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.push_back(8); // bits per channel
    header.push_back(6); // RGBA
    header.push_back(0); // deflate
    header.push_back(0); // the five row filters
    header.push_back(0); // not interlaced
    std::vector<uint8_t> control;
    // The count is promised before a frame exists, which is why Close compares it with the frames
    // written.
    put32(control, frames);
    put32(control, plays);
    return chunk("IHDR", header) && chunk("acTL", control);
}

bool ApngWriter::compress(const std::vector<uint8_t>& rgba)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (rgba.size() != rowBytes * height)
        return fail("a frame of the wrong size");
    // One extra byte per row holds the filter type: 2 x 3 pixels need (8 + 1) * 3 = 27 bytes.
    filtered.resize((rowBytes + 1) * height);
    std::vector<uint8_t> candidate(rowBytes);
    std::vector<uint8_t> best(rowBytes);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = &rgba[rowBytes * y];
        const uint8_t* up = y > 0 ? &rgba[rowBytes * (y - 1)] : nullptr;
        // Higher than a real row's cost, so type 0 is accepted first and best is filled for each
        // row.
        unsigned long bestCost = ~0UL;
        uint8_t bestType = 0;
        for (uint8_t type = 0; type < 5; type++) {
            unsigned long cost = 0;
            for (size_t i = 0; i < rowBytes; i++) {
                // Four bytes back is the same channel of the pixel to the left. Neighbours outside
                // the picture count as 0.
                const int a = i >= 4 ? row[i - 4] : 0;
                const int b = up != nullptr ? up[i] : 0;
                const int c = i >= 4 && up != nullptr ? up[i - 4] : 0;
                int predicted = 0;
                switch (type) {
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    break;
                }
                // Wraps modulo 256, as the decoder's addition does: 5 predicted as 10 is stored as
                // 251 and costs 5.
                const uint8_t v = static_cast<uint8_t>(row[i] - predicted);
                candidate[i] = v;
                // The bytes as signed numbers: small ones pack best.
                cost += v < 128 ? v : 256 - v;
            }
            // Strictly less, so a tie keeps the lower type; a row of zeros stays unfiltered.
            if (cost < bestCost) {
                bestCost = cost;
                bestType = type;
                // Saves a copy; the old bytes left in candidate are all overwritten by the next
                // type.
                best.swap(candidate);
            }
        }
        uint8_t* out = &filtered[(rowBytes + 1) * y];
        out[0] = bestType;
        memcpy(out + 1, best.data(), rowBytes);
    }
    // The worst-case size goes in as room for the output, and compress2 changes it to the length
    // used, to which packed is then cut.
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    packed.resize(size);
    if (compress2(packed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return fail("zlib cannot compress a frame");
    packed.resize(size);
    return true;
}

bool ApngWriter::Add_Frame(const std::vector<uint8_t>& rgba)
{
    if (!open)
        return fail("no animated PNG is open");
    if (written >= frames)
        return fail("more frames than the animated PNG was started with");
    // Done before any chunk is written, so a frame of the wrong size uses up no sequence number.
    if (!compress(rgba))
        return false;

    std::vector<uint8_t> control;
    // fcTL and fdAT share one counter and IDAT carries no number: the first frame takes 0, the
    // second 1 and 2, the third 3 and 4.
    put32(control, sequence++);
    put32(control, static_cast<uint32_t>(width));
    put32(control, static_cast<uint32_t>(height));
    put32(control, 0); // x
    put32(control, 0); // y
    put16(control, delayNum);
    put16(control, delayDen);
    control.push_back(0); // keep the frame until the next one is drawn
    control.push_back(0); // the next frame replaces it, alpha and all
    if (!chunk("fcTL", control))
        return false;
    bool ok = false;
    if (written == 0) {
        ok = chunk("IDAT", packed);
    } else {
        std::vector<uint8_t> data;
        data.reserve(packed.size() + 4);
        put32(data, sequence++);
        data.insert(data.end(), packed.begin(), packed.end());
        ok = chunk("fdAT", data);
    }
    if (ok)
        written++;
    return ok;
}

bool ApngWriter::Close()
{
    if (!open)
        return fail("no animated PNG is open");
    // Cleared before the checks, so after a failed Close too, further frames are refused until the
    // next Open.
    open = false;
    bool ok = written == frames || fail("the animated PNG got " + std::to_string(written) +
                                        " of its " + std::to_string(frames) + " frames");
    ok = ok && chunk("IEND", std::vector<uint8_t>());
    // Commit comes only after the full count and IEND; a failure at any of these steps ends in
    // Discard instead.
    if (ok && !file.Commit())
        ok = fail(file.error);
    if (!ok)
        file.Discard();
    return ok;
}
