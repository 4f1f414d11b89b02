// The figure set and its loader for the "QuibMotion" text animation format:
// header, sheet image, parts, animations with their keys, and the name
// dictionary. Every line the loader cannot use safely fails the load with a
// message naming the file, the line and the keyword.
#include "anim/QuibMotion.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include <sys/stat.h>

#include "app/ErrorRecord.h"
#include "app/Game.h"

namespace {

// Memory a file can make the loader hold is tied to the number L of its data
// lines (lines holding a comma; the others carry nothing). Each part needs a
// "PART_INDEX" line, each animation an "ANIMATION_NUMBER" line and each key a
// "KEY" line, so none of these counts may exceed L. That alone would still let
// a file ask for L slots x L keys per animation, because every animation stores
// keys for all part_count slots of the set, not only for its own figure's. So
// the records that the "ANIMATION_KEY_COUNT" lines allocate, summed over the
// whole file as (part_count + 1) x key count (the +1 is each key's time), are
// capped at KEY_RECORDS_PER_LINE x L as well. A key slot that the file fills
// takes about ten lines (PART, ORDER, scale, rotation, position, alpha, four
// offsets), so a file of F figures of equal size needs about F / 10 records
// per line: 32 leaves room for a few hundred figures in one file, and no file
// of S bytes can make the loader hold more than O(S) records.
constexpr long long KEY_RECORDS_PER_LINE = 32;

// The file's text, cut into lines on demand. A carriage return right before
// a line feed is not part of the line.
struct LineReader {
    const std::string& text;
    size_t pos = 0;
    int number = 0;  // 1-based number of the line last read

    bool next(std::string& line)
    {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        size_t next = end + 1;
        if (end == std::string::npos) {
            end = text.size();
            next = end;
        }
        size_t len = end - pos;
        if (end < text.size() && len > 0 && text[end - 1] == '\r')
            len--;
        line.assign(text, pos, len);
        pos = next;
        number++;
        return true;
    }
};

int countDataLines(const std::string& text)
{
    long long lines = 0;
    bool comma = false;
    for (char c : text) {
        if (c == ',') {
            comma = true;
        } else if (c == '\n') {
            lines += comma;
            comma = false;
        }
    }
    lines += comma;
    return lines > INT_MAX ? INT_MAX : static_cast<int>(lines);
}

bool readWholeFile(FILE* file, std::string& text)
{
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return !ferror(file);
}

// Everything one call of Load_TXT works with besides the set itself.
struct Loader {
    QuibMotion& set;
    const std::string& fileName;
    glm::vec2 rescale;
    locale_t cLocale;
    int totalLines = 0;  // data lines, see KEY_RECORDS_PER_LINE
    int lineNumber = 0;
    std::vector<std::string> fields;
    long long keyRecords = 0;

    // Reading state of the body.
    int p = 0;
    int blockBase = 0;
    bool newBlock = false;
    std::string figureName;
    int n = 0;
    int r = 0;
    std::string animationName;
    int a = -1;
    int k = 0;
    int s = -1;
    bool keysSized = false;  // the current animation has had its ANIMATION_KEY_COUNT

    Loader(QuibMotion& set, const std::string& fileName, glm::vec2 rescale, locale_t cLocale)
        : set(set), fileName(fileName), rescale(rescale), cLocale(cLocale)
    {
    }

    // Records and prints one failure of a bad line, then lets the caller stop.
    bool fail(const std::string& what)
    {
        const std::string& keyword = fields[0];
        const std::string message = "Quib file error: " + fileName + " line " +
                                    std::to_string(lineNumber) + ": " +
                                    (keyword.empty() ? what : keyword + " " + what);
        recordError(message);
        printf("\"%s\"\n", message.c_str());
        return false;
    }

    bool needValues(size_t count)
    {
        if (fields.size() >= count + 1)
            return true;
        return fail("needs " + std::to_string(count) + (count == 1 ? " value" : " values"));
    }

