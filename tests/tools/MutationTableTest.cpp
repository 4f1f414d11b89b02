// Single-line edits of the game's figure, in its skeletal form (the game's
// own file) and in its flat form (the scene maker writes it beside it):
// every edit of the flat file that changes what the game draws must get a
// diagnostic from the checker within one line of the edit, as must at least
// 95 % of those of the skeletal file, and the checker finds an error exactly
// when the game would not start with the file (or draws a slot twice and
// another never).
//
// What the game draws is compared exactly rather than as pixels: the sheet
// named, and for every frame of two plays of "idle", "walk" and "blink"
// (looked up by the game's figure and animation names, so a lost name falls
// back to the first animation as in the game) each drawn part in drawing
// order with its sheet rectangle, its four corners and its alpha. The
// pixels depend on nothing else, so equal lists draw equal frames. Frames
// are stepped at rate 1; the game's slower idle and blink rates sample the
// same keys more finely.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "anim/DrawnParts.h"
#include "anim/QuibDiagnostics.h"
#include "anim/QuibKeywords.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"
#include "tools/quib-check/FileCheck.h"

namespace {

const std::string ASSETS = QUIB_ASSETS_DIR;
const std::string FLAT = std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt";
const std::string SKELETAL = ASSETS + "/images/animation/QuibBreath1.txt";
const char* const FIGURE = "CiderSheet";
const char* const ANIMATIONS[] = {"idle", "walk", "blink"};
// The game's rescale: 0.86 adapted to its 1024 x 768 window.
const glm::vec2 RESCALE(1.1008f, 1.1008f);
// Under the address sanitizer each edit costs about ten times as much: there
// the table is a sample of every eleventh edit, enough for what the
// sanitizers look for; the share is measured by the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t EVERY = 11;
#else
constexpr size_t EVERY = 1;
#endif

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// What the game draws from one file: the sheet, then per animation and
// frame the drawn parts, as raw numbers. Empty when the game refuses the
// file.
std::vector<float> drawnTrace(const std::string& path, const std::vector<long long>& frames)
{
    QuibMotion set;
    QuibDiagnostics diagnostics; // only so that no GL context is needed
    LogCapture quiet;
    quiet.discard = true;
    std::vector<float> trace;
    if (!set.Load_TXT(path, RESCALE, &diagnostics))
        return trace;
    for (char c : diagnostics.sheet_file)
        trace.push_back(static_cast<float>(c));
    for (size_t a = 0; a < frames.size(); a++) {
        QuibPlayer player;
        player.Init(FIGURE, glm::vec2(0.0f), &set, nullptr);
        player.Set_Animation(ANIMATIONS[a], false);
        trace.push_back(-1.0f);
        for (long long f = 0; f < frames[a]; f++) {
            player.Animate();
            trace.push_back(-2.0f);
            forEachDrawn(player, [&](int position, const Final& F) {
                const glm::vec4 r = set.parts[F.part].rectangle;
                trace.insert(trace.end(), {static_cast<float>(position), static_cast<float>(F.part),
                                           r.x, r.y, r.z, r.w, F.alpha});
                for (const glm::vec2& c : F.corners)
                    trace.insert(trace.end(), {c.x, c.y});
            });
        }
    }
    return trace;
}

bool sameTrace(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

struct Mutation {
    std::string kind;
    int line = 0; // the line edited, in the committed file
    std::vector<std::string> lines;
    int lo = 0; // a diagnostic on a line from lo to hi counts as catching it
    int hi = 0;
};

std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The number of a line mistyped in the ways authors mistype them: a
// decimal comma, a second point, trailing text, hexadecimal. Empty when
// the line holds no number.
std::string mistyped(const std::string& line, int variant)
{
    const size_t comma = line.find(',');
    if (comma == std::string::npos)
        return std::string();
    size_t start = comma + 1;
    while (start < line.size() && !(line[start] >= '0' && line[start] <= '9'))
        start++;
    if (start >= line.size())
        return std::string();
    // Decimal fields read "12.7" as a number of its own, integer fields not.
    const QuibKeywordRow* row = findQuibKeyword(line.substr(0, comma));
    const size_t field = static_cast<size_t>(std::count(line.begin(), line.begin() + start, ','));
    const bool decimal =
        row && field >= 1 && field <= row->values.size() && row->values[field - 1] == 'd';
    size_t end = start;
    while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.'))
        end++;
    const std::string number = line.substr(start, end - start);
    std::string changed;
    const size_t point = number.find('.');
    switch (variant % 4) {
    case 0: // a decimal comma (or a thousands comma in an integer)
        changed = point != std::string::npos
                      ? number.substr(0, point) + "," + number.substr(point + 1)
                      : number + ",5";
        break;
    case 1: // one point too many, or a fraction in an integer
        changed = point != std::string::npos ? number + ".3" : number + (decimal ? ".5.3" : ".7");
        break;
    case 2: // trailing text
        changed = number + "x";
        break;
    default: // hexadecimal
        changed = "0x" + number;
        break;
    }
    return line.substr(0, start) + changed + line.substr(end);
}

bool isCountLine(const std::string& line)
{
    for (const char* keyword : {"NUM_PARTS,", "NUM_ANIMATIONS,", "ANIMATION_KEY_COUNT,"})
        if (line.rfind(keyword, 0) == 0)
            return true;
    return false;
}

std::string countPlusOne(const std::string& line)
{
    const size_t comma = line.find(',');
    return line.substr(0, comma + 1) + std::to_string(std::stoi(line.substr(comma + 1)) + 1);
}

// Lines 1 to 110 of the flat file (sheet, header, parts, the first
// animation's start), every line of the skeletal file but its timeline keys,
// the lines around every animation's start and the file's last lines are
// all edited; of the rest, which repeat the same few forms many times, one
// line in `stride`, at an offset that moves with each kind of edit so that
// every keyword is met by every kind.
bool sampled(const std::vector<std::string>& lines, bool skeletal, int line, int kindIndex,
             int stride)
{
    const int n = static_cast<int>(lines.size());
    if (skeletal ? lines[line - 1].rfind("T_", 0) != 0 : line <= 110 || line > n - 24)
        return true;
    for (int d = -3; d <= 14; d++) {
        const int other = line + d;
        if (other >= 1 && other <= n && lines[other - 1].rfind("ANIMATION_", 0) == 0)
            return true;
    }
    return (line + 5 * kindIndex) % stride == 0;
}

std::vector<Mutation> mutationsOf(const std::vector<std::string>& lines, bool skeletal, int stride)
{
    std::vector<Mutation> out;
    const int n = static_cast<int>(lines.size());
    std::string orderBefore; // the key's last ORDER line so far
    auto add = [&](const char* kind, int line, std::vector<std::string> changed, int lo, int hi) {
        if (changed == lines)
            return;
        out.push_back(Mutation{kind, line, std::move(changed), lo, hi});
    };
    for (int L = 1; L <= n; L++) {
        const std::string& text = lines[L - 1];
        std::vector<std::string> m;
        if (sampled(lines, skeletal, L, 0, stride)) {
            m = lines;
            m.erase(m.begin() + (L - 1));
            add("delete", L, m, L - 1, L);
        }
        if (sampled(lines, skeletal, L, 1, stride)) {
            m = lines;
            m.insert(m.begin() + (L - 1), text);
            add("duplicate", L, m, L, L + 2);
        }
        if (L < n && sampled(lines, skeletal, L, 2, stride)) {
            m = lines;
            std::swap(m[L - 1], m[L]);
            add("swap with next", L, m, L - 1, L + 2);
        }
        if (sampled(lines, skeletal, L, 3, stride)) {
            const std::string changed = mistyped(text, L);
            if (!changed.empty()) {
                m = lines;
                m[L - 1] = changed;
                add("mistype a number", L, m, L - 1, L + 1);
            }
            if (isCountLine(text)) {
                m = lines;
                m[L - 1] = countPlusOne(text);
                add("count one too high", L, m, L - 1, L + 1);
            }
        }
        if (sampled(lines, skeletal, L, 4, stride)) {
            const size_t comma = text.find(',');
            m = lines;
            m[L - 1] = lowerCase(text.substr(0, comma)) +
                       (comma == std::string::npos ? "" : text.substr(comma));
            add("keyword case", L, m, L - 1, L + 1);
        }
        if (sampled(lines, skeletal, L, 5, stride)) {
            m = lines;
            m[L - 1] = text + ",0";
            add("add a field", L, m, L - 1, L + 1);
        }
        if (sampled(lines, skeletal, L, 6, stride)) {
            const size_t comma = text.rfind(',');
            if (comma != std::string::npos) {
                m = lines;
                m[L - 1] = text.substr(0, comma);
                add("drop a field", L, m, L - 1, L + 1);
            }
        }
        if (text.rfind("SPRITESHEET_FILENAME,", 0) == 0) {
            // A typo in the sheet's name: the game finds no such picture.
            m = lines;
            m[L - 1] = text.substr(0, text.size() - 1);
            add("sheet name cut", L, m, L - 1, L + 1);
        }
        // A slot's drawing order copied from the slot before it in the key:
        // one slot drawn twice, another not at all.
        if (text.rfind("KEY,", 0) == 0)
            orderBefore.clear();
        if (text.rfind("ORDER,", 0) == 0) {
            if (!orderBefore.empty() && orderBefore != text &&
                sampled(lines, skeletal, L, 8, stride)) {
                m = lines;
                m[L - 1] = orderBefore;
                add("order of the slot before", L, m, L - 1, L + 1);
            }
            orderBefore = text;
        }
        if (L < n && sampled(lines, skeletal, L, 7, stride)) {
            m.assign(lines.begin(), lines.begin() + L);
            add("cut after the line", L, m, L - 1, L + 1);
        }
    }
    return out;
}

bool caught(const FileCheck& check, const Mutation& m)
{
    for (const QuibDiagnostic& d : check.diagnostics.problems)
        if (d.line >= m.lo && d.line <= m.hi)
            return true;
    return false;
}

// What one run of the table found.
struct TableRun {
    size_t edits = 0;
    int changing = 0, caught = 0, quiet = 0, allowed = 0;
    std::vector<std::string> missed;        // kind:line (the edited line)
    std::vector<std::string> disagreements; // kind:line
};

// Edits the file at `committed` every way and sorts the edits. `allowed`
// lists edits left uncaught on purpose, as kind:keyword of the edited line.
void runTable(const std::string& committed, bool skeletal, int stride,
              const std::vector<std::string>& allowed, TableRun& run)
{
    const std::vector<std::string> original = splitLines(readFile(committed));
    ASSERT_GT(original.size(), 100u);

    // The mutated file stands where the game's does, beside a copy of the
    // game's sheet, so that the checker finds the sheet as it does there.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("images").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("images/animation").c_str(), 0755), 0);
    writeFile(dir.file("images/CiderSheet.png"), readFile(ASSETS + "/images/CiderSheet.png"));
    const std::string path = dir.file("images/animation/QuibBreath1.txt");

    // Two plays of each animation, one frame more.
    std::vector<long long> frames;
    {
        FileCheck clean;
        clean.expected = {Expectation{FIGURE, {"idle", "walk", "blink"}}};
        writeFile(path, joinLines(original));
        ASSERT_TRUE(clean.Run(path));
        ASSERT_TRUE(clean.diagnostics.problems.empty())
            << clean.diagnostics.problems.front().line << ": "
            << clean.diagnostics.problems.front().message;
        for (const char* name : ANIMATIONS) {
            const auto found = clean.set.dictionary.find(std::string(FIGURE) + name);
            ASSERT_NE(found, clean.set.dictionary.end()) << name;
            ASSERT_EQ(clean.set.animations[found->second].skeletal >= 0, skeletal) << name;
            const long long play = FileCheck::Frames_Per_Play(clean.set, found->second);
            ASSERT_GT(play, 0) << name;
            frames.push_back(2 * play + 1);
        }
    }
    const std::vector<float> reference = drawnTrace(path, frames);
    ASSERT_FALSE(reference.empty());

    const std::vector<Mutation> mutations = mutationsOf(original, skeletal, stride);
    run.edits = (mutations.size() + EVERY - 1) / EVERY;
    for (size_t i = 0; i < mutations.size(); i += EVERY) {
        const Mutation& m = mutations[i];
        writeFile(path, joinLines(m.lines));
        FileCheck check;
        check.expected = {Expectation{FIGURE, {"idle", "walk", "blink"}}};
        check.Run(path);
        // The game refuses a file its loader refuses, and one whose sheet is
        // not in images/ (where this copy stands beside the game's). It
        // starts with an animation missing (it plays the first instead) and
        // with a drawing order that names one slot twice (the loader's own
        // ORDER errors have a record, the checker's has none): errors for
        // the picture, not for the start.
        int errors = 0;
        for (const QuibDiagnostic& d : check.diagnostics.problems)
            errors += d.error && d.record != "Animation not found in dictionary." &&
                      !(d.keyword == "ORDER" && d.record.empty());
        const bool refused = !check.loaded || check.diagnostics.sheet_file != "CiderSheet.png";
        if ((errors > 0) != refused)
            run.disagreements.push_back(m.kind + ":" + std::to_string(m.line));
        if (sameTrace(drawnTrace(path, frames), reference)) {
            run.quiet++;
            continue;
        }
        run.changing++;
        if (caught(check, m)) {
            run.caught++;
            continue;
        }
        const std::string id = m.kind + ":" + std::to_string(m.line);
        const std::string& edited = original[m.line - 1];
        const std::string kindAndKeyword = m.kind + ":" + edited.substr(0, edited.find(','));
        if (std::find(allowed.begin(), allowed.end(), kindAndKeyword) != allowed.end())
            run.allowed++;
        else
            run.missed.push_back(id + " (" + edited + ")");
    }
}

std::string listed(const std::vector<std::string>& ids)
{
    std::string list;
    for (const std::string& id : ids)
        list += "  " + id + "\n";
    return list;
}

} // namespace

TEST(MutationTable, EveryEditOfTheFlatFileThatChangesWhatTheGameDrawsIsCaughtAtItsLine)
{
    // A key without a CURVE line is linear, which a file may well mean, so
    // nothing tells a deleted curve from one never written.
    TableRun run;
    runTable(FLAT, false, 9, {"delete:CURVE"}, run);
    if (HasFatalFailure())
        return;
    printf("flat file: %zu edits, %d change what the game draws, %d of them caught (%.2f %%), %d "
           "left uncaught on purpose, %d do not\n",
           run.edits, run.changing, run.caught,
           run.changing > 0 ? 100.0 * run.caught / run.changing : 100.0, run.allowed, run.quiet);
    EXPECT_GT(run.changing, 0);
    EXPECT_TRUE(run.missed.empty()) << run.missed.size() << " edits change the picture uncaught:\n"
                                    << listed(run.missed);
    EXPECT_TRUE(run.disagreements.empty())
        << "quib-check and the game disagree on whether these start:\n"
        << listed(run.disagreements);
}

TEST(MutationTable, MostEditsOfTheSkeletalFileThatChangeWhatTheGameDrawsAreCaughtAtTheirLine)
{
    // Nothing is left out on purpose here: every uncaught edit counts
    // against the share, and each is listed.
    TableRun run;
    runTable(SKELETAL, true, 1, {}, run);
    if (HasFatalFailure())
        return;
    const double share = run.changing > 0 ? 100.0 * run.caught / run.changing : 100.0;
    printf("skeletal file: %zu edits, %d change what the game draws, %d of them caught (%.2f %%), "
           "%d do not\n",
           run.edits, run.changing, run.caught, share, run.quiet);
    if (!run.missed.empty())
        printf("uncaught:\n%s", listed(run.missed).c_str());
    EXPECT_GT(run.changing, 0);
    // The share is that of every edit; the sanitizers' sample of them only
    // lists what it misses.
    if (EVERY == 1) {
        EXPECT_GE(share, 95.0) << listed(run.missed);
    }
    EXPECT_TRUE(run.disagreements.empty())
        << "quib-check and the game disagree on whether these start:\n"
        << listed(run.disagreements);
}
