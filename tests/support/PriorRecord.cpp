/*
 * Puts the shared errorRecord into a chosen starting state and predicts what it holds after one
 * recorded failure.
 */
#include "tests/support/PriorRecord.h"

#include "base/ErrorRecord.h"

std::array<PriorRecord, 2> PriorRecord::all()
{
    return {PriorRecord{"0 errors", false}, PriorRecord{"earlier failure", true}};
}

void PriorRecord::set() const
{
    errorRecord = text;
}

std::string PriorRecord::afterFirstFailure(const std::string& message) const
{
    return earlierFailure ? text : message;
}
