// Fuzz target that builds animation files of up to 1 MiB from small inputs,
// so the loader meets large files near its limits, and runs them through
// LoaderFuzz (load, check, play; what the loader keeps measured against what
// the file's size allows). Every line kind of the format comes up: each
// keyword with values the input picks, lines without a comma, unknown
// keywords, lines of empty fields, lines of many fields, long names, whole
// key and part blocks, Windows line ends. Counts are often a fraction of the
// file's data lines, which the line limits are measured against, and each
// line is repeated up to hundreds of thousands of times.
//
// Input: byte 0 picks the kind of file (single-figure or combined) and the
// line ends, bytes 1 and 2 the header's part and animation counts; then
// groups of four bytes: line kind, repeat count, two values.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/fuzz/LoaderFuzz.h"

namespace {

constexpr size_t MAX_TEXT = size_t(1) << 20;
// Marks a count to be written as a fraction of the file's data lines once
// the file is complete: the marker, then the fraction in 64ths.
constexpr char FRACTION = '\x01';

struct LineKind {
    const char* keyword;
    int values;
    bool name; // the first value is a name
};

const LineKind KEYWORD_LINES[] = {
    {"SPRITESHEET_FILENAME", 1, true},
    {"TOTAL_NUM_PARTS", 1, false},
    {"ROOT_INDEX", 1, false},
    {"PART_INDEX", 1, false},
    {"PART_NAME", 1, true},
    {"PART_RECTANGLE", 4, false},
    {"LOCAL_POINTS_M1M2M3M4", 8, false},
    {"PART_PIVOT", 2, false},
    {"PART_PARENT", 1, false},
    {"ANIMATION_NAME", 1, true},
    {"ANIMATION_NUMBER", 1, false},
    {"ANIMATION_KEY_COUNT", 1, false},
    {"LOOPING", 1, false},
    {"KEY", 1, false},
    {"TIME", 1, false},
    {"PART", 1, false},
    {"ORDER", 1, false},
    {"NOT_ACTIVE", 1, false},
    {"K_SCALE", 2, false},
    {"K_ROT", 1, false},
    {"K_POS", 2, false},
    {"K_ALPHA", 1, false},
    {"K_VERT_OFF1", 2, false},
    {"K_VERT_OFF2", 2, false},
    {"K_VERT_OFF3", 2, false},
    {"K_VERT_OFF4", 2, false},
};
constexpr int KEYWORD_KINDS = sizeof KEYWORD_LINES / sizeof KEYWORD_LINES[0];
// After the keywords: blank, no comma, unknown keyword, empty fields, many
// fields, COMBO_FILENAME in the body, a filled key, a filled part; then the
// skeletal lines: a bone (each the child of the one before, or a root, so
// repeats make deep chains), a slot, an IK constraint, an event and a key of
// it, a bone's rotation key, an order key of the slots so far, a curve, a
// duration or a part placement.
constexpr int SKELETAL_KINDS = 8;
constexpr int LINE_KINDS = KEYWORD_KINDS + 8 + SKELETAL_KINDS;

// A value: a small number, a fraction of the data lines, an awkward field,
// or a decimal.
std::string value(uint8_t v)
{
    static const char* const AWKWARD[16] = {
        "-1",   "",   "2147483647", "2147483648",   "-2147483648", "abc",    "1e39", "nan",
        "0x10", " 7", "12abc",      "999999999999", "-0",          "1e-400", "inf",  "3.5"};
    switch (v >> 6) {
    case 0:
        return std::to_string(v & 63);
    case 1:
        return std::string(1, FRACTION) + static_cast<char>('0' + (v & 63));
    case 2:
        return AWKWARD[v & 15];
    default: {
        char text[32];
        snprintf(text, sizeof text, "%g", ((v & 63) - 32) * 0.25);
        return text;
    }
    }
}

std::string name(uint8_t v)
{
    if (v & 0x80)
        return std::string(size_t(1) << (v & 15), 'n'); // up to 32 KiB
    return "n" + std::to_string(v & 7);
}

struct Generator {
    std::string end = "\n";
    int key = 0;
    int part = 0;
    int bones = 0;
    int slots = 0;
    int time = 0;

    std::string bone(uint8_t v) const { return "b" + std::to_string(bones > 0 ? v % bones : 0); }

