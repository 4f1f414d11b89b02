// Every animation of both sample figures and of the probe, imported and
// played by the game's own player, frame by frame against the independent
// reading of the source files; and each seeded mistake in the importer makes
// that comparison fail.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportComparison.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string FIXTURES = QUIB_SOURCE_DIR "/tests/fixtures/dragonbones";
const char* const FIGURES[] = {"mecha_1004d_show", "mecha_1406", "probe"};

struct Imported {
    TempDir dir;
    std::string file;
    bool ok = false;
    std::string err;
};

// Imports fixture `name` into a fresh folder, with the importer told to make
// the mistakes in `faults` ("" none).
void importFixture(const std::string& name, const std::string& faults, Imported& out)
{
    out.file = out.dir.file(name + ".txt");
    if (!faults.empty())
        setenv("QUIB_IMPORT_FAULT", faults.c_str(), 1);
    const ProgramRun run = runProgram(
        out.dir.path(),
        {QUIB_IMPORT_BINARY, FIXTURES + "/" + name + "/" + name + "_ske.json", "-o", out.file});
    unsetenv("QUIB_IMPORT_FAULT");
    out.ok = run.status == 0;
    out.err = run.err;
}

DragonBonesEvaluator sourceOf(const std::string& name)
{
    DragonBonesEvaluator source;
    std::string error;
    EXPECT_TRUE(source.load(FIXTURES + "/" + name + "/" + name + "_ske.json",
                            FIXTURES + "/" + name + "/" + name + "_tex.json", error))
        << error;
    return source;
}

TEST(ImportPlaysLikeSource, EveryFrameOfEveryAnimationMatches)
{
    for (const char* name : FIGURES) {
        Imported imported;
        importFixture(name, "", imported);
        ASSERT_TRUE(imported.ok) << imported.err;
        const DragonBonesEvaluator source = sourceOf(name);
        int compared = 0;
        for (const std::string& armature : source.armatures()) {
            for (const std::string& animation : source.animations(armature)) {
                SCOPED_TRACE(std::string(name) + " " + armature + " " + animation);
                const ComparisonResult r =
                    compareImport(imported.file, source, armature, animation);
                EXPECT_TRUE(r.matches) << r.firstMismatch;
                EXPECT_GT(r.frames, 1);
                printf("%s %s %s: %lld frames, worst %.4f px at keys, %.4f px between\n", name,
                       armature.c_str(), animation.c_str(), r.frames, r.worstAtKeys,
                       r.worstBetween);
                compared++;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

// Each mistake, made on its own, leaves some frame of some animation of the
// fixtures unlike the source.
TEST(ImportPlaysLikeSource, SeededMistakesFailTheComparison)
{
    const char* const faults[] = {"rotation-degrees", "skew-swapped", "scale-not-inherited",
                                  "order-off-by-one", "rotated-upright"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        std::vector<std::string> caughtBy;
        for (const char* name : FIGURES) {
            Imported imported;
            importFixture(name, fault, imported);
            ASSERT_TRUE(imported.ok) << imported.err;
            const DragonBonesEvaluator source = sourceOf(name);
            for (const std::string& armature : source.armatures()) {
                for (const std::string& animation : source.animations(armature)) {
                    const ComparisonResult r =
                        compareImport(imported.file, source, armature, animation);
                    ASSERT_TRUE(r.loaded);
                    if (!r.matches)
                        caughtBy.push_back(std::string(name) + " " + animation + ": " +
                                           r.firstMismatch);
                }
            }
        }
        EXPECT_FALSE(caughtBy.empty());
        for (const std::string& line : caughtBy)
            printf("%s caught by %s\n", fault, line.c_str());
    }
}

} // namespace
