// Mistakes the importer can be told to make, so that the tests can show that
// comparing an import with an independent reading of the source catches
// them. Read from the environment variable QUIB_IMPORT_FAULT (a comma-separated
// list); never set outside the tests.
#pragma once

#include <string>

struct ImportFaults {
    bool rotationInDegrees = false; // rotation keys written without turning degrees into radians
    bool skewAxesSwapped = false;   // skX read as skY and the other way round
    bool scaleNotInherited = false; // every bone drops its parent's scale
    bool orderOffByOne = false;     // every drawing order key shifted by one position
    bool rotatedRegionsUpright = false; // the atlas's turned regions taken as upright

    // False with the unknown name in `error`.
    bool parse(const std::string& list, std::string& error);
    bool any() const
    {
        return rotationInDegrees || skewAxesSwapped || scaleNotInherited || orderOffByOne ||
               rotatedRegionsUpright;
    }
};