    std::string skeletal(int kind, uint8_t a, uint8_t b)
    {
        switch (kind) {
        case 0: {
            const std::string parent =
                bones == 0 || (a & 15) == 0 ? "-" : "b" + std::to_string(bones - 1);
            return "BONE,b" + std::to_string(bones++) + "," + parent + "," + value(a) + ",1," +
                   value(b) + ",0.1,0,1,1" + end;
        }
        case 1:
            return "SLOT,s" + std::to_string(slots++) + "," + bone(a) + "," +
                   ((b & 0x80) ? value(b) : std::to_string(b & 15)) + ",1" + end;
        case 2:
            return "IK,k" + std::to_string(a) + "," + bone(a) + "," +
                   ((b & 1) ? std::string("-") : bone(static_cast<uint8_t>(a + 1))) + "," +
                   bone(b) + "," + ((b & 2) ? "-1" : "1") + "," + value(b) + end;
        case 3:
            return "EVENT,e" + std::to_string(a & 7) + "," + value(b) + ",0.5,t" + end +
                   "T_EVENT," + std::to_string(time) + ",e" + std::to_string(b & 7) + end;
        case 4:
            time += a & 63;
            return "T_ROTATE," + bone(b) + "," + std::to_string(time) + "," + value(a) + end;
        case 5: {
            std::string text = "T_ORDER," + std::to_string(time);
            for (int i = slots - 1; i >= 0; i--)
                text += "," + std::to_string((b & 1) && i == 0 ? a : i);
            return text + end;
        }
        case 6:
            return "T_CURVE,BEZIER," + value(a) + ",0," + value(b) + ",1" + end;
        default:
            return (a & 1) ? "ANIMATION_DURATION," + value(b) + end
                           : "PART_PLACE," + value(a) + ",0," + value(b) + ",0,1,1" + end;
        }
    }

    std::string line(int kind, uint8_t a, uint8_t b)
    {
        if (kind < KEYWORD_KINDS) {
            const LineKind& k = KEYWORD_LINES[kind];
            std::string text = k.keyword;
            for (int i = 0; i < k.values; i++) {
                const uint8_t v = static_cast<uint8_t>(i == 0 ? a : b + 37 * (i - 1));
                text += "," + (i == 0 && k.name ? name(v) : value(v));
            }
            return text + end;
        }
        if (kind >= KEYWORD_KINDS + 8)
            return skeletal(kind - KEYWORD_KINDS - 8, a, b);
        switch (kind - KEYWORD_KINDS) {
        case 0:
            return end;
        case 1:
            return "just words" + end;
        case 2:
            return "NOTE," + value(a) + end;
        case 3:
            return std::string(1 + a, ',') + end;
        case 4:
            return "K_POS," + value(b) + std::string(size_t(a) * 64, ',') + "1" + end;
        case 5:
            return "COMBO_FILENAME,s.png,,," + value(a) + "," + value(b) + end;
        case 6: {
            // KEY, TIME, then a PART and its slot lines for each of 1 to 16 slots.
            std::string text =
                "KEY," + std::to_string(key) + end + "TIME," + std::to_string(key * 40) + end;
            key = (key + 1) % (1 + (b & 31));
            for (int s = 0; s <= (a & 15); s++)
                text += "PART," + std::to_string(s) + end + "ORDER," + std::to_string(s) + end +
                        "K_SCALE,1,1" + end + "K_POS," + std::to_string(s) + ",-3.5" + end +
                        "K_ALPHA,1" + end + "K_VERT_OFF2,0.5,0" + end;
            return text;
        }
        default: {
            std::string text = "PART_INDEX," + std::to_string(part) + end + "PART_NAME," + name(a) +
                               end + "PART_RECTANGLE,0,0,8,8" + end +
                               "LOCAL_POINTS_M1M2M3M4,-4,-4,4,-4,4,4,-4,4" + end + "PART_PARENT,0" +
                               end;
            part = (part + 1) % (1 + b);
            return text;
        }
        }
    }
};

int countDataLines(const std::string& text)
{
    int lines = 0;
    bool comma = false;
    for (char c : text) {
        if (c == ',') {
            comma = true;
        } else if (c == '\n') {
            lines += comma;
            comma = false;
        }
    }
    return lines + comma;
}

// Writes each fraction marker as that fraction of the data lines.
std::string resolveFractions(const std::string& text)
{
    const long long lines = countDataLines(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == FRACTION && i + 1 < text.size()) {
            out += std::to_string(lines * (text[i + 1] - '0') / 64);
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string build(const uint8_t* data, size_t size)
{
    Generator g;
    const uint8_t kind = size > 0 ? data[0] : 0;
    if (kind & 2)
        g.end = "\r\n";
    const uint8_t parts = size > 1 ? data[1] : 0;
    const uint8_t animations = size > 2 ? data[2] : 0;
    std::string text;
    if (kind & 1)
        text = "COMBO_FILENAME,s.png,,," + value(parts) + "," + value(animations) + g.end;
    else
        text = "SPRITESHEET_FILENAME,s.png" + g.end + "NUM_PARTS," + value(parts) + g.end +
               "ROOT_INDEX,0" + g.end + "NUM_ANIMATIONS," + value(animations) + g.end;
    for (size_t i = 3; i + 4 <= size && text.size() < MAX_TEXT; i += 4) {
        const std::string line = g.line(data[i] % LINE_KINDS, data[i + 2], data[i + 3]);
        // 1 to 8 times 2 to the 0th to 18th.
        const uint8_t r = data[i + 1];
        const long long repeat = (1 + (r & 7)) << ((r >> 3) % 19);
        for (long long n = 0; n < repeat && text.size() < MAX_TEXT; n++)
            text += line;
    }
    if (text.size() > MAX_TEXT)
        text.resize(MAX_TEXT);
    return resolveFractions(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoaderFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A few frames, and only for figures of up to 4,096 slots: the files are
    // large, and playback is what the other target explores.
    LoaderFuzz::Run(build(data, size), 4, 4096);
    return 0;
}
