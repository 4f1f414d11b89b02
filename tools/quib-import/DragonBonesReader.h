// Reads the other editor's skeleton file (NAME_ske.json, format 5.5) with its
// texture atlas into figures in this game's terms (ImportedFigure): every
// armature one figure, every animation under its own name. What the
// skeletal form cannot hold is counted in ImportNotes; what is malformed
// fails with one line naming the value's path in the document.
#pragma once

#include <string>
#include <vector>

#include "ImportFaults.h"
#include "ImportNotes.h"
#include "ImportedFigure.h"
#include "JsonInput.h"
#include "TextureAtlas.h"

class DragonBonesReader {
public:
    // Only the armature of this name ("" all of them).
    std::string onlyArmature;
    ImportFaults faults;

    bool read(const JsonInput::Json& document, const TextureAtlas& atlas, ImportNotes& notes,
              std::vector<ImportedFigure>& figures, std::string& error) const;
};
