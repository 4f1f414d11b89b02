// Reading whole files into a string: bytes kept exactly, empty and missing files.
#include <string>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "render/GlslProgram.h"
#include "tests/support/TempFolder.h"

// Each case starts with a filled buffer and a reset error record, so a read that appends, leaves
// old text behind for an empty file or records an error fails its comparison.
TEST(ReadFileToBuffer, ReplacesTheBufferWithTheFileBytesUntranslated)
{
    TempDir dir;
    // The length is explicit because a zero byte follows the first 20 bytes; without it the string
    // would end there and lose the last six.
    const std::string bytes("line one\r\nline two\r\n\0tail\r", 26);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"crlf.txt", bytes},
        {"empty.txt", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file(c.name), c.content);
        resetErrorRecord();
        std::string buffer = "previous contents";
        EXPECT_TRUE(readFileToBuffer(dir.file(c.name), buffer));
        EXPECT_EQ(buffer, c.content);
        EXPECT_EQ(errorRecord, "0 errors");
    }
}

TEST(ReadFileToBuffer, MissingFileOverwritesTheRecordAndLeavesTheBuffer)
{
    TempDir dir;
    const std::string path = dir.file("absent.glsl");
    // Text put here first shows that the failure message replaces the record and is not appended.
    errorRecord = "earlier failure";
    std::string buffer = "kept";
    EXPECT_FALSE(readFileToBuffer(path, buffer));
    EXPECT_EQ(buffer, "kept");
    EXPECT_EQ(errorRecord, "Failed to open file: " + path + " \n");
}
