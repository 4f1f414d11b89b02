// quib-import run as a program: what breaks an input is one line naming the
// value's path, exit 1, with nothing written; what the game cannot show is
// one warning per kind with its count (an error with --strict); the files it
// writes load in the game's own loader.
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

using nlohmann::json;

namespace {

// The build has to define QUIB_SOURCE_DIR as a string literal, since it is joined to the next one
// at compile time. The path must be absolute, because it is handed to programs that run in
// temporary folders.
const std::string FIXTURES = QUIB_SOURCE_DIR "/tests/fixtures/dragonbones";

std::string readText(const std::string& path)
{
    // Binary mode keeps each byte, which the PNG copied below needs. A file that cannot be opened
    // gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parsed anew on each call, so one test's edits cannot reach another.
json probe()
{
    return json::parse(readText(FIXTURES + "/probe/probe_ske.json"));
}

// A folder holding the probe's atlas and picture and the given skeleton.
struct ImportFolder {
    TempDir dir;
    // Only the skeleton is named on the command line; the atlas and picture lie beside it under
    // the matching names for the importer to find.
    explicit ImportFolder(const std::string& skeleton)
    {
        writeFile(dir.file("probe_ske.json"), skeleton);
        writeFile(dir.file("probe_tex.json"), readText(FIXTURES + "/probe/probe_tex.json"));
        writeFile(dir.file("probe_tex.png"), readText(FIXTURES + "/probe/probe_tex.png"));
    }
    // Runs inside the folder with relative names, so messages begin with the bare "probe_ske.json"
    // that the tests compare. The folder keeps its out.txt between calls.
    ProgramRun run(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> command{QUIB_IMPORT_BINARY, "probe_ske.json", "-o", "out.txt"};
        command.insert(command.end(), extra.begin(), extra.end());
        return runProgram(dir.path(), command);
    }
    // Tells only that out.txt can be opened; an empty or partly written file counts as written
    // too.
    bool wrote() const { return std::ifstream(dir.file("out.txt")).good(); }
};

struct BrokenCase {
    const char* what;
    // A function, so the input is built only when its case runs.
    std::function<std::string()> skeleton;
    const char* message; // the one line's text after "quib-import: probe_ske.json: "
};

// Gives the probe's text after `edit`. What goes through here is always well-formed JSON, so cases
// about malformed text or exact columns spell their text out instead.
std::string edited(const std::function<void(json&)>& edit)
{
    json d = probe();
    edit(d);
    return d.dump();
}

TEST(QuibImport, BrokenInputIsOneLineWithItsPathAndWritesNothing)
{
    // Columns count from 1 and point at the character where reading failed: in ` "armature": [}`
    // the brace is the 15th. For 1e999 it is the number's last character, column 19. Paths count
    // list entries from 0, so an edit's indexes and its message's must agree.
    const std::vector<BrokenCase> cases = {
        {"malformed", [] { return std::string("{\"version\": \"5.5\",\n \"armature\": [}"); },
         "is not well-formed JSON at line 2, column 15 (near '\"armature\": [}')"},
        {"NaN", [] { return std::string("{\"version\": \"5.5\", \"frameRate\": NaN}"); },
         "is not well-formed JSON at line 1, column 33 (near '\"frameRate\": N')"},
        {"unknown version",
         [] {
             // Both fields change, so that neither still says 5.5.
             return edited([](json& d) {
                 d["version"] = "4.5";
                 d["compatibleVersion"] = "4.5";
             });
         },
         "version: '4.5' is not 5.5, the version quib-import reads"},
        {"parent cycle",
         [] { return edited([](json& d) { d["armature"][0]["bone"][0]["parent"] = "hand"; }); },
         "armature[0].bone[0].parent: the bones' parents go round in a circle through 'root'"},
        {"missing parent",
         [] { return edited([](json& d) { d["armature"][0]["bone"][2]["parent"] = "tail"; }); },
         "armature[0].bone[2].parent: names no bone 'tail'"},
        {"huge number",
         [] {
             // 1e300 fits a double and parses, so it reaches the range check, which can name its
             // path. 1e999 below overflows a double and already fails as JSON, with a line and
             // column instead.
             return edited([](json& d) { d["armature"][0]["bone"][1]["transform"]["x"] = 1e300; });
         },
         "armature[0].bone[1].transform.x: 1e+300 is outside -1000000 to 1000000"},
        {"overflowing number",
         [] { return std::string("{\"version\": \"5.5\",\n \"frameRate\": 1e999}"); },
         "is not well-formed JSON at line 2, column 19 (near '1e999')"},
        {"wrong kind",
         [] { return edited([](json& d) { d["armature"][0]["bone"][1]["length"] = "20"; }); },
         "armature[0].bone[1].length: is a string, not a number"},
        {"missing region",
         [] {
             return edited([](json& d) {
                 d["armature"][0]["skin"][0]["slot"][2]["display"][0]["name"] = "glove";
             });
         },
         "armature[0].skin[0].slot[2].display[0].name: the atlas has no region 'glove'"},
        {"slot on no bone",
         [] { return edited([](json& d) { d["armature"][0]["slot"][3]["parent"] = "mast"; }); },
         "armature[0].slot[3].parent: names no bone 'mast'"},
        {"timeline of no bone",
         [] {
             return edited(
                 [](json& d) { d["armature"][0]["animation"][0]["bone"][1]["name"] = "x"; });
         },
         "armature[0].animation[0].bone[1].name: names no bone 'x'"},
        {"two timelines for one bone",
         [] {
             return edited([](json& d) {
                 json& bones = d["armature"][0]["animation"][0]["bone"];
                 // The copy goes to the end of the list. The message's bone[4] holds only while
                 // the fixture has four timelines here, the first of them for 'arm'.
                 bones.push_back(bones[0]);
             });
         },
         "armature[0].animation[0].bone[4].name: a second timeline for bone 'arm'"},
        {"order collision",
         [] {
             return edited([](json& d) {
                 // The list is pairs of slot and offset: slot 0 moves by 3 to place 3, then slot 3
                 // moves by 0 and finds its place taken. The path's zOrder[3] is that second
                 // offset.
                 d["armature"][0]["animation"][0]["zOrder"]["frame"][1]["zOrder"] = {0, 3, 3, 0};
             });
         },
         "armature[0].animation[0].zOrder.frame[1].zOrder[3]: moves slot 3 to a taken or missing "
         "place"},
        {"IK target under its bones",
         [] { return edited([](json& d) { d["armature"][0]["ik"][0]["target"] = "leg_bottom"; }); },
         "armature[0].ik[0].target: 'leg_bottom' moves with the bones it would bend"},
        {"deep nesting", [] { return std::string(100000, '['); },
         "nests lists and objects deeper than 64 levels"},
        {"a megabyte of empty objects",
         [] {
             std::string text = "{\"version\": \"5.5\", \"x\": [{}";
             // Three bytes an object make about 350000 of them in 1 MiB. That is far below the 16
             // MiB size limit, so it is the estimate of memory that refuses the file.
             while (text.size() < (1 << 20))
                 text += ",{}";
             return text + "]}";
         },
         "would take about 47 MiB to read, more than the 32 MiB quib-import allows a file of its "
         "size: it is mostly empty objects or lists"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so an out.txt found afterwards can only come from this run.
        ImportFolder folder(c.skeleton());
        const ProgramRun run = folder.run();
        EXPECT_EQ(run.status, 1);
        // Compares the whole of stderr, so a second line or a missing newline fails as well.
        EXPECT_EQ(run.err, std::string("quib-import: probe_ske.json: ") + c.message + "\n");
        EXPECT_FALSE(folder.wrote());
    }
}

// A file far larger than any export is refused from its size, before it is
// read, so the program's memory does not grow with it.
TEST(QuibImport, HundredMegabyteFileIsRefusedUnread)
{
    ImportFolder folder("");
    // Lengthens the empty skeleton to 100 * 1048576 = 104857600 bytes, the number the message must
    // give, without the test building that text in memory.
    ASSERT_EQ(truncate(folder.dir.file("probe_ske.json").c_str(), 100LL << 20), 0);
    const ProgramRun run = folder.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quib-import: probe_ske.json: is 104857600 bytes, more than the 16 MiB "
                       "quib-import reads\n");
    // In KiB: 40 MiB, well under the file's 100, so holding the whole file in memory would fail
    // here.
    EXPECT_LT(run.peakKb, 40 * 1024);
}

// The densest text that is still read (numbers two bytes apart) stays
// within 16 bytes per byte of the file and 16 MiB over what a tiny file
// takes. The address sanitizer's red zones and shadow make each small block
// cost about three times as much.
#if defined(__SANITIZE_ADDRESS__)
constexpr long PER_BYTE = 48;
#else
// Multiplies the file's size in KiB: for the 4 MiB file, 16 * 4 + 16 = 80 MiB over the tiny run,
// or 208 MiB with the sanitizer's 48.
constexpr long PER_BYTE = 16;
#endif

TEST(QuibImport, MemoryStaysWithinSixteenTimesTheFile)
{
    // Builds a list of zeros of about `bytes` bytes; 0 gives the shortest such file, with a single
    // number. At two bytes each, 4 MiB holds about two million.
    auto numbers = [](size_t bytes) {
        std::string text = "{\"version\": \"5.5\", \"x\": [0";
        while (text.size() < bytes)
            text += ",0";
        return text + "]}";
    };
    // The temporary ImportFolder lives to the end of its statement, so the files are there for the
    // whole run. The tiny run measures what the program takes by itself.
    const ProgramRun tiny = ImportFolder(numbers(0)).run();
    const ProgramRun big = ImportFolder(numbers(4 << 20)).run();
    // Complaining about the missing armatures, not about size or memory, shows that the text got
    // past those limits.
    EXPECT_EQ(big.err, "quib-import: probe_ske.json: armature: the file has no armatures\n");
    EXPECT_LT(big.peakKb, tiny.peakKb + PER_BYTE * 4 * 1024 + 16 * 1024);
    EXPECT_GT(big.peakKb, tiny.peakKb + 4 * 1024); // it was read
}

// Everything the game cannot show, once per kind with its count; --strict
// turns the same lines into errors and writes nothing.
TEST(QuibImport, WhatCannotBeShownIsNamedOncePerKindWithItsCount)
{
    const std::string skeleton = edited([](json& d) {
        // The reference stays valid when userData is added next, because a json object is a
        // std::map by default and does not move its values.
        json& a = d["armature"][0];
        d["userData"] = {{"ints", {1}}};
        a["slot"][0]["color"] = {{"rM", 50}};
        // Two different modes, yet one warning with a count of 2: the kind is "a blend mode", not
        // which one.
        a["slot"][1]["blendMode"] = "add";
        a["slot"][2]["blendMode"] = "multiply";
        json& displays = a["skin"][0]["slot"][3]["display"];
        displays.push_back({{"name", "flag_a"},
                            {"type", "mesh"},
                            {"vertices", {-8, -8, 8, -8, 8, 8, -8, 8}},
                            {"uvs", {0, 0, 1, 0, 1, 1, 0, 1}},
                            {"triangles", {0, 1, 2, 2, 3, 0}}});
        // Counted under two kinds: as the second of the "2 meshes" and as the one mesh with
        // weights.
        displays.push_back({{"name", "flag_b"}, {"type", "mesh"}, {"weights", {1, 0, 1}}});
        displays.push_back({{"name", "child"}, {"type", "armature"}});
        a["animation"][0]["frame"][1]["actions"].push_back({{"type", 11}, {"name", "beep"}});
        a["animation"][1]["duration"] = 5; // its keys run on to frame 10
    });
    ImportFolder folder(skeleton);
    const ProgramRun run = folder.run();
    // Warnings alone leave the exit status at 0.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string w = "quib-import: probe_ske.json: warning: ";
    // The full text is compared, so the order of the kinds is fixed as well as their wording and
    // counts. A new kind of warning that this skeleton sets off has to be added here.
    EXPECT_EQ(run.err,
              w + "1 user data entries: dropped: the game keeps no custom data on figures\n" + w +
                  "1 colours with an RGB tint: dropped: the game tints no parts; only their "
                  "alpha is kept\n" +
                  w +
                  "2 slots with a blend mode: drawn with normal blending: the game blends "
                  "every part alike\n" +
                  w +
                  "2 meshes: drawn as their image's rectangle: give the slot an image "
                  "display for an exact import\n" +
                  w +
                  "1 meshes with weights: their bones' weights are dropped: the image "
                  "moves with the slot's bone alone\n" +
                  w +
                  "1 nested armatures: dropped: the slot shows nothing where one stood; "
                  "import it as a figure of its own\n" +
                  w + "1 sound events: dropped: the game plays no sounds from figures\n" + w +
                  "1 animations played several times with keys past their end: approximated: "
                  "they play once and hold their last pose\n");
    EXPECT_TRUE(folder.wrote());

    // Needs a folder of its own: the first one already holds an out.txt, and wrote() would find
    // it.
    ImportFolder strict(skeleton);
    const ProgramRun refused = strict.run({"--strict"});
    EXPECT_EQ(refused.status, 1);
    // One line stands for the rest: the same count and kind, with "error" in place of "warning".
    EXPECT_NE(refused.err.find("quib-import: probe_ske.json: error: 2 meshes"), std::string::npos);
    EXPECT_FALSE(strict.wrote());
}

TEST(QuibImport, UsageAndVersion)
{
    TempDir dir;
    // Status 2 is for a command line that cannot be used, apart from the 1 that a refused input
    // gives.
    EXPECT_EQ(runProgram(dir.path(), {QUIB_IMPORT_BINARY}).status, 2);
    EXPECT_EQ(runProgram(dir.path(), {QUIB_IMPORT_BINARY, "a_ske.json", "-o", "a.png"}).status, 2);
    EXPECT_EQ(runProgram(dir.path(), {QUIB_IMPORT_BINARY, "--bogus"}).status, 2);
    // Asking for help is no mistake: status 0, with the text on stdout, not stderr.
    const ProgramRun help = runProgram(dir.path(), {QUIB_IMPORT_BINARY, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quib-import NAME_ske.json"), std::string::npos);
    EXPECT_EQ(runProgram(dir.path(), {QUIB_IMPORT_BINARY, "--version"}).out,
              "quib-import " QUIB_VERSION "\n");
}

// Both sample figures and the probe import cleanly, and quib-check (the
// game's own loader) finds nothing wrong with what was written, warnings
// included.
TEST(QuibImport, ImportsPassQuibCheckWithWarningsAsErrors)
{
    for (const std::string name : {"mecha_1004d_show", "mecha_1406", "probe"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // Both paths are given in full, unlike in ImportFolder, so the fixture is read where it
        // lies and only the output goes to the temporary folder.
        const ProgramRun run = runProgram(
            dir.path(), {QUIB_IMPORT_BINARY, FIXTURES + "/" + name + "/" + name + "_ske.json", "-o",
                         dir.file(name + ".txt")});
        EXPECT_EQ(run.status, 0);
        // An empty stderr means no warnings either, so the fixtures must hold nothing the importer
        // would drop.
        EXPECT_EQ(run.err, "");
        // --werror makes a warning fail the check too. quib-check's findings are read from stdout,
        // the importer's from stderr.
        const ProgramRun check =
            runProgram(dir.path(), {QUIB_CHECK_BINARY, "--werror", dir.file(name + ".txt")});
        EXPECT_EQ(check.status, 0) << check.out;
    }
}

// Random edits of the probe (a value deleted or replaced by one of another
// kind or size, one or two at a time): each import either fails with one
// line, or writes a file the game's loader takes without an error.
TEST(QuibImport, EditedInputsFailInOneLineOrLoad)
{
    // Stays unedited: `places` is gathered from it once, and each round works on a copy.
    const json base = probe();
    std::vector<json::json_pointer> places;
    // A std::function, because a lambda cannot call itself by name without one. A value is listed
    // before its children: {"a": [5]} gives the root, /a and /a/0.
    std::function<void(const json&, const json::json_pointer&)> walk =
        [&](const json& value, const json::json_pointer& at) {
            places.push_back(at);
            if (value.is_object())
                for (auto it = value.begin(); it != value.end(); ++it)
                    walk(it.value(), at / it.key());
            else if (value.is_array())
                for (size_t i = 0; i < value.size(); i++)
                    walk(value[i], at / i);
        };
    walk(base, json::json_pointer());
    // Each JSON kind is here, along with numbers beyond the importer's range of 1000000 and "arm",
    // a name the probe does use, which can make duplicates or wrong links.
    const json replacements[] = {nullptr,  true,   0,  -1,    0.5,           7,
                                 1e9,      -1e300, "", "arm", json::array(), json::object(),
                                 {1, 2, 3}};
    // The fixed seed repeats the same edits on each run. The draws use % and not a standard
    // distribution, whose results may differ between libraries.
    std::mt19937 random(20270103);
    int imported = 0;
    for (int round = 0; round < 150; round++) {
        json edited = base;
        const int edits = 1 + static_cast<int>(random() % 2);
        for (int e = 0; e < edits; e++) {
            // Skips places[0], the root, which has no parent to be deleted from.
            const json::json_pointer at = places[1 + random() % (places.size() - 1)];
            // The round's first edit may have removed this place or put a plain value above it.
            // The first edit itself always finds its place, so no round goes unedited.
            if (!edited.contains(at))
                continue;
            // One draw in three deletes the value; the others replace it.
            if (random() % 3 == 0) {
                // A pointer's last part is text: a key for an object, but a decimal index for a
                // list. Erasing from a list moves later entries down, so a second edit may land on
                // a neighbour of the place drawn.
                json& parent = edited[at.parent_pointer()];
                if (parent.is_object())
                    parent.erase(at.back());
                else
                    parent.erase(static_cast<size_t>(std::stoul(at.back())));
            } else {
                edited[at] = replacements[random() % (sizeof replacements / sizeof *replacements)];
            }
        }
        // Puts the whole edited skeleton into a failure's message, so the input can be run again
        // by hand.
        SCOPED_TRACE(edited.dump());
        ImportFolder folder(edited.dump());
        const ProgramRun run = folder.run();
        // Any other status, such as that of a crash, ends the test here.
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.err;
        if (run.status == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_FALSE(folder.wrote());
            continue;
        }
        imported++;
        // Runs without --werror, since an odd but loadable input may well bring warnings; its
        // lines are sorted below instead of trusting the status.
        const ProgramRun check = runProgram(folder.dir.path(), {QUIB_CHECK_BINARY, "out.txt"});
        std::string errors;
        size_t start = 0;
        // Goes through the output line by line. When the last line has no newline `end` is npos:
        // substr then takes all that is left, and `start` moves to the end to stop the loop.
        while (start < check.out.size()) {
            const size_t end = check.out.find('\n', start);
            const std::string line = check.out.substr(start, end - start);
            // Whatever is not marked as a warning counts as an error, so unexpected output fails
            // too.
            if (line.find(": warning: ") == std::string::npos)
                errors += line + "\n";
            start = end == std::string::npos ? check.out.size() : end + 1;
        }
        EXPECT_EQ(errors, "");
    }
    // Without this, an importer that refused everything would pass.
    EXPECT_GT(imported, 20); // the edits leave many inputs importable
}

// --figure takes one armature of a file of several.
TEST(QuibImport, FigureOptionTakesOneArmature)
{
    // The probe unedited: it holds at least the armatures "badge" and "probe", which the checks
    // below tell apart.
    ImportFolder folder(probe().dump());
    ASSERT_EQ(folder.run({"--figure", "badge"}).status, 0);
    const std::string text = readText(folder.dir.file("out.txt"));
    // rfind from position 0 can match only at the very start, so this asks that the file begin
    // with the line. Its out.png follows the name given to -o, out.txt.
    EXPECT_EQ(text.rfind("COMBO_FILENAME,out.png,-,-,1,1\n", 0), 0u);
    EXPECT_NE(text.find("SPRITESHEET_FILENAME,badge.png\n"), std::string::npos);
    // The other armature's sheet must be absent, or the option would have added a figure without
    // leaving the others out.
    EXPECT_EQ(text.find("SPRITESHEET_FILENAME,probe.png\n"), std::string::npos);
    // The same folder again, so out.txt is still there from the first run; only the status and
    // message can be checked here, not wrote().
    const ProgramRun none = folder.run({"--figure", "nobody"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quib-import: probe_ske.json: armature: no armature is named 'nobody'\n");
}

} // namespace
