#include <gtest/gtest.h>

#include "app/ErrorRecord.h"
#include "tests/support/TestSupport.h"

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
    errorRecord = "Can't load x.png";  // an overwriting site
    recordError("third");
    EXPECT_EQ(errorRecord, "Can't load x.png");
}

TEST(ErrorRecord, MessageStartingWithZeroKeepsNoFailureState)
{
    resetErrorRecord();
    recordError("0 problems");
    EXPECT_FALSE(errorRecordHoldsFailure());
    recordError("real failure");
    EXPECT_EQ(errorRecord, "real failure");
}
