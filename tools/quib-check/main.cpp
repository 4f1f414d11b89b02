// quib-check: checks animation files with the game's own loader and says
// what is wrong with them, one "FILE:LINE: KEYWORD: message" line per
// problem (warnings say "warning: " before their message).
//
//   quib-check [--summary] [--json] [--werror] [--expect FIGURE:ANIM[,ANIM...]] FILE...
//
// --summary lists each figure's parts and animations; --json prints one JSON
// document instead of lines; --werror makes warnings fail the check;
// --expect names animations a program asks for, each missing one an error. Of each
// kind of warning the first 20 by line are listed, then how many more.
// Exit status: 0 clean, 1 errors (or warnings with --werror), 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileCheck.h"
#include "tools/animtools/DiagnosticText.h"
#include "tools/animtools/FigureFile.h"

namespace {

// Turns the command line into a list of files, loads each through a FigureFile and reports what
// its FileCheck found, as text or as JSON. Text goes out file by file while main is still loading,
// whereas JSON waits for the last file because the totals stand at its head. The printers read the
// loaded QuibMotion and ask FileCheck for derived facts such as frames per play and fading parts.
// main keeps the FigureFile objects alive to the end, since the JSON printer works through
// pointers into them.
const char* const USAGE =
    "usage: quib-check [--summary] [--json] [--werror] [--expect FIGURE:ANIM[,ANIM...]] FILE...\n"
    "  --summary  each figure's parts and its animations: keys, duration, 60 Hz frames, looping\n"
    "  --json     one JSON document on standard output, for scripts\n"
    "  --werror   warnings fail the check too\n"
    "  --expect   animations a program asks for by figure and name (the game:\n"
    "             --expect CiderSheet:idle,walk,blink); each one missing is an error\n"
    "  --version  print the version and exit\n"
    "exit status: 0 clean, 1 errors (or warnings with --werror), 2 wrong usage\n";

// About 28 minutes at 60 Hz; longer plays are reported as "more than".
constexpr long long FRAME_LIMIT = 100000;

// A JSON string; bytes that are not UTF-8 (a file may hold anything) become
// U+FFFD.
std::string jsonString(const std::string& text)
{
    // Copies the text byte by byte between quotes. The unsigned copy of each byte matters: with a
    // signed char, bytes from 0x80 up would be negative, miss the UTF-8 branch and be taken for
    // control bytes.
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = DiagnosticText::Utf8_Length(text, i);
            if (length == 0) {
                // A length of 0 means no valid sequence starts here. Only this one byte is
                // replaced, so reading picks up again at the very next byte and valid text after
                // it survives.
                out += "\\ufffd";
            } else {
                out.append(text, i, length);
                // The loop's own i++ adds the last step: a 3-byte character at index 4 sets i to
                // 6, and the next round starts at 7.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Nine significant digits are enough for a float to read back as the same value, so 0.1f is
// written as 0.100000001. The summary uses plain %g instead, which is shorter but may lose digits.
std::string jsonNumber(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// "BEZIER 0.42, 0, 0.58, 1", "STEPPED", "LINEAR".
std::string curveText(const KeyCurve& c)
{
    // Only a BEZIER curve has control points worth printing; for the other kinds the name says it
    // all. KIND_NAMES is indexed by the kind, so the two must stay in the same order.
    if (c.kind != KeyCurve::BEZIER)
        return KeyCurve::KIND_NAMES[c.kind];
    char text[128];
    snprintf(text, sizeof text, "%s %g, %g, %g, %g", KeyCurve::KIND_NAMES[c.kind],
             static_cast<double>(c.x1), static_cast<double>(c.y1), static_cast<double>(c.x2),
             static_cast<double>(c.y2));
    return text;
}

// The index of the figure's animation of that name, -1 for none or "*".
int animationIndex(const QuibMotion& set, const std::string& figure, const std::string& name)
{
    // The dictionary key is figure and animation name joined with nothing between them:
    // "CiderSheet" and "walk" are looked up as "CiderSheetwalk". The "*" test overrides whatever
    // the lookup found, so a wildcard side of a mix pair gives -1.
    const auto found = set.dictionary.find(figure + name);
    return name == "*" || found == set.dictionary.end() ? -1 : found->second;
}

// The file's problem lines, as quib-view shows them and quib-render prints
// them.
void printProblems(const FigureFile& file)
{
    for (const std::string& line : file.problems)
        printf("%s\n", line.c_str());
}

std::string figureLabel(const FigureSummary& figure)
{
    return figure.name.empty() ? std::string("(no figure name)") : "\"" + figure.name + "\"";
}

// A skeletal figure's bones (with their parents), slots (with their bones),
// IK constraints and events, a line each.
void printSkeleton(const QuibSkeleton& K)
{
    // A negative index means there is no such bone, as for the parent of a root, and prints as
    // "-". Other indices are used as they are, so they must lie within K.bones.
    auto bone = [&K](int b) { return b >= 0 ? K.bones[b].name : std::string("-"); };
    std::string line = "      bones:";
    // The first entry follows a space and later ones a comma: a root "hip" with a child "leg"
    // gives "bones: hip (-), leg (hip)".
    for (size_t b = 0; b < K.bones.size(); b++)
        line += (b == 0 ? " " : ", ") + K.bones[b].name + " (" + bone(K.bones[b].parent) + ")";
    printf("%s\n", line.c_str());
    line = "      slots:";
    for (size_t i = 0; i < K.slots.size(); i++)
        line += (i == 0 ? " " : ", ") + K.slots[i].name + " on " + bone(K.slots[i].bone);
    printf("%s\n", line.c_str());
    if (!K.constraints.empty()) {
        line = std::string("      ") + quibKeywordText(QuibKeyword::Ik) + ":";
        for (size_t i = 0; i < K.constraints.size(); i++) {
            const QuibIkConstraint& C = K.constraints[i];
            // A constraint may bend one bone or two. A negative child means one, and the "and"
            // part is then left out.
            line += (i == 0 ? " " : ", ") + C.name + " bends " + bone(C.bone) +
                    (C.child >= 0 ? " and " + bone(C.child) : std::string()) + " to " +
                    bone(C.target);
        }
        printf("%s\n", line.c_str());
    }
    if (!K.events.empty()) {
        line = "      events:";
        for (size_t i = 0; i < K.events.size(); i++)
            line += (i == 0 ? " " : ", ") + K.events[i].name;
        printf("%s\n", line.c_str());
    }
}

// Prints the file's totals, then for each figure its skeleton, parts, animations and mix times, in
// that order. It prints only what is in check.set and check.figures, so it must run after the file
// was loaded.
void printSummary(FileCheck& check)
{
    QuibMotion& set = check.set;
    auto count = [](long long n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    printf("%s: %s, %s, %s\n", check.path.c_str(), count(set.part_count, "part", "parts").c_str(),
           count(set.total_animations, "animation", "animations").c_str(),
           count(static_cast<long long>(check.figures.size()), "figure", "figures").c_str());
    for (const FigureSummary& figure : check.figures) {
        // end_part is one past the last part, hence the minus one: first_part 4 and end_part 7
        // print as "parts 4 to 6".
        printf("  figure %s: parts %d to %d\n", figureLabel(figure).c_str(), figure.first_part,
               figure.end_part - 1);
        for (const QuibSkeleton& K : set.skeletons)
            if (K.figure == figure.name)
                printf("    skeleton: %s, %s, %s, %s\n",
                       count(static_cast<long long>(K.bones.size()), "bone", "bones").c_str(),
                       count(static_cast<long long>(K.slots.size()), "slot", "slots").c_str(),
                       count(static_cast<long long>(K.constraints.size()), "IK constraint",
                             "IK constraints")
                           .c_str(),
                       count(static_cast<long long>(K.events.size()), "event", "events").c_str());
        for (const QuibSkeleton& K : set.skeletons)
            if (K.figure == figure.name)
                printSkeleton(K);
        // The second bound keeps the index within the parts the set holds, even if the figure's
        // range reaches further.
        for (int p = figure.first_part; p < figure.end_part && p < set.part_count; p++) {
            const glm::vec4 r = set.parts[p].rectangle;
            // The rectangle holds the position in x and y and the size in z and w, and the size is
            // printed first: (10, 20, 32, 48) reads "32 x 48 at 10, 20".
            printf("    part %d \"%s\": %g x %g at %g, %g\n", p, set.parts[p].name.c_str(),
                   static_cast<double>(r.z), static_cast<double>(r.w), static_cast<double>(r.x),
                   static_cast<double>(r.y));
        }
        for (int a : figure.animations) {
            const QuibAnimation& A = set.animations[a];
            // The time of the last key is the length of a keyed animation: keys at 0, 100 and 250
            // give 250 ms, and no keys give 0. The skeletal branch below prints A.duration
            // instead.
            const int ms = A.key_count > 0 ? A.times[A.key_count - 1] : 0;
            const long long frames = FileCheck::Frames_Per_Play(set, a, FRAME_LIMIT);
            const std::string framesText =
                frames < 0 ? "more than " + std::to_string(FRAME_LIMIT) : std::to_string(frames);
            // skeletal is an index into set.skeletal_animations, negative for an animation made of
            // plain keys. A skeletal one has its keys spread over timelines, so they are added up
            // here instead of taken from key_count.
            if (A.skeletal >= 0) {
                const QuibSkeletalAnimation& S = set.skeletal_animations[A.skeletal];
                int keys = 0;
                for (const QuibTimeline& T : S.timelines)
                    keys += T.Key_Count();
                printf("    animation \"%s\": %s, %s, %s, %g ms, %s frames at 60 Hz, %s\n",
                       A.name.c_str(),
                       count(static_cast<long long>(S.timelines.size()), "timeline", "timelines")
                           .c_str(),
                       count(keys, "key", "keys").c_str(),
                       count(static_cast<long long>(S.events.size()), "event", "events").c_str(),
                       static_cast<double>(A.duration), framesText.c_str(),
                       A.looping ? "looping" : "not looping");
                continue;
            }
            printf("    animation \"%s\": %d keys, %d ms, %s frames at 60 Hz, %s\n", A.name.c_str(),
                   A.key_count, ms, framesText.c_str(), A.looping ? "looping" : "not looping");
            // Curve k leads from key k to key k + 1, so the last entry leads nowhere and is left
            // out. Writing k + 1 < size() rather than k < size() - 1 also matters for an empty
            // list, where the unsigned subtraction would wrap to a huge number. Linear stretches
            // are not listed.
            for (size_t k = 0; k + 1 < A.curves.size(); k++)
                if (A.curves[k].kind != KeyCurve::LINEAR)
                    printf("      key %zu to %zu: %s\n", k, k + 1, curveText(A.curves[k]).c_str());
        }
        const auto table = set.mixes.find(figure.name);
        // A figure without a mix table ends its round here, so anything to be printed for every
        // figure has to stand above this point.
        if (table == set.mixes.end())
            continue;
        const QuibMixTable& mix = table->second;
        if (mix.has_default)
            printf("    mix default: %d ms (line %d)\n", mix.default_ms, mix.default_line);
        else
            printf("    mix default: none (a cut)\n");
        for (const QuibMixPair& pair : mix.pairs) {
            // Collects the parts that only one of the two animations shows: parts 3 and 5 give ",
            // fading 3 5", and no such part leaves the text empty. A "*" side reaches
            // One_Side_Parts as -1.
            std::string fades;
            for (int p : check.One_Side_Parts(animationIndex(set, figure.name, pair.from),
                                              animationIndex(set, figure.name, pair.to)))
                fades += (fades.empty() ? ", fading " : " ") + std::to_string(p);
            printf("    mix \"%s\" to \"%s\": %d ms (line %d)%s\n", pair.from.c_str(),
                   pair.to.c_str(), pair.ms, pair.line,
                   fades.empty() ? "" : (fades + " (shown by one side only)").c_str());
        }
        // Pairs without a line of their own all share one outcome, so its text is built once: the
        // table's default time, or a cut when there is none.
        const auto defaulting = check.Defaulting_Pairs(figure);
        const std::string fallback = mix.has_default
                                         ? "the default, " + std::to_string(mix.default_ms) + " ms"
                                         : std::string("no line and no default: a cut");
        for (const auto& pair : defaulting)
            printf("    mix \"%s\" to \"%s\": %s\n", pair.first.c_str(), pair.second.c_str(),
                   fallback.c_str());
    }
}

// Writes the whole document by hand, with errors and warnings as totals over all files. Every
// string from a file must pass through jsonString, and the pointers in checks must still be valid.
void printJson(const std::vector<FileCheck*>& checks, int errors, long long warnings)
{
    printf("{\n  \"errors\": %d,\n  \"warnings\": %lld,\n  \"files\": [", errors, warnings);
    for (size_t f = 0; f < checks.size(); f++) {
        FileCheck& check = *checks[f];
        QuibMotion& set = check.set;
        // Here and in the lists below the comma is written before each item but the first, because
        // JSON allows none after the last.
        printf("%s\n    {\n", f == 0 ? "" : ",");
        printf("      \"file\": %s,\n", jsonString(check.path).c_str());
        printf("      \"loaded\": %s,\n", check.loaded ? "true" : "false");
        printf("      \"errors\": %d,\n", check.diagnostics.Error_Count());
        printf("      \"warnings\": %lld,\n", check.diagnostics.Warning_Count());
        printf("      \"problems\": [");
        const std::vector<QuibDiagnostic>& problems = check.diagnostics.problems;
        for (size_t i = 0; i < problems.size(); i++) {
            const QuibDiagnostic& d = problems[i];
            printf("%s\n        {\"line\": %d, \"keyword\": %s, \"severity\": \"%s\", "
                   "\"message\": %s",
                   i == 0 ? "" : ",", d.line, jsonString(d.keyword).c_str(),
                   d.error ? "error" : "warning",
                   jsonString(DiagnosticText::Message(check.path, d)).c_str());
            // "record" is present only for errors and "more" only when further warnings were held
            // back, so a script has to treat both keys as optional.
            if (d.error)
                printf(", \"record\": %s", jsonString(d.record).c_str());
            if (d.more > 0)
                printf(", \"more\": %lld", d.more);
            printf("}");
        }
        // An empty list closes at once as "[]"; otherwise the bracket goes on a line of its own.
        printf("%s],\n", problems.empty() ? "" : "\n      ");
        // "found" is written as a string, not as true or false; whether the sheet loaded is the
        // separate "loaded" flag.
        printf("      \"sheet\": {\"file\": %s, \"found\": %s, \"loaded\": %s, \"width\": %d, "
               "\"height\": %d},\n",
               jsonString(check.diagnostics.sheet_file).c_str(),
               jsonString(check.sheet_found).c_str(), check.sheet_loaded ? "true" : "false",
               check.sheet_width, check.sheet_height);
        printf("      \"figures\": [");
        for (size_t g = 0; g < check.figures.size(); g++) {
            const FigureSummary& figure = check.figures[g];
            printf("%s\n        {\"name\": %s, \"first_part\": %d, \"end_part\": %d,\n",
                   g == 0 ? "" : ",", jsonString(figure.name).c_str(), figure.first_part,
                   figure.end_part);
            printf("         \"parts\": [");
            for (int p = figure.first_part; p < figure.end_part && p < set.part_count; p++) {
                const glm::vec4 r = set.parts[p].rectangle;
                printf(
                    "%s\n           {\"index\": %d, \"name\": %s, \"rectangle\": [%s, %s, %s, %s]}",
                    p == figure.first_part ? "" : ",", p, jsonString(set.parts[p].name).c_str(),
                    jsonNumber(r.x).c_str(), jsonNumber(r.y).c_str(), jsonNumber(r.z).c_str(),
                    jsonNumber(r.w).c_str());
            }
            printf("],\n         \"skeleton\": ");
            const QuibSkeleton* skeleton = nullptr;
            // There is room for one skeleton per figure in the document. Should several bear the
            // same figure name, the last one is written, while the summary prints each.
            for (const QuibSkeleton& K : set.skeletons)
                if (K.figure == figure.name)
                    skeleton = &K;
            if (skeleton == nullptr) {
                printf("null");
            } else {
                const QuibSkeleton& K = *skeleton;
                // Returns finished JSON, either a quoted name or a bare null, so the formats below
                // must not put quotes around it.
                auto bone = [&K](int b) {
                    return b >= 0 ? jsonString(K.bones[b].name) : std::string("null");
                };
                printf("{\"bones\": [");
                for (size_t b = 0; b < K.bones.size(); b++)
                    printf("%s{\"name\": %s, \"parent\": %s}", b == 0 ? "" : ", ",
                           jsonString(K.bones[b].name).c_str(), bone(K.bones[b].parent).c_str());
                printf("], \"slots\": [");
                for (size_t i = 0; i < K.slots.size(); i++)
                    printf("%s{\"name\": %s, \"bone\": %s}", i == 0 ? "" : ", ",
                           jsonString(K.slots[i].name).c_str(), bone(K.slots[i].bone).c_str());
                printf("], \"ik\": [");
                for (size_t i = 0; i < K.constraints.size(); i++) {
                    const QuibIkConstraint& C = K.constraints[i];
                    printf("%s{\"name\": %s, \"bone\": %s, \"child\": %s, \"target\": %s}",
                           i == 0 ? "" : ", ", jsonString(C.name).c_str(), bone(C.bone).c_str(),
                           bone(C.child).c_str(), bone(C.target).c_str());
                }
                printf("], \"events\": [");
                for (size_t i = 0; i < K.events.size(); i++)
                    printf("%s%s", i == 0 ? "" : ", ", jsonString(K.events[i].name).c_str());
                printf("]}");
            }
            printf(",\n         \"animations\": [");
            for (size_t i = 0; i < figure.animations.size(); i++) {
                const int a = figure.animations[i];
                const QuibAnimation& A = set.animations[a];
                // A skeletal duration is cut down to whole milliseconds here: 333.7 becomes 333,
                // though the summary shows the fraction. A keyed animation gives the time of its
                // last key, or 0 without keys.
                const int ms = A.skeletal >= 0   ? static_cast<int>(A.duration)
                               : A.key_count > 0 ? A.times[A.key_count - 1]
                                                 : 0;
                const long long frames = FileCheck::Frames_Per_Play(set, a, FRAME_LIMIT);
                // A play longer than FRAME_LIMIT comes back negative and is written as null, so
                // that no script takes it for a real count.
                printf("%s\n           {\"index\": %d, \"name\": %s, \"keys\": %d, "
                       "\"duration_ms\": %d, \"frames\": %s, \"looping\": %s, ",
                       i == 0 ? "" : ",", a, jsonString(A.name).c_str(), A.key_count, ms,
                       frames < 0 ? "null" : std::to_string(frames).c_str(),
                       A.looping ? "true" : "false");
                // A skeletal animation's timelines, their keys and its events.
                if (A.skeletal >= 0) {
                    const QuibSkeletalAnimation& S = set.skeletal_animations[A.skeletal];
                    int keys = 0;
                    for (const QuibTimeline& T : S.timelines)
                        keys += T.Key_Count();
                    printf("\"timelines\": %zu, \"timeline_keys\": %d, \"events\": %zu, ",
                           S.timelines.size(), keys, S.events.size());
                }
                printf("\"curves\": [");
                // Linear curves are skipped, so the index cannot tell which item comes first. With
                // curve 0 linear and curve 1 BEZIER, a test for k == 0 would put a comma before
                // the only entry.
                bool firstCurve = true;
                for (size_t k = 0; k + 1 < A.curves.size(); k++) {
                    const KeyCurve& c = A.curves[k];
                    if (c.kind == KeyCurve::LINEAR)
                        continue;
                    printf("%s{\"key\": %zu, \"kind\": \"%s\"", firstCurve ? "" : ", ", k,
                           KeyCurve::KIND_NAMES[c.kind]);
                    if (c.kind == KeyCurve::BEZIER)
                        printf(", \"points\": [%s, %s, %s, %s]", jsonNumber(c.x1).c_str(),
                               jsonNumber(c.y1).c_str(), jsonNumber(c.x2).c_str(),
                               jsonNumber(c.y2).c_str());
                    printf("}");
                    firstCurve = false;
                }
                printf("]}");
            }
            printf("],\n         \"mix\": ");
            const auto table = set.mixes.find(figure.name);
            if (table == set.mixes.end()) {
                // The brace closes the figure object, which the long way round does at its very
                // end. Both ways out must close it, so a key added after "mix" has to be written
                // in both.
                printf("null}");
                continue;
            }
            const QuibMixTable& mix = table->second;
            // null means the table sets no default, which differs from a default of 0 ms.
            printf("{\"default_ms\": %s, \"pairs\": [",
                   mix.has_default ? std::to_string(mix.default_ms).c_str() : "null");
            for (size_t i = 0; i < mix.pairs.size(); i++) {
                const QuibMixPair& pair = mix.pairs[i];
                printf("%s{\"from\": %s, \"to\": %s, \"ms\": %d, \"line\": %d, \"fading\": [",
                       i == 0 ? "" : ", ", jsonString(pair.from).c_str(),
                       jsonString(pair.to).c_str(), pair.ms, pair.line);
                const std::vector<int> fading =
                    check.One_Side_Parts(animationIndex(set, figure.name, pair.from),
                                         animationIndex(set, figure.name, pair.to));
                for (size_t f = 0; f < fading.size(); f++)
                    printf("%s%d", f == 0 ? "" : ", ", fading[f]);
                printf("]}");
            }
            printf("], \"defaulting\": [");
            const auto defaulting = check.Defaulting_Pairs(figure);
            for (size_t i = 0; i < defaulting.size(); i++)
                printf("%s[%s, %s]", i == 0 ? "" : ", ", jsonString(defaulting[i].first).c_str(),
                       jsonString(defaulting[i].second).c_str());
            // Closes the "defaulting" list, the "mix" object and the figure object, in that order.
            printf("]}}");
        }
        printf("%s]\n    }", check.figures.empty() ? "" : "\n      ");
    }
    printf("\n  ]\n}\n");
}

} // namespace

// Reads all arguments before it opens any file, so a usage error prints no partial results. After
// that it loads the files in the order given and adds up their errors and warnings for the exit
// status.
int main(int argc, char** argv)
{
    bool summary = false;
    bool json = false;
    bool werror = false;
    std::vector<std::string> files;
    std::vector<Expectation> expected;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            // After "--" every argument is a file, which lets a file name begin with a dash.
            options = false;
        } else if (options && arg == "--summary") {
            summary = true;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--werror") {
            werror = true;
        } else if (options && (arg == "--expect" || arg.rfind("--expect=", 0) == 0)) {
            // Both "--expect VALUE" and "--expect=VALUE" are taken; 9 is the length of
            // "--expect=". In the first form ++i uses up the next argument, which would otherwise
            // be read as a file. With no argument left, the value stays empty and goes to
            // Parse_Expectation like any other.
            std::string value;
            if (arg != "--expect")
                value = arg.substr(9);
            else if (i + 1 < argc)
                value = argv[++i];
            Expectation e;
            if (!FileCheck::Parse_Expectation(value, e)) {
                fprintf(stderr, "quib-check: --expect wants FIGURE:ANIM[,ANIM...], not \"%s\"\n%s",
                        value.c_str(), USAGE);
                return 2;
            }
            // Repeated --expect options add up, so several figures can be asked for in one run.
            expected.push_back(e);
        } else if (options && (arg == "--help" || arg == "-h")) {
            // Help and version end the run at once, but arguments are read from left to right: an
            // unknown option standing before --help still gives status 2.
            fputs(USAGE, stdout);
            return 0;
        } else if (options && arg == "--version") {
            printf("quib-check %s\n", QUIB_VERSION);
            return 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            fprintf(stderr, "quib-check: unknown option %s\n%s", arg.c_str(), USAGE);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        fputs(USAGE, stderr);
        return 2;
    }

    // The files are held by pointer because checks keeps addresses inside them. Were the
    // FigureFile objects stored in the vector itself, its growth would move them and leave those
    // addresses dangling.
    std::vector<std::unique_ptr<FigureFile>> opened;
    std::vector<FileCheck*> checks;
    int errors = 0;
    long long warnings = 0;
    for (const std::string& path : files) {
        // Checked as every tool opens a file, without the sheet's texture
        // (no GL context here).
        opened.push_back(std::make_unique<FigureFile>());
        FigureFile& file = *opened.back();
        // Each file gets the same expectations, and they are in place before Load runs.
        file.expected = expected;
        file.Load(path, 1.0f, false);
        checks.push_back(&file.check);
        // The outcome of Load is read from these counts, so a file that fails does not stop the
        // ones after it.
        errors += file.errors;
        warnings += file.warnings;
        // With --json nothing may be printed here, as it would land in front of the document.
        // --summary then changes nothing, since the document always lists the figures.
        if (!json) {
            printProblems(file);
            if (summary)
                printSummary(file.check);
        }
    }
    if (json)
        printJson(checks, errors, warnings);
    fflush(stdout);
    // The condition as a whole picks the status: no errors and three warnings give 0, or 1 with
    // --werror.
    return errors > 0 || (werror && warnings > 0) ? 1 : 0;
}
