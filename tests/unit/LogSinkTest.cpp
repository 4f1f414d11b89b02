// The one sink every console line of the layers goes through.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"

TEST(LogSink, CapturesNestAndPutBackTheSinkBeforeThem)
{
    LogCapture outer;
    logPrint("one %d,", 1);
    {
        LogCapture inner;
        logWrite("two,");
        EXPECT_EQ(inner.stop(), "two,");
        logWrite("three,"); // the inner capture is stopped: back to the outer one
    }
    const std::string longLine(2000, 'x'); // longer than the formatting buffer
    logPrint("%s|%c", longLine.c_str(), 'y');
    EXPECT_EQ(outer.stop(), "one 1,three," + longLine + "|y");

    LogCapture quiet;
    quiet.discard = true;
    logWrite("12345");
    EXPECT_EQ(quiet.stop(), "");
}

// Without a capture the lines reach standard output through stdio, in the
// order of everything else printed there, byte for byte (a NUL inside a
// written text included).
TEST(LogSink, DefaultWritesStandardOutputInOrder)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_NE(freopen(path.c_str(), "w", stdout), nullptr);
    printf("a,");
    logPrint("b%s,", "c");
    printf("d,");
    logWrite(std::string("e\0f\n", 4));
    reportError("failed", " detail");
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    resetErrorRecord();
    EXPECT_EQ(readFile(path), std::string("a,bc,d,e\0f\n\"failed\" detail\n", 27));
}
