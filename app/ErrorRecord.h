// The error record: one text that keeps the description of the first start-up
// failure until the program ends. "0 errors" means nothing has failed.
#pragma once

#include <string>

// Defined with the other game globals (Game.cpp) so it is constructed first.
extern std::string errorRecord;

// Stores message only while the record still says "0 errors" (first failure wins).
void recordError(const std::string& message);

// True once the record's first character is anything but '0'.
bool errorRecordHoldsFailure();
