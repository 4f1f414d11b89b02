// Files the tools write appear whole or not at all: a completed file
// replaces the old one with the usual permissions, an unfinished or failed
// one leaves the old file and no temporary behind, and a write that fails
// late (a file-size limit standing in for a full disk, or /dev/full) is
// reported with the system's reason.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"
#include "tools/animtools/AtomicFile.h"

namespace {

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Files past `bytes` cannot grow while it lives; the signal such a write
// raises is ignored so the write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST(AtomicFile, ACompletedFileReplacesTheOldOneWithTheUsualPermissions)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    writeFile(path, "old");
    const mode_t mask = umask(022);
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(path)) << file.error;
        ASSERT_TRUE(file.Print("%s %d\n", "new", 2));
        EXPECT_EQ(readFile(path), "old"); // nothing shows before the commit
        ASSERT_TRUE(file.Write("end", 3));
        ASSERT_TRUE(file.Commit()) << file.error;
        EXPECT_EQ(file.error, "");
    }
    umask(mask);
    EXPECT_EQ(readFile(path), "new 2\nend");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(AtomicFile, AFileNotCommittedLeavesTheOldOneAndNoTemporary)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    writeFile(path, "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});

    AtomicFile missingFolder;
    EXPECT_FALSE(missingFolder.Open(dir.file("nowhere/out.txt")));
    EXPECT_EQ(missingFolder.error,
              "cannot write " + dir.file("nowhere/out.txt") + ": No such file or directory");
}

// Each way of writing, with the limit reached in a write, in a library's
// own writes through the stream (seen at the commit), and at the flush.
TEST(AtomicFile, AWriteBeyondTheDiskIsReportedAndLeavesNothing)
{
    const std::string big(64 * 1024, 'x');
    struct Case {
        const char* name;
        bool (*write)(AtomicFile&, const std::string&);
    };
    const Case cases[] = {
        {"Write", [](AtomicFile& f, const std::string& b) { return f.Write(b.data(), b.size()); }},
        {"Print", [](AtomicFile& f, const std::string& b) { return f.Print("%s", b.c_str()); }},
        {"Stream",
         [](AtomicFile& f, const std::string& b) {
             fwrite(b.data(), 1, b.size(), f.Stream());
             return true;
         }},
        {"small write, seen at the flush",
         [](AtomicFile& f, const std::string&) { return f.Write("tiny", 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("out.png");
        writeFile(path, "old");
        AtomicFile file;
        ASSERT_TRUE(file.Open(path));
        bool committed = false;
        {
            // The small write fits the stream's buffer and fails only when
            // it is flushed to a file that may not grow at all.
            FileSizeLimit limit(
                std::string(c.name) == "Write" || std::string(c.name) == "Print" ? 1000 : 0);
            c.write(file, big);
            committed = file.Commit();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(file.error, "cannot write " + path + ": File too large");
        EXPECT_EQ(readFile(path), "old");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.png"});
    }
}

TEST(AtomicFile, ADeviceIsWrittenInPlaceAndAFullOneReported)
{
    AtomicFile full;
    ASSERT_TRUE(full.Open("/dev/full")) << full.error;
    EXPECT_EQ(full.temporary, "");
    full.Write("picture", 7);
    EXPECT_FALSE(full.Commit());
    EXPECT_EQ(full.error, "cannot write /dev/full: No space left on device");
    struct stat info;
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A link to it is followed, not replaced.
    TempDir dir;
    const std::string link = dir.file("shot.png");
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    AtomicFile viaLink;
    ASSERT_TRUE(viaLink.Open(link));
    viaLink.Write("picture", 7);
    EXPECT_FALSE(viaLink.Commit());
    EXPECT_EQ(viaLink.error, "cannot write " + link + ": No space left on device");
    struct stat linkInfo;
    ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));

    AtomicFile folder;
    EXPECT_FALSE(folder.Open(dir.path()));
    EXPECT_EQ(folder.error, "cannot write " + dir.path() + ": it is a folder");
}

} // namespace
