// quib-import: turns the other editor's JSON export (NAME_ske.json, its
// texture atlas NAME_tex.json and the atlas picture) into an animation file
// of this game in the skeletal form, with the picture copied beside it as
// its sheet.
//
//   quib-import NAME_ske.json [--atlas NAME_tex.json] [-o OUT.txt] [--figure NAME] [--strict]
//
// What the skeletal form cannot hold is named once per kind, with its count,
// as a warning (exit 0; --strict makes them errors). A broken input is one
// line naming the value's path in the document, exit 1; wrong usage exit 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DragonBonesReader.h"
#include "ImportNotes.h"
#include "JsonInput.h"
#include "SkeletalWriter.h"
#include "TextureAtlas.h"
#include "tools/animtools/AtomicFile.h"

namespace {

const char* const USAGE =
    "usage: quib-import NAME_ske.json [--atlas NAME_tex.json] [-o OUT.txt] [--figure NAME] "
    "[--strict]\n"
    "  Turns a skeleton exported by DragonBones (JSON, format 5.5) and its texture atlas\n"
    "  into an animation file of QuibOpenGL Game (skeletal figures) and its sheet: every\n"
    "  armature becomes a figure of that name, every animation keeps its name.\n"
    "\n"
    "  --atlas FILE   the texture atlas (default: NAME_tex.json beside the skeleton)\n"
    "  -o FILE        the file to write (default: NAME.txt in the current folder); the\n"
    "                 atlas picture is copied beside it as OUT.png, the file's sheet\n"
    "  --figure NAME  import only the armature NAME\n"
    "  --strict       what cannot be imported exactly is an error, not a warning\n"
    "  --version      print the version and exit\n"
    "\n"
    "exit status: 0 imported (warnings name what was approximated or dropped), "
    "1 the input cannot be imported, 2 wrong usage\n";

// An empty string means the option was not given, which is why main refuses empty values for
// options.
struct Options {
    std::string skeleton, atlas, out, figure;
    bool strict = false;
};

// Keeps the slash so that a file name can be appended directly: art/hero.json gives art/, and a
// bare hero.json gives an empty string, the current folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The length test comes first, as the subtraction would wrap around for a text shorter than
    // `end`.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// NAME of NAME_ske.json (or of NAME.json).
std::string stemOf(const std::string& skeleton)
{
    // The longer ending is tried first, or hero_ske.json would give hero_ske instead of hero. 9
    // and 5 are the lengths of the two endings.
    std::string name = baseName(skeleton);
    if (endsWith(name, "_ske.json"))
        return name.substr(0, name.size() - 9);
    if (endsWith(name, ".json"))
        return name.substr(0, name.size() - 5);
    return name;
}

bool readWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes `bytes` through the tools' safe writer: the file appears whole or
// not at all.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    // The steps run in order and stop at the first failure, so Commit is reached only after all
    // bytes were written.
    AtomicFile file;
    if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        error = file.error;
        return false;
    }
    return true;
}

