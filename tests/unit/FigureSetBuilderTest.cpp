// The tests' figure-set builder makes the set the loader makes from the same
// figure written as a file: parts, pivots, key lists, figure ranges, counts
// and dictionary names, for a single-figure file and a combined one. Runs in
// a folder without images/, so no sheet is loaded and no GL is needed.
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/FigureSetBuilder.h"
#include "tests/support/TempFolder.h"

namespace {

const FigureSetBuilder::Corners CORNERS = FigureSetBuilder::box({-1.5f, -2.0f}, {3.0f, 4.25f});
const glm::vec4 RECTANGLES[2] = {{0.0f, 0.0f, 8.0f, 12.0f}, {8.0f, 0.0f, 4.0f, 6.0f}};

// What every key of both animations holds beyond the builder's plain key.
void pose(int s, int k, Key& key)
{
    key.order = 1 - s;
    key.active = !(s == 1 && k == 0);
    key.scale = glm::vec2(1.0f + 0.5f * k, 2.0f - s);
    key.rot = 0.25f * k - s;
    key.pos = glm::vec2(3.0f * s, 2.0f * k - 1.0f);
    key.alpha = 0.5f + 0.25f * s;
    for (int c = 0; c < 4; c++)
        key.vert_off[c] = glm::vec2(0.5f * c, -0.25f * k);
}

std::string number(float v)
{
    return std::to_string(v);
}

// The same two parts and two animations ("idle": 0, 150; "walk": 0, 100, 250,
// looping) as a file; `figure` empty writes a single-figure file, else a
// combined file whose one figure has that name.
std::string figureFile(const std::string& figure)
{
    std::string f;
    if (figure.empty())
        f += "SPRITESHEET_FILENAME,sheet.png\nNUM_PARTS,2\nROOT_INDEX,0\nNUM_ANIMATIONS,2\n";
    else
        f += "COMBO_FILENAME,sheet.png,0,0,2,2\nSPRITESHEET_FILENAME," + figure +
             ".png\nTOTAL_NUM_PARTS,2\nROOT_INDEX,0\n";
    for (int p = 0; p < 2; p++) {
        const glm::vec4 r = RECTANGLES[p];
        f += "PART_INDEX," + std::to_string(p) + "\nPART_RECTANGLE," +
             std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) +
             "," + std::to_string(static_cast<int>(r.z)) + "," +
             std::to_string(static_cast<int>(r.w)) + "\nLOCAL_POINTS_M1M2M3M4";
        for (const glm::vec2& m : CORNERS)
            f += "," + number(m.x) + "," + number(m.y);
        f += "\nPART_PARENT,0\n";
    }
    const struct {
        const char* name;
        std::vector<int> times;
        bool looping;
    } animations[] = {{"idle", {0, 150}, false}, {"walk", {0, 100, 250}, true}};
    for (int a = 0; a < 2; a++) {
        f += std::string("ANIMATION_NAME,") + animations[a].name + "\nANIMATION_NUMBER," +
             std::to_string(a) + "\n" + (animations[a].looping ? "LOOPING,1\n" : "") +
             "ANIMATION_KEY_COUNT," + std::to_string(animations[a].times.size()) + "\n";
        for (size_t k = 0; k < animations[a].times.size(); k++) {
            f += "KEY," + std::to_string(k) + "\nTIME," + std::to_string(animations[a].times[k]) +
                 "\n";
            for (int s = 0; s < 2; s++) {
                Key key;
                pose(s, static_cast<int>(k), key);
                f += "PART," + std::to_string(s) + "\nORDER," + std::to_string(key.order) + "\n" +
                     (key.active ? "" : "NOT_ACTIVE,1\n") + "K_SCALE," + number(key.scale.x) + "," +
                     number(key.scale.y) + "\nK_ROT," + number(key.rot) + "\nK_POS," +
                     number(key.pos.x) + "," + number(key.pos.y) + "\nK_ALPHA," +
                     number(key.alpha) + "\n";
                for (int c = 0; c < 4; c++)
                    f += "K_VERT_OFF" + std::to_string(c + 1) + "," + number(key.vert_off[c].x) +
                         "," + number(key.vert_off[c].y) + "\n";
            }
        }
    }
    return f;
}

// Every field of the set that playback and drawing read, one line each, the
// dictionary in name order.
std::string describe(const QuibMotion& set)
{
    std::ostringstream out;
    out.precision(9); // enough for every float to read back as itself
    const auto point = [&out](glm::vec2 v) { out << " " << v.x << "," << v.y; };
    out << "parts " << set.part_count << " max " << set.max_parts << " animations "
        << set.total_animations << "\n";
    const std::map<std::string, int> names(set.dictionary.begin(), set.dictionary.end());
    for (const auto& entry : names)
        out << "name " << entry.first << " -> " << entry.second << "\n";
    for (const SpritePart& P : set.parts) {
        out << "part " << P.rectangle.x << "," << P.rectangle.y << "," << P.rectangle.z << ","
            << P.rectangle.w << " parent " << P.parent << " pivot";
        point(P.pivot);
        out << " M";
        for (const glm::vec2& m : P.local_points)
            point(m);
        out << "\n";
    }
    for (const QuibAnimation& A : set.animations) {
        out << "animation " << A.name << " keys " << A.key_count << " looping " << A.looping
            << " rate " << A.rate << " root " << A.root_index << " parts " << A.first_part << " to "
            << A.end_part << " times";
        for (int t : A.times)
            out << " " << t;
        out << "\n";
        for (size_t s = 0; s < A.keys.size(); s++)
            for (const Key& K : A.keys[s]) {
                out << "  slot " << s << ": part " << K.part << " order " << K.order << " active "
                    << K.active << " scale";
                point(K.scale);
                out << " rot " << K.rot << " pos";
                point(K.pos);
                out << " alpha " << K.alpha << " offsets";
                for (const glm::vec2& v : K.vert_off)
                    point(v);
                out << "\n";
            }
    }
    return out.str();
}

} // namespace

TEST(FigureSetBuilder, BuildsWhatTheLoaderReadsFromTheSameFigure)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    for (const std::string figure : {"", "Fig"}) {
        SCOPED_TRACE("figure \"" + figure + "\"");
        writeFile("figure.txt", figureFile(figure));
        QuibMotion loaded;
        LogCapture quiet;
        ASSERT_TRUE(loaded.Load_TXT("figure.txt", glm::vec2(1.0f))) << quiet.stop();
        quiet.stop();
        resetErrorRecord();

        QuibMotion built;
        FigureSetBuilder(figure)
            .part(RECTANGLES[0], CORNERS)
            .part(RECTANGLES[1], CORNERS)
            .animation("idle", {0, 150})
            .keys(pose)
            .animation("walk", {0, 100, 250})
            .looping()
            .keys(pose)
            .finish(built);

        EXPECT_EQ(describe(built), describe(loaded));
    }
}