    // Reads field i as strtol would in the "C" locale (base 10).
    bool readInt(size_t i, int& value)
    {
        const char* start = fields[i].c_str();
        char* end = nullptr;
        errno = 0;
        const long v = strtol_l(start, &end, 10, cLocale);
        if (end == start)
            return fail("value '" + fields[i] + "' is not a number");
        if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
            return fail("value '" + fields[i] + "' is out of range");
        value = static_cast<int>(v);
        return true;
    }

    // Reads field i as strtod would in the "C" locale, then as a float.
    bool readFloat(size_t i, float& value)
    {
        const char* start = fields[i].c_str();
        char* end = nullptr;
        errno = 0;
        const double v = strtod_l(start, &end, cLocale);
        if (end == start || std::isnan(v))
            return fail("value '" + fields[i] + "' is not a number");
        if (errno == ERANGE || std::fabs(v) > FLT_MAX)
            return fail("value '" + fields[i] + "' is out of range");
        value = static_cast<float>(v);
        return true;
    }

    bool readCount(size_t i, int& value, const char* what)
    {
        if (!readInt(i, value))
            return false;
        if (value < 0)
            return fail("count must not be negative");
        if (value > totalLines)
            return fail(std::to_string(value) + " " + what + " do not fit in the " +
                        std::to_string(totalLines) + " data lines of the file");
        return true;
    }

    // Stores base + value into out, failing when the sum leaves int.
    bool addBase(int value, int& out)
    {
        const long long sum = static_cast<long long>(value) + blockBase;
        if (sum < INT_MIN || sum > INT_MAX)
            return fail("value " + std::to_string(value) + " is out of range");
        out = static_cast<int>(sum);
        return true;
    }

    bool readPoint(size_t i, glm::vec2& point)
    {
        float x = 0.0f, y = 0.0f;
        if (!readFloat(i, x) || !readFloat(i + 1, y))
            return false;
        point = glm::vec2(x * rescale.x, y * rescale.y);
        return true;
    }

    bool partExists()
    {
        if (set.part_count == 0)
            return fail("comes before any part exists");
        return true;
    }

    bool animationExists()
    {
        if (a < 0)
            return fail("comes before the first ANIMATION_NUMBER");
        return true;
    }

    // Key lines need a sized key list and a current key inside it.
    bool keyExists()
    {
        if (!animationExists())
            return false;
        if (!keysSized)
            return fail("comes before ANIMATION_KEY_COUNT");
        const QuibAnimation& A = set.animations[a];
        if (k >= A.key_count)
            return fail("has no key " + std::to_string(k) + ": the animation has " +
                        std::to_string(A.key_count) + " keys");
        return true;
    }

    // Slot lines need a key whose first "PART" has been read.
    Key* slotKey()
    {
        if (!keyExists())
            return nullptr;
        if (s < 0) {
            fail("comes before the key's first PART");
            return nullptr;
        }
        return &set.animations[a].keys[s][k];
    }