// The size a PNG's header gives, false when `bytes` is no PNG.
bool pngSize(const std::string& bytes, int& width, int& height)
{
    // A PNG starts with these 8 bytes, then the header chunk: a 4-byte length, the name IHDR at
    // 12, the width at 16 and the height at 20. Hence the minimum of 24 bytes.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || memcmp(bytes.data(), signature, 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // Reads four bytes, highest first: 00 00 04 00 is 1024. Going through unsigned char keeps
    // bytes from 0x80 up from turning negative.
    auto word = [&](size_t at) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return (static_cast<long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    width = static_cast<int>(word(16));
    height = static_cast<int>(word(20));
    return true;
}

// Returns the exit status, so that main can report and leave in one statement.
int fail(const std::string& file, const std::string& message)
{
    fprintf(stderr, "quib-import: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Without a reason, as when no skeleton is given, only the usage text is printed.
int usage(const char* why)
{
    if (why != nullptr)
        fprintf(stderr, "quib-import: %s\n", why);
    fputs(USAGE, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not see it again. It is
        // taken even if it starts with a dash; a missing or empty one gives false.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return !into.empty();
        };
        if (arg == "--help" || arg == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            printf("quib-import %s\n", QUIB_VERSION);
            return 0;
        } else if (arg == "--atlas") {
            if (!value(options.atlas))
                return usage("--atlas needs a file");
        } else if (arg == "-o") {
            if (!value(options.out))
                return usage("-o needs a file");
        } else if (arg == "--figure") {
            if (!value(options.figure))
                return usage("--figure needs a name");
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash is not an option and is taken as a file name.
            return usage(("unknown option " + arg).c_str());
        } else if (options.skeleton.empty()) {
            options.skeleton = arg;
        } else {
            return usage("only one skeleton file at a time");
        }
    }
    if (options.skeleton.empty())
        return usage(nullptr);
    // Example: art/hero_ske.json looks for its atlas at art/hero_tex.json, beside it, but writes
    // hero.txt to the current folder.
    const std::string stem = stemOf(options.skeleton);
    if (options.atlas.empty())
        options.atlas = folderOf(options.skeleton) + stem + "_tex.json";
    if (options.out.empty())
        options.out = stem + ".txt";
    // The sheet's name is made further down by cutting off these four characters, so the ending
    // must be settled here.
    if (!endsWith(options.out, ".txt") && !endsWith(options.out, ".TXT"))
        return usage("the file to write must end in .txt, as the game loads only those");

    DragonBonesReader reader;
    reader.onlyArmature = options.figure;
    // A value that does not parse ends the run before any input is opened, with the variable's
    // name in place of a file.
    if (const char* faults = getenv("QUIB_IMPORT_FAULT")) {
        std::string error;
        if (!reader.faults.parse(faults, error))
            return fail("QUIB_IMPORT_FAULT", error);
    }

    // The atlas comes first because the skeleton's reader is given the finished regions.
    JsonInput::Json atlasDocument;
    TextureAtlas atlas;
    std::string error;
    if (!JsonInput::readFile(options.atlas, atlasDocument, error))
        return fail(options.atlas, error);
    if (!atlas.read(atlasDocument, error))
        return fail(options.atlas, error);
    // The atlas holds its own copies by now. Letting go of the parsed document, which may be many
    // times the size of its file, keeps it from sitting in memory beside the skeleton's.
    atlasDocument = JsonInput::Json();
    if (atlas.imagePath.empty())
        return fail(options.atlas, "imagePath: the atlas names no picture");

    JsonInput::Json document;
    if (!JsonInput::readFile(options.skeleton, document, error))
        return fail(options.skeleton, error);
    ImportNotes notes;
    std::vector<ImportedFigure> figures;
    if (!reader.read(document, atlas, notes, figures, error))
        return fail(options.skeleton, error);
    document = JsonInput::Json();

    // The picture's name is taken relative to the atlas's folder, not to the skeleton's or the
    // current one.
    const std::string picturePath = folderOf(options.atlas) + atlas.imagePath;
    std::string picture;
    int width = 0, height = 0;
    if (!readWhole(picturePath, picture))
        return fail(picturePath, "cannot read the atlas picture");
    if (!pngSize(picture, width, height))
        return fail(picturePath, "the atlas picture is not a PNG file");
    // Coordinates made for a picture of another size would cut out the wrong pixels. A side the
    // atlas leaves at 0 is not compared.
    if ((atlas.width > 0 && atlas.width != width) || (atlas.height > 0 && atlas.height != height))
        return fail(picturePath, "the picture is " + std::to_string(width) + " x " +
                                     std::to_string(height) + ", the atlas says " +
                                     std::to_string(atlas.width) + " x " +
                                     std::to_string(atlas.height));
    // Checked against the real picture, which also covers an atlas that does not give its size.
    // Example: a part at x 1000 and 30 wide needs 1030 pixels and fails on a picture 1024 wide.
    for (const ImportedFigure& figure : figures)
        for (const ImportedPart& part : figure.parts)
            if (part.x + part.width > width || part.y + part.height > height)
                return fail(options.atlas, "region '" + part.name + "' runs past the " +
                                               std::to_string(width) + " x " +
                                               std::to_string(height) + " picture");

    // The notes are printed either way, and --strict changes only the word. It then returns before
    // the first write, so a strict run with notes leaves no output behind.
    for (const std::string& note : notes.lines())
        fprintf(stderr, "quib-import: %s: %s: %s\n", options.skeleton.c_str(),
                options.strict ? "error" : "warning", note.c_str());
    if (options.strict && !notes.empty())
        return 1;

    // For -o out/hero.txt the sheet is hero.png, written as out/hero.png. The animation file gets
    // the name without the folder, as the two lie side by side.
    std::string sheet = baseName(options.out);
    sheet = sheet.substr(0, sheet.size() - 4) + ".png";
    const std::string sheetPath = folderOf(options.out) + sheet;
    // The picture goes first: if it cannot be written, no animation file appears that names it. If
    // only the second write fails, the new picture stays. The picture is whole in memory, so it
    // does not matter if the sheet's path is the one it was read from.
    if (!writeWhole(sheetPath, picture, error) ||
        !writeWhole(options.out, SkeletalWriter::write(figures, sheet), error)) {
        fprintf(stderr, "quib-import: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
