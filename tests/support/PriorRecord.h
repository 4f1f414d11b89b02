// The states the error record can be in before a failing call: nothing has
// failed yet, or an earlier failure is kept. A test runs the call from each of
// PriorRecord::all() and checks the rule the call follows: a first failure is
// stored (and printed) only over "0 errors"; an overwrite replaces either.
#pragma once

#include <array>
#include <string>

struct PriorRecord {
    const char* text;    // what errorRecord holds before the call
    bool earlierFailure; // text is a failure, not "0 errors"

    // "0 errors", then an earlier failure.
    static std::array<PriorRecord, 2> all();

    // Puts text into the error record.
    void set() const;
    // The record after a call that records `message` (first failure wins).
    std::string afterFirstFailure(const std::string& message) const;
};
