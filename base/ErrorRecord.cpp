#include "base/ErrorRecord.h"
#include "base/LogSink.h"

#include <cstdio>

// Built before, and destroyed after, every global of default priority in any
// file, as the record must outlive everything that might report into it.
std::string errorRecord __attribute__((init_priority(101))) = "0 errors";

void recordError(const std::string& message)
{
    recordFirstError(message);
}

bool recordFirstError(const std::string& message)
{
    if (errorRecordHoldsFailure())
        return false;
    errorRecord = message;
    return true;
}

void overwriteError(const std::string& message)
{
    errorRecord = message;
}

void reportError(const std::string& message, const std::string& detail)
{
    recordError(message);
    logPrint("\"%s\"%s\n", message.c_str(), detail.c_str());
}

bool errorRecordHoldsFailure()
{
    return errorRecord.c_str()[0] != '0';
}

void resetErrorRecord()
{
    errorRecord = "0 errors";
}
