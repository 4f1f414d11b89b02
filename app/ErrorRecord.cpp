/*
 * Both functions take a leading '0' to mean no failure yet.
 */
#include "app/ErrorRecord.h"

void recordError(const std::string& message)
{
    if (errorRecord.c_str()[0] == '0')
        errorRecord = message;
}

bool errorRecordHoldsFailure()
{
    return errorRecord.c_str()[0] != '0';
}