    bool header(bool combined, LineReader& reader, std::string& line);
    bool bodyLine();
    bool animationNumber();
    bool animationKeyCount();
};

bool Loader::header(bool combined, LineReader& reader, std::string& line)
{
    if (combined) {
        if (!needValues(5))
            return false;
        int parts = 0, animations = 0;
        if (!readCount(4, parts, "parts") || !readCount(5, animations, "animations"))
            return false;
        set.part_count = parts;
        set.parts.resize(parts);
        set.total_animations = animations;
        set.animations.resize(animations);
        return true;
    }

    // All three header lines must be there before their counts are judged:
    // a file that ends inside its header is a read failure, whatever it declares.
    std::string headerLines[3];
    int headerNumbers[3] = {};
    for (int i = 0; i < 3; i++) {
        if (!reader.next(headerLines[i])) {
            recordError("file read error");
            printf("\"file read error\"\n");
            return false;
        }
        headerNumbers[i] = reader.number;
    }

    for (int i = 0; i < 3; i++) {
        line = headerLines[i];
        lineNumber = headerNumbers[i];
        fields.clear();
        QuibMotion::Split(line, ',', fields);
        if (fields.empty())
            fields.push_back(std::string());  // names the line in the message
        if (!needValues(1))
            return false;
        if (i == 0) {
            int parts = 0;
            if (!readCount(1, parts, "parts"))
                return false;
            set.part_count = parts;
            n = parts;
            set.max_parts = std::max(set.max_parts, n);
            set.parts.resize(parts);
        } else if (i == 1) {
            if (!readInt(1, r))
                return false;
        } else {
            int animations = 0;
            if (!readCount(1, animations, "animations"))
                return false;
            set.total_animations = animations;
            set.animations.resize(animations);
        }
    }
    return true;
}

bool Loader::animationNumber()
{
    a++;
    if (a >= set.total_animations) {
        recordError("Error: animation index a>=total_animations");
        printf("\"Error: animation index a>=total_animations\"\n");
        return false;
    }
    if (static_cast<long long>(blockBase) + n > set.part_count)
        return fail("figure parts " + std::to_string(blockBase) + " to " +
                    std::to_string(static_cast<long long>(blockBase) + n - 1) +
                    " run past the " + std::to_string(set.part_count) + " parts of the file");
    QuibAnimation& A = set.animations[a];
    A.name = animationName;
    A.looping = false;
    if (!addBase(r, A.root_index))
        return false;
    A.first_part = blockBase;
    A.end_part = blockBase + n;
    set.dictionary.emplace(figureName + animationName, a);
    A.current_key = 0;
    A.next_key = 0;
    A.timer = 0.0f;
    s = -1;
    k = 0;
    keysSized = false;
    return true;
}

bool Loader::animationKeyCount()
{
    int c = 0;
    if (!needValues(1) || !animationExists() || !readCount(1, c, "keys"))
        return false;
    const long long records = (static_cast<long long>(set.part_count) + 1) * c;
    keyRecords += records;
    if (keyRecords > KEY_RECORDS_PER_LINE * totalLines)
        return fail(std::to_string(c) + " keys for " + std::to_string(set.part_count) +
                    " slots need more key records than the " + std::to_string(totalLines) +
                    " data lines of the file can hold");
    QuibAnimation& A = set.animations[a];
    A.key_count = c;
    A.keys.resize(set.part_count);
    for (std::vector<Key>& slot : A.keys)
        slot.resize(c);
    A.times.resize(c, 0);
    keysSized = true;
    return true;
}

bool Loader::bodyLine()
{
    if (fields.empty())
        return true;  // no comma: nothing to read
    const std::string& kw = fields[0];

    if (kw == "SPRITESHEET_FILENAME") {
        figureName = QuibMotion::File_Base_Name(fields[1]);
        newBlock = true;
    } else if (kw == "TOTAL_NUM_PARTS") {
        int value = 0;
        if (!needValues(1) || !readInt(1, value))
            return false;
        if (value < 0)
            return fail("count must not be negative");
        if (value > set.part_count)
            return fail(std::to_string(value) + " parts are more than the " +
                        std::to_string(set.part_count) + " parts of the file");
        n = value;
        set.max_parts = std::max(set.max_parts, n);
    } else if (kw == "ROOT_INDEX") {
        if (!needValues(1) || !readInt(1, r))
            return false;
    } else if (kw == "PART_INDEX") {
        int value = 0;
        if (!needValues(1) || !readInt(1, value))
            return false;
        if (value < 0)
            return fail("value " + std::to_string(value) + " must not be negative");
        if (value >= set.part_count) {
            recordError("Quib file integrity problem: part index p>=part_count");
            printf("\"Quib file integrity problem: part index p>=part_count\"\n");
            return false;
        }
        p = value;
        if (newBlock) {
            newBlock = false;
            blockBase = p;
        }
    } else if (kw == "PART_NAME") {
        if (!needValues(1) || !partExists())
            return false;
        set.parts[p].name = fields[1];
    } else if (kw == "PART_RECTANGLE") {
        int x = 0, y = 0, w = 0, h = 0;
        if (!needValues(4) || !partExists() || !readInt(1, x) || !readInt(2, y) ||
            !readInt(3, w) || !readInt(4, h))
            return false;
        set.parts[p].rectangle = glm::vec4(static_cast<float>(x), static_cast<float>(y),
                                           static_cast<float>(w), static_cast<float>(h));
    } else if (kw == "LOCAL_POINTS_M1M2M3M4") {
        glm::vec2 m[4];
        if (!needValues(8) || !partExists())
            return false;
        for (int i = 0; i < 4; i++)
            if (!readPoint(1 + 2 * i, m[i]))
                return false;
        SpritePart& P = set.parts[p];
        for (int i = 0; i < 4; i++)
            P.local_points[i] = m[i];
        P.pivot = -m[0];
    } else if (kw == "PART_PIVOT") {
        // The pivot comes from the local points.
    } else if (kw == "PART_PARENT") {
        int value = 0;
        if (!needValues(1) || !partExists() || !readInt(1, value))
            return false;
        if (!addBase(value, set.parts[p].parent))
            return false;
    } else if (kw == "ANIMATION_NAME") {
        animationName = fields[1];
    } else if (kw == "ANIMATION_NUMBER") {
        return animationNumber();
    } else if (kw == "ANIMATION_KEY_COUNT") {
        return animationKeyCount();
    } else if (kw == "KEY") {
        int value = 0;
        if (!needValues(1) || !animationExists() || !readInt(1, value))
            return false;
        if (!keysSized)
            return fail("comes before ANIMATION_KEY_COUNT");
        const int count = set.animations[a].key_count;
        if (value < 0 || value >= count)
            return fail(std::to_string(value) + " is outside 0 to " + std::to_string(count - 1));
        k = value;
        s = -1;
    } else if (kw == "LOOPING") {
        if (!animationExists())
            return false;
        set.animations[a].looping = true;
    } else if (kw == "TIME") {
        int value = 0;
        if (!needValues(1) || !keyExists() || !readInt(1, value))
            return false;
        set.animations[a].times[k] = value;
    } else if (kw == "PART") {
        int value = 0, part = 0;
        if (!needValues(1) || !keyExists() || !readInt(1, value))
            return false;
        if (s + 1 >= set.part_count)
            return fail("goes beyond the " + std::to_string(set.part_count) + " slots of a key");
        if (!addBase(value, part))
            return false;
        if (part < 0 || part >= set.part_count)
            return fail(std::to_string(value) + " names no part (part " + std::to_string(part) +
                        " of " + std::to_string(set.part_count) + ")");
        s++;
        Key& K = set.animations[a].keys[s][k];
        K.part = part;
        K.active = true;
    } else if (kw == "ORDER") {
        int value = 0;
        if (!needValues(1) || !readInt(1, value))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        const QuibAnimation& A = set.animations[a];
        const int slots = A.end_part - A.first_part;
        if (value < 0 || value >= slots)
            return fail(std::to_string(value) + " is outside the figure's " +
                        std::to_string(slots) + " slots");
        K->order = value;
    } else if (kw == "NOT_ACTIVE") {
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->active = false;
    } else if (kw == "K_SCALE") {
        float sx = 0.0f, sy = 0.0f;
        if (!needValues(2) || !readFloat(1, sx) || !readFloat(2, sy))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->scale = glm::vec2(sx, sy);
    } else if (kw == "K_ROT") {
        float rot = 0.0f;
        if (!needValues(1) || !readFloat(1, rot))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->rot = rot;
    } else if (kw == "K_POS") {
        glm::vec2 pos;
        if (!needValues(2) || !readPoint(1, pos))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->pos = pos;
    } else if (kw == "K_ALPHA") {
        float alpha = 0.0f;
        if (!needValues(1) || !readFloat(1, alpha))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->alpha = alpha;
    } else if (kw.size() == 11 && kw.compare(0, 10, "K_VERT_OFF") == 0 && kw[10] >= '1' &&
               kw[10] <= '4') {
        glm::vec2 off;
        if (!needValues(2) || !readPoint(1, off))
            return false;
        Key* K = slotKey();
        if (K == nullptr)
            return false;
        K->vert_off[kw[10] - '1'] = off;
    }
    return true;
}

} // namespace

