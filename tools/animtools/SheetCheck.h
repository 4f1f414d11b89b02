// Where an animation file's sheet is and whether it decodes, as the animator
// tools look for it: beside the file, else in the folder above (a file kept
// in images/animation/ has its sheet in images/). Decodes with SDL_image
// alone (through PictureFile, so a path that is not a regular file or a
// header that declares more than 16384 pixels a side is refused before
// decoding), so it needs no GL context.
#pragma once

#include <string>

#include "anim/QuibDiagnostics.h"

class SheetCheck {
public:
    // Looks for diagnostics.sheet_file (set by a checking load of `path`)
    // and decodes it. True when it decodes; otherwise a warning on line 1
    // says why, or an error with the game's record when `refuse` is set (the
    // game refuses to start without its sheet). `found` is where it was
    // found ("" when it was not).
    static bool Run(const std::string& path, QuibDiagnostics& diagnostics, std::string& found,
                    int& width, int& height, bool refuse = false);

    // Longest sheet side accepted without a GL context to ask.
    static constexpr int MAX_SIDE = 16384;
};
