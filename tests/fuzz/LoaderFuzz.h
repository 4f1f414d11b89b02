// What both loader fuzz targets do with one animation file: it is written to
// fuzz.txt in a private temporary folder (in /dev/shm when there is one),
// which is the working folder while it is loaded with the game's rescale.
// The folder has no images/ folder, so the sheet never loads and no GL
// context is needed. A load that reports success must leave the set in the
// shape its users index, and some of its animations are then played. The
// same file is then checked (the loader's checking mode), which must agree
// with the game's load and give the same set when both succeed. In both
// modes what the loader keeps, counted from the capacities of what it
// filled, must stay within what the file's size allows it.
#pragma once

#include <cstddef>
#include <string>

class LoaderFuzz {
public:
    // Makes the folder and drops what the loader prints; once per process.
    static void Init();
    // Loads, checks and plays `text`; aborts on a broken invariant. The
    // animations are played for `frames` frames each, unless the figure is
    // wider than `maxPlayedSlots` slots.
    static void Run(const std::string& text, int frames, int maxPlayedSlots);
};
