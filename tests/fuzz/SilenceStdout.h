// Sends the process's standard output to /dev/null: the code under fuzzing
// prints a line for every failure, and the fuzzer reports on standard error.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

inline void silenceStdout()
{
    fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
}
