// quib-import's work on the larger sample figure (mecha_1406: 17 bones, 13
// images, 4 IK constraints, 8 animations): the two JSON files parsed, read
// into figures and written as the animation file's text, in memory (the
// program adds two file writes). The items processed are the skeleton
// file's bytes.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/quib-import/DragonBonesReader.h"
#include "tools/quib-import/JsonInput.h"
#include "tools/quib-import/SkeletalWriter.h"
#include "tools/quib-import/TextureAtlas.h"

namespace {

const std::string FOLDER = QUIB_SOURCE_DIR "/tests/fixtures/dragonbones/mecha_1406/";

void ImportMecha1406(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        JsonInput::Json atlasDocument, document;
        std::string error;
        TextureAtlas atlas;
        if (!JsonInput::readFile(FOLDER + "mecha_1406_tex.json", atlasDocument, error) ||
            !atlas.read(atlasDocument, error) ||
            !JsonInput::readFile(FOLDER + "mecha_1406_ske.json", document, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ImportNotes notes;
        std::vector<ImportedFigure> figures;
        DragonBonesReader reader;
        if (!reader.read(document, atlas, notes, figures, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const std::string text = SkeletalWriter::write(figures, "mecha_1406.png");
        benchmark::DoNotOptimize(text.data());
        bytes = text.size();
    }
    state.counters["written_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ImportMecha1406)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
