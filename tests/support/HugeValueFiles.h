// The game's figure in its flat form (tests/fixtures/QuibBreath1-flat.txt,
// every part keyed in every key) with one slot of the figure moved or scaled
// to the ends of the float range (2e9 up to 3.4e38, both signs), in every key
// of every animation; the rest of the figure stays as it is. Each file loads
// (quib-check --werror takes it), so the game and the tools must cope.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct HugeValueCase {
    std::string name;
    // Key lines the slot gets: keyword and values ("K_VERT_OFF" stands for
    // all four corner offsets).
    std::vector<std::pair<std::string, std::string>> lines;
    // The slot lands wholly off any screen, so the frame is the one drawn
    // with the slot hidden.
    bool offScreen = false;
};

std::vector<HugeValueCase> hugeValueCases();

// The flat form of the game's figure with the slot's key lines set as `c`
// says; with `everySlot`, those of every slot, so the whole figure goes.
std::string hugeValueFile(const HugeValueCase& c, bool everySlot = false);

// The same with that slot hidden (alpha 0) in every key.
std::string hiddenSlotFile();