QuibMotion::QuibMotion()
{
    Clear();
}

QuibMotion::~QuibMotion()
{
    Clear();
}

void QuibMotion::Clear()
{
    max_parts = 0;
    part_count = 0;
    total_animations = 0;
    dictionary.clear();
    if (sheet.id != 0)
        sheet.Dispose();
    parts.clear();
    animations.clear();
}

bool QuibMotion::Load_TXT(std::string FileName, glm::vec2 rescale)
{
    Clear();

    const size_t dot = FileName.rfind('.');
    const std::string extension = dot == std::string::npos ? FileName : FileName.substr(dot + 1);
    if (extension != "txt" && extension != "TXT") {
        recordError("Load_TXT filename extension must be .txt  file: " + FileName);
        printf("\"Load_TXT filename extension must be .txt  file: \"+ FileName\n");
        return false;
    }

    if (!File_Exists(FileName)) {
        recordError("File not found: " + FileName);
        printf("\"File not found: \" + FileName\n");
        return false;
    }

    FILE* file = fopen(FileName.c_str(), "r");
    if (file == nullptr) {
        printf("\ncould not open file\n");
        return false;
    }
    // The whole text is read first: its data lines bound what the header and
    // the key counts may declare (see KEY_RECORDS_PER_LINE).
    std::string text;
    const bool readOk = readWholeFile(file, text);
    fclose(file);
    if (!readOk)
        text.clear();

    LineReader reader{text};
    std::string line;
    if (!reader.next(line)) {
        recordError("file read error");
        printf("\"file read error\"\n");
        return false;
    }

    locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) {
        recordError("Load_TXT could not create the C locale");
        printf("\"Load_TXT could not create the C locale\"\n");
        return false;
    }
    Loader loader(*this, FileName, rescale, cLocale);
    loader.totalLines = countDataLines(text);
    loader.lineNumber = reader.number;

    std::vector<std::string>& fields = loader.fields;
    Split(line, ',', fields);
    const std::string first = fields.empty() ? std::string() : fields[0];
    const bool combined = first == "COMBO_FILENAME";
    if (!combined && first != "SPRITESHEET_FILENAME") {
        printf("\nData= %s \n", first.c_str());
        printf("Unexpected first line while loading .TXT QuibMotion file: %s \n",
               FileName.c_str());
        freelocale(cLocale);
        return false;
    }

    std::string name = fields[1];
    std::string sheetExtension;
    Split_File_Name(name, sheetExtension);
    sheet.Load(image_folder + name + sheetExtension);

    bool ok = loader.header(combined, reader, line);
    while (ok && reader.next(line)) {
        loader.lineNumber = reader.number;
        fields.clear();
        Split(line, ',', fields);
        ok = loader.bodyLine();
    }
    freelocale(cLocale);
    if (!ok)
        return false;

    if (loader.a + 1 < total_animations)
        total_animations = loader.a + 1;
    for (int i = 0; i < total_animations; i++)
        animations[i].next_key = animations[i].key_count > 1 ? 1 : 0;
    return true;
}

void QuibMotion::Scale_To_Screen(glm::vec2& v, int width, int height)
{
    v.x = static_cast<float>(width) * v.x / 800.0f;
    v.y = static_cast<float>(height) * v.y / 600.0f;
}

int QuibMotion::Get_Animation_Index(std::string figure_name, std::string animation_name)
{
    const auto found = dictionary.find(figure_name + animation_name);
    if (found == dictionary.end()) {
        printf("\nAnimation not found in dictionary.\n");
        return 0;
    }
    return found->second;
}

void QuibMotion::Split(const std::string& line, char separator, std::vector<std::string>& fields)
{
    size_t start = 0;
    size_t comma = line.find(separator);
    if (comma == std::string::npos)
        return;
    while (comma != std::string::npos) {
        fields.emplace_back(line, start, comma - start);
        start = comma + 1;
        comma = line.find(separator, start);
    }
    fields.emplace_back(line, start, std::string::npos);
}

std::string QuibMotion::File_Base_Name(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

void QuibMotion::Split_File_Name(std::string& name, std::string& extension)
{
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        extension.clear();
    } else {
        extension = name.substr(dot);
        name.erase(dot);
    }
}

bool File_Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
