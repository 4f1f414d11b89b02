// The error record: one text that keeps the description of the first start-up
// failure until the program ends. "0 errors" means nothing has failed.
//
// Every failure is reported through the functions below, so no layer needs to
// know who reads the record (start-up and shut-down do).
#pragma once

#include <string>

// "0 errors" until the first failure. Defined here, in the lowest layer, so
// that every layer can report without knowing the application.
extern std::string errorRecord;

// Stores message only while the record still says "0 errors" (first failure wins).
void recordError(const std::string& message);

// recordError that tells whether this call stored the message, for the sites
// that print only then.
bool recordFirstError(const std::string& message);

// Replaces the record whatever it holds: the few sites whose text must win
// over an earlier failure.
void overwriteError(const std::string& message);

// recordError, then the console line: the message between double quotes,
// followed by detail (a library's own error text, or nothing).
void reportError(const std::string& message, const std::string& detail = std::string());

// Puts the record back to "0 errors", for programs that load one file after
// another and report on each (the tools, the tests); the game never does.
void resetErrorRecord();

// True once the record's first character is anything but '0'.
bool errorRecordHoldsFailure();
