/*
 * Checks the rules of the one shared error text: the first failure recorded stays until a reset or
 * an explicit overwrite, and later failures do not replace it. Because the text outlives a test,
 * each test resets it before recording. Reporting prints on every call but stores under the same
 * first-failure rule.
 */
#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"

TEST(ErrorRecord, FirstFailureWinsAndReplacesWholeText)
{
    resetErrorRecord();
    EXPECT_FALSE(errorRecordHoldsFailure());
    recordError("first");
    EXPECT_EQ(errorRecord, "first");
    EXPECT_TRUE(errorRecordHoldsFailure());
    recordError("second");
    EXPECT_EQ(errorRecord, "first");
}

TEST(ErrorRecord, OverwriteAfterRecordErrorKeepsOverwrite)
{
    resetErrorRecord();
    recordError("first");
    overwriteError("Can't load x.png"); // an overwriting site
    recordError("third");
    EXPECT_EQ(errorRecord, "Can't load x.png");
}

TEST(ErrorRecord, MessageStartingWithZeroKeepsNoFailureState)
{
    resetErrorRecord();
    // A text that starts with 0 counts as no failure, so the next recordError still replaces it.
    recordError("0 problems");
    EXPECT_FALSE(errorRecordHoldsFailure());
    recordError("real failure");
    EXPECT_EQ(errorRecord, "real failure");
}

TEST(ErrorRecord, ReportPrintsTheQuotedLineWhetherOrNotItStored)
{
    resetErrorRecord();
    LogCapture out;
    reportError("glewInit FAIL");
    reportError("Window Creation FAIL", " SDL_Error: no display");
    EXPECT_EQ(out.stop(), "\"glewInit FAIL\"\n\"Window Creation FAIL\" SDL_Error: no display\n");
    EXPECT_EQ(errorRecord, "glewInit FAIL");
}

TEST(ErrorRecord, RecordFirstErrorTellsWhetherItStored)
{
    resetErrorRecord();
    EXPECT_TRUE(recordFirstError("first"));
    EXPECT_FALSE(recordFirstError("second"));
    EXPECT_EQ(errorRecord, "first");
}
