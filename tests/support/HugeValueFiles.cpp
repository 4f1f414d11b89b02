#include "tests/support/HugeValueFiles.h"

#include <sstream>

#include "tests/support/TempFolder.h"

namespace {

// The torso: a large part, drawn in every animation.
constexpr int SLOT = 1;

// The game's figure keyed the flat way, every slot in every key.
std::string gameFile()
{
    return readFile(std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt");
}

bool startsWith(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Every line of SLOT's part of each key (of every slot's, with `everySlot`)
// whose keyword starts with one of the given keywords gets that keyword's
// values.
std::string withSlotLines(const std::vector<std::pair<std::string, std::string>>& lines,
                          bool everySlot = false)
{
    std::istringstream in(gameFile());
    std::ostringstream out;
    std::string line;
    int slot = -1;
    while (std::getline(in, line)) {
        if (startsWith(line, "KEY,"))
            slot = -1;
        else if (startsWith(line, "PART,"))
            slot++;
        if (slot == SLOT || (everySlot && slot >= 0)) {
            for (const auto& replacement : lines) {
                const size_t comma = line.find(',');
                if (comma != std::string::npos && startsWith(line, replacement.first)) {
                    line = line.substr(0, comma + 1) + replacement.second;
                    break;
                }
            }
        }
        out << line << '\n';
    }
    return out.str();
}

} // namespace

std::vector<HugeValueCase> hugeValueCases()
{
    return {
        {"position 2e9", {{"K_POS", "2e9,0"}}, true},
        {"position 1e30", {{"K_POS", "1e30,0"}}, true},
        // Beyond the float range once the loader multiplies by the game's
        // rescale, so playback blends infinities (into NaN at a key).
        {"position 3.4e38", {{"K_POS", "3.4e38,0"}}, true},
        {"position -3.4e38", {{"K_POS", "-3.4e38,0"}}, true},
        {"position 3.4e38 down", {{"K_POS", "0,3.4e38"}}, true},
        {"scale 2e9", {{"K_SCALE", "2e9,2e9"}}, false},
        {"scale 1e30", {{"K_SCALE", "1e30,1"}}, false},
        {"scale 3.4e38", {{"K_SCALE", "3.4e38,3.4e38"}}, false},
        {"scale -3.4e38", {{"K_SCALE", "-3.4e38,1"}}, false},
        {"corner offsets 2e9", {{"K_VERT_OFF", "2e9,0"}}, true},
        {"corner offsets 1e30", {{"K_VERT_OFF", "1e30,1e30"}}, true},
        {"corner offsets 3.4e38", {{"K_VERT_OFF", "3.4e38,0"}}, true},
        {"corner offsets -3.4e38", {{"K_VERT_OFF", "-3.4e38,-3.4e38"}}, true},
        // Each finite, their sum past the float range.
        {"position and offsets 3e38", {{"K_POS", "3e38,0"}, {"K_VERT_OFF", "3e38,0"}}, true},
    };
}

std::string hugeValueFile(const HugeValueCase& c, bool everySlot)
{
    return withSlotLines(c.lines, everySlot);
}

std::string hiddenSlotFile()
{
    return withSlotLines({{"K_ALPHA", "0"}});
}
