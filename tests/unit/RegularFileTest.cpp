// Reading whole files with a bound: regular files byte for byte up to the
// bound, and everything else refused from its stat() without blocking or
// reading: folders, FIFOs, devices (also behind a symlink), sockets; files
// longer than the bound, whether their size says so or not (/proc).
#include <string>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/RegularFile.h"
#include "tests/support/TempFolder.h"

using Result = RegularFile::Result;

TEST(RegularFile, ReadsRegularFilesUpToTheBoundAndRefusesAllElse)
{
    TempDir dir;
    const std::string bytes("line one\r\n\0tail", 15);
    writeFile(dir.file("plain.txt"), bytes);
    writeFile(dir.file("empty.txt"), "");
    ASSERT_EQ(symlink(dir.file("plain.txt").c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("folder.txt").c_str(), 0755), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dir.file("sock.txt").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const struct {
        std::string path;
        size_t maxBytes;
        Result result;
        std::string bytes;
    } cases[] = {
        {dir.file("plain.txt"), 100, Result::Read, bytes},
        {dir.file("plain.txt"), bytes.size(), Result::Read, bytes}, // exactly the bound
        {dir.file("plain.txt"), bytes.size() - 1, Result::TooLarge, ""},
        {dir.file("link.txt"), 100, Result::Read, bytes},
        {dir.file("empty.txt"), 0, Result::Read, ""},
        {dir.file("missing.txt"), 100, Result::Missing, ""},
        {dir.file("dangling.txt"), 100, Result::Missing, ""},
        {dir.file("zero.txt"), 100, Result::NotRegular, ""},
        {"/dev/zero", 100, Result::NotRegular, ""},
        {dir.file("fifo.txt"), 100, Result::NotRegular, ""}, // would block if opened
        {dir.file("folder.txt"), 100, Result::NotRegular, ""},
        {dir.file("sock.txt"), 100, Result::NotRegular, ""},
        // Says 0 bytes, holds more: read up to the bound and one byte past it.
        {"/proc/self/maps", 16, Result::TooLarge, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at most " + std::to_string(c.maxBytes));
        std::string got = "earlier contents";
        EXPECT_EQ(RegularFile::readAll(c.path, c.maxBytes, got), c.result);
        EXPECT_EQ(got, c.bytes);
        EXPECT_EQ(RegularFile::isRegular(c.path),
                  c.result == Result::Read || c.result == Result::TooLarge);
    }
    close(sock);
}

TEST(RegularFile, AProcFileIsReadWholeThoughItsSizeSaysZero)
{
    struct stat info;
    ASSERT_EQ(stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    std::string got;
    ASSERT_EQ(RegularFile::readAll("/proc/self/status", 1 << 20, got), Result::Read);
    EXPECT_EQ(got.compare(0, 5, "Name:"), 0) << got.substr(0, 40);
    EXPECT_NE(got.find("\nVmRSS:"), std::string::npos);
}
