// The text animation file loader: both kinds of file, the keyword table,
// block bases, rescaling, the dictionary, every failure with its record and
// printed line, bad files, numbers read as the C library reads them (also
// under a "," decimal locale), and what reading a line allocates.
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "anim/QuibMotion.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

// Single-figure header: sheet, 2 parts, root 0, 2 animations (lines 1 to 4).
const std::string H2 = "SPRITESHEET_FILENAME,sheet.png\nparts,2\nroot,0\nanims,2\n";
// An animation of two keys whose first key has one slot so far (lines 5 to 9).
const std::string A2 =
    "ANIMATION_NAME,idle\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,2\nKEY,0\nPART,0\n";

// Gives each test a folder of its own as the working directory, with a sheet in `images`, so that
// files go by short relative names. `cd` is declared after `dir` and therefore destroyed before
// it: the working directory is left before the folder object goes. `printed` holds the output of
// the latest load made through the helpers.
struct QuibLoader : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    QuibMotion set;
    std::string printed;

    void SetUp() override
    {
        mkdir(dir.file("images").c_str(), 0755);
        // Width and height differ, so swapped dimensions would show in the tests that expect 4 and
        // 2.
        ASSERT_TRUE(
            writeRgbaPng(dir.file("images/sheet.png"), 4, 2, std::vector<uint8_t>(4 * 2 * 4, 255)));
        cd = std::make_unique<ScopedChdir>(dir.path());
        resetErrorRecord();
    }

    void TearDown() override { resetErrorRecord(); }

    // Overwrites any file of that name left by an earlier load in the same test. The default name
    // matters: the bad line tests expect "anim.txt" in their messages.
    bool load(const std::string& text, glm::vec2 rescale = glm::vec2(1.0f),
              const std::string& name = "anim.txt")
    {
        writeFile(name, text);
        return loadExisting(name, rescale);
    }

    // Captures the output of `Load_TXT` alone and keeps it in `printed`, also on failure, so a
    // test can check the result, the record and the printed text separately.
    bool loadExisting(const std::string& name, glm::vec2 rescale = glm::vec2(1.0f))
    {
        LogCapture out;
        const bool ok = set.Load_TXT(name, rescale);
        printed = out.stop();
        return ok;
    }
};

} // namespace

TEST_F(QuibLoader, FileLevelFailuresRecordAndPrintTheirOwnLines)
{
    const std::string good = H2 + "ANIMATION_NAME,idle\nANIMATION_NUMBER,0\n";
    const std::string extRecord = "Load_TXT filename extension must be .txt  file: ";
    const std::string extPrinted =
        "\"Load_TXT filename extension must be .txt  file: \"+ FileName\n";
    const std::string readPrinted = "\"file read error\"\n";
    struct Case {
        const char* name;
        bool written; // the file exists
        std::string text;
        bool ok;
        std::string record;
        std::string printed;
    };
    // The first four rows settle what counts as the extension: "TXT" and a name that is just "txt"
    // pass, mixed case fails, and so does a name whose one dot sits in its folder. In the last two
    // rows the limit is the first index outside the declared count: part 2 of 2, and a third
    // ANIMATION_NUMBER line where 2 animations were declared. An unexpected first line is printed
    // but leaves the record alone.
    const Case cases[] = {
        {"anim.TXT", true, good, true, "0 errors", ""},
        {"txt", true, good, true, "0 errors", ""},
        {"anim.Txt", true, good, false, extRecord + "anim.Txt", extPrinted},
        {"dir.d/anim", true, good, false, extRecord + "dir.d/anim", extPrinted},
        {"missing.txt", false, "", false, "File not found: missing.txt",
         "\"File not found: \" + FileName\n"},
        {"empty.txt", true, "", false, "file read error", readPrinted},
        {"short.txt", true, "SPRITESHEET_FILENAME,sheet.png\nparts,18\nroot,0\n", false,
         "file read error", readPrinted},
        {"other.txt", true, "BOGUS,sheet.png\n", false, "0 errors",
         "\nData= BOGUS \nUnexpected first line while loading .TXT QuibMotion file: other.txt \n"},
        {"space.txt", true, " COMBO_FILENAME,sheet.png,,,1,1\n", false, "0 errors",
         "\nData=  COMBO_FILENAME \nUnexpected first line while loading .TXT QuibMotion file: "
         "space.txt \n"},
        {"parts.txt", true,
         "SPRITESHEET_FILENAME,sheet.png\nparts,2\nroot,0\nanims,1\nPART_INDEX,2\n", false,
         "Quib file integrity problem: part index p>=part_count",
         "\"Quib file integrity problem: part index p>=part_count\"\n"},
        {"anims.txt", true, H2 + "ANIMATION_NUMBER,0\nANIMATION_NUMBER,1\nANIMATION_NUMBER,2\n",
         false, "Error: animation index a>=total_animations",
         "\"Error: animation index a>=total_animations\"\n"},
    };
    // Has to exist before the loop writes "dir.d/anim" into it.
    mkdir(dir.file("dir.d").c_str(), 0755);
    for (const Case& c : cases) {
        // The record is compared as a whole, so each case has to start from the cleared text and
        // not from the previous case's failure.
        resetErrorRecord();
        if (c.written)
            writeFile(c.name, c.text);
        EXPECT_EQ(loadExisting(c.name), c.ok) << c.name;
        EXPECT_EQ(errorRecord, c.record) << c.name;
        EXPECT_EQ(printed, c.printed) << c.name;
    }
}

TEST_F(QuibLoader, FailuresLeaveWhatWasStoredBeforeThem)
{
    // The file does exist, so it is the "bak" ending that gets it refused.
    EXPECT_FALSE(load("x,y\n", glm::vec2(1.0f), "missing.txt.bak"));
    EXPECT_EQ(set.part_count, 0);
    EXPECT_EQ(set.sheet.id, 0u) << "extension failure comes before the sheet";

    // A header that ends early is reported before any of its counts is used,
    // so nothing is sized from it.
    EXPECT_FALSE(load("SPRITESHEET_FILENAME,sheet.png\nparts,3\nroot,0\n"));
    // The header lacks its fourth line. The sheet's name stands on the first line, and the sheet
    // is there although the load failed.
    EXPECT_NE(set.sheet.id, 0u) << "the sheet is loaded before the header";
    EXPECT_EQ(set.sheet.width, 4);
    EXPECT_EQ(set.part_count, 0);
    EXPECT_TRUE(set.parts.empty());

    // Here the header is complete and the parts are sized to 3 before the body is read; index 3 is
    // the first one outside 0 to 2.
    EXPECT_FALSE(load("SPRITESHEET_FILENAME,sheet.png\nparts,3\nroot,0\nanims,1\nPART_INDEX,3\n"));
    EXPECT_EQ(set.part_count, 3) << "what the header declared stays after a body failure";
    EXPECT_EQ(set.parts.size(), 3u);
}

TEST_F(QuibLoader, FileThatCannotBeOpenedIsReportedWithoutARecord)
{
    // A socket exists for stat() but cannot be opened, even by root.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `sun_path` is a short fixed array, so a long folder path might not fit. The bare name works
    // because the fixture has made the folder the working directory.
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "sock.txt");
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    EXPECT_FALSE(loadExisting("sock.txt"));
    EXPECT_EQ(printed, "\ncould not open file\n");
    EXPECT_EQ(errorRecord, "0 errors");
    close(fd);
}

// Whatever is no regular file is refused as the socket is, from stat()
// alone: a FIFO would block the open (and the game's start-up) until
// something writes to it, /dev/zero would be read until memory runs out.
TEST_F(QuibLoader, PathThatIsNoRegularFileIsRefusedLikeTheSocket)
{
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    ASSERT_EQ(mkdir("folder.txt", 0755), 0);
    // stat() follows symbolic links, so these two names are judged by the devices they point to
    // and not as links.
    ASSERT_EQ(symlink("/dev/zero", "zero.txt"), 0);
    ASSERT_EQ(symlink("/dev/null", "null.txt"), 0);
    for (const char* name : {"fifo.txt", "folder.txt", "zero.txt", "null.txt"}) {
        resetErrorRecord();
        EXPECT_FALSE(loadExisting(name)) << name;
        EXPECT_EQ(printed, "\ncould not open file\n") << name;
        EXPECT_EQ(errorRecord, "0 errors") << name;
        // Zero bytes read shows that the refusal comes before any reading, not after a failed
        // attempt.
        EXPECT_EQ(set.work.bytes_read, 0) << name;
    }
}

// The file is read up to 32 MiB; a longer one is a read failure, whatever
// it holds. (The files are sparse: the bytes after the first line are zeros,
// a line without a comma.)
TEST_F(QuibLoader, FileLongerThan32MiBIsAReadFailure)
{
    // 32 shifted by 20 bits is 33,554,432. The cast comes before the shift, so the sum is done in
    // the file offset type.
    const off_t limit = off_t(32) << 20;
    // The limit itself still loads and one byte more is refused, which pins the comparison on both
    // sides.
    for (const off_t size : {limit, limit + 1}) {
        resetErrorRecord();
        writeFile("big.txt", "COMBO_FILENAME,sheet.png,,,0,0\n");
        // Extends the file without writing the added bytes, so the test needs neither the time nor
        // the disk space of a full file.
        ASSERT_EQ(truncate("big.txt", size), 0);
        const bool ok = loadExisting("big.txt");
        if (size == limit) {
            EXPECT_TRUE(ok) << printed;
            EXPECT_EQ(set.work.bytes_read, limit);
            // The first line is one and the long run of zeros, which has no line end, is the
            // other.
            EXPECT_EQ(set.work.lines_read, 2);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errorRecord, "file read error");
            EXPECT_EQ(printed, "\"file read error\"\n");
            // The longer file leaves the count at 0, although the load before it on the same
            // object had counted the full limit.
            EXPECT_EQ(set.work.bytes_read, 0);
        }
    }
}

// The header is read by position: its second line gives 2 parts and its third gives root 1,
// although their labels say the reverse. The keys and parts are out of order on purpose, and some
// lines are there to be ignored.
TEST_F(QuibLoader, SingleFigureFileReadsEveryKeyword)
{
    // Windows line ends throughout; labels of lines 2 to 4 are never looked at.
    std::string text = "SPRITESHEET_FILENAME,C:\\art\\sheet.png\n"
                       "ROOT,2\n"
                       "PARTS,1\n"
                       "junk,3\n"
                       "PART_INDEX,1\n"
                       "PART_NAME,arm\n"
                       "PART_RECTANGLE,10.5,20,30,40\n"
                       "LOCAL_POINTS_M1M2M3M4,1,1,2,1,2,2,1,2\n"
                       "PART_PARENT,0\n"
                       "PART_PIVOT,99,99\n"
                       "\n"
                       "a line without any comma\n"
                       " PART_NAME,ignored\n"
                       "ANIMATION_NAME,idle\n"
                       "ANIMATION_NUMBER,7\n"
                       "LOOPING,0\n"
                       "ANIMATION_KEY_COUNT,2\n"
                       "KEY,1\n"
                       "TIME, 100\n"
                       "KEY,0\n"
                       "TIME,0\n"
                       "PART,1\n"
                       "ORDER,1\n"
                       "NOT_ACTIVE,0\n"
                       "K_SCALE,2,3\n"
                       "K_ROT,0.25\n"
                       "K_POS,10,10\n"
                       "K_ALPHA,0.5\n"
                       "K_VERT_OFF1,1,2\n"
                       "K_VERT_OFF4,-1,-2\n"
                       "PART,0\n"
                       "ORDER,0\n"
                       "ANIMATION_NUMBER,0\n"
                       "ANIMATION_KEY_COUNT,1\n";
    std::string crlf;
    // Turns each "\n" into "\r\n". The names checked below, such as "arm", would carry a stray
    // "\r" if the loader left it on the value.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    // The two factors differ, so a swapped x and y would show in the rescaled values.
    ASSERT_TRUE(load(crlf, glm::vec2(2.0f, 3.0f))) << printed;
    EXPECT_EQ(errorRecord, "0 errors");
    EXPECT_NE(set.sheet.id, 0u);
    EXPECT_EQ(set.sheet.width, 4);

    EXPECT_EQ(set.part_count, 2);
    EXPECT_EQ(set.max_parts, 2);
    ASSERT_EQ(set.parts.size(), 2u);
    const SpritePart& P = set.parts[1];
    EXPECT_EQ(P.name, "arm");
    EXPECT_EQ(P.rectangle, glm::vec4(10.0f, 20.0f, 30.0f, 40.0f))
        << "not rescaled, 10.5 read as 10";
    // The factors apply per axis: (1, 1) becomes (2, 3), and the fourth point (1, 2) becomes (2,
    // 6).
    EXPECT_EQ(P.local_points[0], glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(P.local_points[1], glm::vec2(4.0f, 3.0f));
    EXPECT_EQ(P.local_points[2], glm::vec2(4.0f, 6.0f));
    EXPECT_EQ(P.local_points[3], glm::vec2(2.0f, 6.0f));
    // The expected pivot is the rescaled first point negated, (2, 3) to (-2, -3). The 99,99 on the
    // file's PART_PIVOT line has no part in it.
    EXPECT_EQ(P.pivot, glm::vec2(-2.0f, -3.0f));
    EXPECT_EQ(P.parent, 0);
    EXPECT_EQ(set.parts[0].name, "") << "a keyword with a leading space is ignored";

    // Three are declared and two ANIMATION_NUMBER lines follow. The array keeps the declared size,
    // and `total_animations` drops to what was found.
    EXPECT_EQ(set.total_animations, 2) << "3 declared, 2 read";
    ASSERT_EQ(set.animations.size(), 3u);
    EXPECT_EQ(set.animations[2].name, "");
    EXPECT_EQ(set.animations[2].key_count, 0);

    // The file numbers this animation 7, yet it lands at index 0: animations are stored in the
    // order of their ANIMATION_NUMBER lines, and the value on the line doesn't choose the place.
    const QuibAnimation& A = set.animations[0];
    EXPECT_EQ(A.name, "idle");
    // The line says LOOPING,0 and still turns looping on, so its presence counts and not its
    // value. The second animation has no such line and stays false.
    EXPECT_TRUE(A.looping);
    EXPECT_EQ(A.key_count, 2);
    // The file gives the time of key 1 before that of key 0. Each time goes to the key named by
    // the KEY line above it, so the result is in key order.
    EXPECT_EQ(A.times, (std::vector<int>{0, 100}));
    EXPECT_EQ(A.current_key, 0);
    EXPECT_EQ(A.next_key, 1);
    EXPECT_EQ(A.root_index, 1);
    EXPECT_EQ(A.first_part, 0);
    // One past the last part, so the figure's parts are 0 and 1.
    EXPECT_EQ(A.end_part, 2);
    ASSERT_EQ(A.keys.size(), 2u);
    ASSERT_EQ(A.keys[0].size(), 2u);
    // `keys` is indexed by slot first and by key second. The first PART line after a KEY fills
    // slot 0 whichever part it names, which is why slot 0 holds part 1 here.
    const Key& K = A.keys[0][0];
    EXPECT_EQ(K.part, 1);
    EXPECT_EQ(K.order, 1);
    EXPECT_FALSE(K.active) << "NOT_ACTIVE takes effect whatever its value";
    EXPECT_EQ(K.scale, glm::vec2(2.0f, 3.0f)) << "scales are not rescaled";
    EXPECT_EQ(K.rot, 0.25f);
    EXPECT_EQ(K.pos, glm::vec2(20.0f, 30.0f));
    EXPECT_EQ(K.alpha, 0.5f);
    // Vertex offsets are rescaled like positions: (1, 2) becomes (2, 6). Offset 2 is not in the
    // file and stays zero.
    EXPECT_EQ(K.vert_off[0], glm::vec2(2.0f, 6.0f));
    EXPECT_EQ(K.vert_off[1], glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(K.vert_off[3], glm::vec2(-2.0f, -6.0f));
    EXPECT_TRUE(A.keys[1][0].active);
    // The second PART line under key 0 moved on to slot 1, and it names part 0.
    EXPECT_EQ(A.keys[1][0].part, 0);
    EXPECT_FALSE(A.keys[1][1].active) << "a key slot the file leaves out stays as constructed";

    const QuibAnimation& B = set.animations[1];
    // The second animation has no ANIMATION_NAME line of its own.
    EXPECT_EQ(B.name, "idle") << "repeats the previous name";
    EXPECT_FALSE(B.looping);
    EXPECT_EQ(B.next_key, 0) << "one key pairs with itself";

    // Both animations are called "idle" in the same figure, so they share one entry, and the
    // lookup below gives the index of the first.
    EXPECT_EQ(set.dictionary.size(), 1u);
    LogCapture out;
    EXPECT_EQ(set.Get_Animation_Index("", "idle"), 0) << "first one wins";
    EXPECT_EQ(out.stop(), "");
    EXPECT_FALSE(set.dictionary.count("CiderSheetidle"));
}

// No keyword reads past its eighth value, so a line with more fields than
// that reads the same however many follow.
TEST_F(QuibLoader, ValuesAreReadTheSameWhateverFieldsFollowThem)
{
    // Eight values are the most a keyword takes. The run of 40 commas adds empty fields, which
    // would fail as numbers if they were read.
    ASSERT_TRUE(load(H2 + "PART_INDEX,0\nLOCAL_POINTS_M1M2M3M4,1,2,3,4,5,6,7,8" +
                     std::string(40, ',') + "9\n" + A2 +
                     "K_POS,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"))
        << printed;
    EXPECT_EQ(set.parts[0].local_points[0], glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(set.parts[0].local_points[3], glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(set.animations[0].keys[0][0].pos, glm::vec2(3.0f, 4.0f));
}

TEST_F(QuibLoader, CombinedFileCountsEachBlockFromItsFirstPart)
{
    // Two figures share 12 parts: Hero has 0 to 6 and CiderSheet 7 to 11. The second block's
    // PART_INDEX lines count through the whole file, while its PART_PARENT, ROOT_INDEX and PART
    // values count from the block's own first part, 7. Its TOTAL_NUM_PARTS line comes after its
    // parts here and before them in the first block.
    const std::string text = "COMBO_FILENAME,sheet.png,not read,not read,12,5\n"
                             "SPRITESHEET_FILENAME,art/Hero.png\n"
                             "TOTAL_NUM_PARTS,7\n"
                             "ROOT_INDEX,0\n"
                             "PART_INDEX,0\n"
                             "PART_INDEX,6\n"
                             "ANIMATION_NAME,idle\n"
                             "ANIMATION_NUMBER,0\n"
                             "ANIMATION_KEY_COUNT,1\n"
                             "SPRITESHEET_FILENAME,C:\\figures\\CiderSheet.png\n"
                             "PART_INDEX,7\n"
                             "PART_PARENT,2\n"
                             "PART_INDEX,8\n"
                             "PART_PARENT,0\n"
                             "TOTAL_NUM_PARTS,5\n"
                             "ROOT_INDEX,1\n"
                             "ANIMATION_NAME,idle\n"
                             "ANIMATION_NUMBER,0\n"
                             "ANIMATION_KEY_COUNT,2\n"
                             "KEY,1\n"
                             "PART,0\n"
                             "ORDER,4\n"
                             "PART,4\n";
    ASSERT_TRUE(load(text)) << printed;
    EXPECT_EQ(set.part_count, 12);
    EXPECT_EQ(set.parts.size(), 12u);
    // The largest single figure, 7 parts, and not the 12 of the file.
    EXPECT_EQ(set.max_parts, 7);
    EXPECT_EQ(set.total_animations, 2);
    EXPECT_EQ(set.animations.size(), 5u);
    EXPECT_EQ(set.sheet.width, 4);

    // Parent 2 within the block plus the base 7 gives 9.
    EXPECT_EQ(set.parts[7].parent, 9);
    EXPECT_EQ(set.parts[8].parent, 7) << "the block base stays at the block's first PART_INDEX";
    const QuibAnimation& hero = set.animations[0];
    EXPECT_EQ(hero.first_part, 0);
    EXPECT_EQ(hero.end_part, 7);
    const QuibAnimation& cider = set.animations[1];
    EXPECT_EQ(cider.first_part, 7);
    // The base 7 plus the figure's 5 parts gives 12, again one past the last.
    EXPECT_EQ(cider.end_part, 12);
    EXPECT_EQ(cider.root_index, 8);
    ASSERT_EQ(cider.keys.size(), 12u) << "every animation stores all parts' slots";
    // Slot 0 at key 1: PART,0 in the second figure is part 0 + 7.
    EXPECT_EQ(cider.keys[0][1].part, 7);
    EXPECT_EQ(cider.keys[0][1].order, 4) << "no base on ORDER";
    // The second PART line fills slot 1 with 4 + 7 = 11, the last part of the file.
    EXPECT_EQ(cider.keys[1][1].part, 11);

    LogCapture out;
    // Both figures have an "idle", so the figure name has to tell them apart. It is the sheet's
    // file name without folder and extension: "art/Hero.png" gives "Hero".
    EXPECT_EQ(set.Get_Animation_Index("Hero", "idle"), 0);
    EXPECT_EQ(set.Get_Animation_Index("CiderSheet", "idle"), 1);
    EXPECT_EQ(out.stop(), "");
}

TEST_F(QuibLoader, SheetIsLoadedFromTheImageFolderByItsBareFileName)
{
    // Both kinds of separator, one path that mixes them and one with a dot in a folder name; each
    // comes down to "sheet.png".
    const char* sheets[] = {"sheet.png", "C:\\art\\sheet.png", "../../art/sheet.png",
                            "a\\b/c.d\\sheet.png"};
    for (const char* sheet : sheets) {
        resetErrorRecord();
        // Zero parts and zero animations are valid, so this single line is a complete file.
        ASSERT_TRUE(load(std::string("COMBO_FILENAME,") + sheet + ",,,0,0\n")) << sheet;
        EXPECT_NE(set.sheet.id, 0u) << sheet;
        EXPECT_EQ(set.sheet.width, 4) << sheet;
        EXPECT_EQ(set.sheet.height, 2) << sheet;
        EXPECT_EQ(errorRecord, "0 errors") << sheet;
    }

    // A missing sheet is the image loader's failure, not the loader's.
    resetErrorRecord();
    // The load still succeeds, without a texture. The record names the bare file in the image
    // folder, not the path in the text.
    EXPECT_TRUE(load("COMBO_FILENAME,art/none.png,,,0,0\n"));
    EXPECT_EQ(set.sheet.id, 0u);
    EXPECT_EQ(errorRecord, "Can't load images/none.png");
}

TEST_F(QuibLoader, SecondLoadReplacesTheFirst)
{
    ASSERT_TRUE(load(H2 + A2));
    ASSERT_NE(set.sheet.id, 0u);
    // This load is refused for its ".png" ending, and yet nothing of the first one is left: the
    // old contents go even when the new file is never read.
    EXPECT_FALSE(load("", glm::vec2(1.0f), "other.png"));
    EXPECT_EQ(set.sheet.id, 0u);
    EXPECT_EQ(set.part_count, 0);
    EXPECT_EQ(set.max_parts, 0);
    EXPECT_EQ(set.total_animations, 0);
    EXPECT_TRUE(set.parts.empty());
    EXPECT_TRUE(set.animations.empty());
    EXPECT_TRUE(set.dictionary.empty());
}

TEST_F(QuibLoader, BadLinesFailWithFileLineAndKeyword)
{
    std::string manyParts = "SPRITESHEET_FILENAME,sheet.png\nparts,150\nroot,0\nanims,1\n";
    // With 4 header lines, 150 part lines and the 3 below, the file has 157 lines. 150 keys are
    // fewer than that and pass by themselves; 150 keys for 150 slots are 22,500 records, which do
    // not.
    for (int i = 0; i < 150; i++)
        manyParts += "PART_INDEX," + std::to_string(i) + "\n";
    manyParts += "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,150\n";

    // Each animation alone fits; together they hold more keys than the file backs.
    std::string twoAnimations = "SPRITESHEET_FILENAME,sheet.png\nparts,60\nroot,0\nanims,2\n";
    for (int i = 0; i < 60; i++)
        twoAnimations += "PART_INDEX," + std::to_string(i) + "\n";
    for (int i = 0; i < 2; i++)
        twoAnimations += "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,20\n";

    const std::string combo3 = "COMBO_FILENAME,sheet.png,,,3,1\nSPRITESHEET_FILENAME,Fig.png\n";

    // Counts within the file's data lines (two bytes each, ",") that still
    // ask for more than 32 bytes per byte of the file plus 256 KiB: 20,000
    // parts of 128 bytes; 1,000 slots x 100 keys of 120 bytes; and animations
    // that each copy a figure name of 100,000 bytes twice, of which 17 fit.
    std::string twoByteLines;
    for (int i = 0; i < 100000; i++)
        twoByteLines += ",\n";
    // 40,000 characters are 20,000 of the short lines, enough for the line count to allow 20,000
    // parts. The text has 40,058 bytes and may use 1,544,000, but the parts need 20,000 x 128 =
    // 2,560,000.
    const std::string manyPartsFewBytes =
        "SPRITESHEET_FILENAME,sheet.png\nparts,20000\nroot,0\nanims,1\n" +
        twoByteLines.substr(0, 40000);
    // 1,000 slots x 100 keys x 120 bytes is 12,000,000. The text has 200,117 bytes, which allows
    // 6,665,888.
    const std::string manyKeysFewBytes =
        "SPRITESHEET_FILENAME,sheet.png\nparts,1000\nroot,0\nanims,1\nANIMATION_NAME,a\n"
        "ANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,100\n" +
        twoByteLines;
    std::string longFigureName = "SPRITESHEET_FILENAME,sheet.png\nparts,0\nroot,0\nanims,100\n"
                                 "SPRITESHEET_FILENAME," +
                                 std::string(100000, 'f') + "\n";
    // Each pair of lines costs about 200,000 bytes for the two copies of the name. The text has
    // 103,678 bytes and may use 3,579,840, so 17 animations take 3,400,000 and fit, and the 18th
    // would reach 3,600,000.
    for (int i = 0; i < 100; i++)
        longFigureName += "ANIMATION_NAME,a\nANIMATION_NUMBER,0\n";
    // Works out the allowance from the text itself, so the expected message follows when a case's
    // text is edited. The product is taken as `long long` to keep it clear of the `int` range.
    const auto memory = [](const std::string& text) {
        return " asks for more memory than the " +
               std::to_string(32 * static_cast<long long>(text.size()) + 256 * 1024) +
               " bytes a file of " + std::to_string(text.size()) + " bytes may use";
    };
    // Seven lines long, so appended lines count from 8.
    const std::string oneKey = H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,1\n";

    // `line` is where the loader has to stop, counted from 1, and `what` is the message after the
    // line number.
    struct Case {
        std::string text;
        int line;
        std::string what;
    };
    const Case cases[] = {
        // Missing values.
        {H2 + A2 + "K_POS,1\n", 10, "K_POS needs 2 values"},
        {H2 + "\n\nPART_RECTANGLE,1,2,3\n", 7, "PART_RECTANGLE needs 4 values"},
        {"COMBO_FILENAME,sheet.png,,,12\n", 1, "COMBO_FILENAME needs 5 values"},
        {"SPRITESHEET_FILENAME,sheet.png\nparts,2\n\nanims,1\n", 3, "needs 1 value"},
        // Numbers.
        {H2 + "PART_RECTANGLE,1,abc,3,4\n", 5, "PART_RECTANGLE value 'abc' is not a number"},
        {H2 + "PART_INDEX,\n", 5, "PART_INDEX value '' is not a number"},
        {H2 + "PART_PARENT,99999999999\n", 5, "PART_PARENT value '99999999999' is out of range"},
        {H2 + A2 + "K_ALPHA,1e39\n", 10, "K_ALPHA value '1e39' is out of range"},
        {H2 + A2 + "K_ROT,1e-400\n", 10, "K_ROT value '1e-400' is out of range"},
        {H2 + A2 + "K_SCALE,1,nan\n", 10, "K_SCALE value 'nan' is not a number"},
        {H2 + A2 + "K_VERT_OFF3,-inf,0\n", 10, "K_VERT_OFF3 value '-inf' is out of range"},
        // Negative counts and part indices.
        {"SPRITESHEET_FILENAME,sheet.png\nparts,-1\nroot,0\nanims,1\n", 2,
         "parts count must not be negative"},
        {H2 + "PART_INDEX,-1\n", 5, "PART_INDEX value -1 must not be negative"},
        {H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,-3\n", 7,
         "ANIMATION_KEY_COUNT count must not be negative"},
        {combo3 + "TOTAL_NUM_PARTS,-2\n", 3, "TOTAL_NUM_PARTS count must not be negative"},
        // Lines before what they belong to.
        {"SPRITESHEET_FILENAME,sheet.png\nparts,0\nroot,0\nanims,1\nPART_NAME,x\n", 5,
         "PART_NAME comes before any part exists"},
        {H2 + "ANIMATION_KEY_COUNT,2\n", 5,
         "ANIMATION_KEY_COUNT comes before the first ANIMATION_NUMBER"},
        {H2 + "LOOPING,1\n", 5, "LOOPING comes before the first ANIMATION_NUMBER"},
        {H2 + "K_POS,1,1\n", 5, "K_POS comes before the first ANIMATION_NUMBER"},
        {H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nKEY,0\n", 7,
         "KEY comes before ANIMATION_KEY_COUNT"},
        {H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nTIME,0\n", 7,
         "TIME comes before ANIMATION_KEY_COUNT"},
        {oneKey + "KEY,0\nORDER,0\n", 9, "ORDER comes before the key's first PART"},
        {oneKey + "KEY,0\nPART,0\nKEY,0\nK_ALPHA,1\n", 11,
         "K_ALPHA comes before the key's first PART"},
        // Indices outside what exists.
        {H2 + A2 + "KEY,2\n", 10,
         "KEY 2 is outside 0 to 1: animation \"idle\" has 2 keys (ANIMATION_KEY_COUNT on line 7)"},
        {H2 + A2 + "KEY,-1\n", 10,
         "KEY -1 is outside 0 to 1: animation \"idle\" has 2 keys (ANIMATION_KEY_COUNT on line 7)"},
        {H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,0\nTIME,5\n", 8,
         "TIME has no key 0: the animation has 0 keys"},
        {H2 + A2 + "PART,1\nPART,0\n", 11, "PART goes beyond the 2 slots of a key"},
        {H2 + A2 + "PART,2\n", 10, "PART 2 names no part (part 2 of 2)"},
        {H2 + A2 + "PART,-1\n", 10, "PART -1 names no part (part -1 of 2)"},
        {H2 + A2 + "ORDER,2\n", 10, "ORDER 2 is outside the figure's 2 slots"},
        {H2 + A2 + "ORDER,-1\n", 10, "ORDER -1 is outside the figure's 2 slots"},
        {combo3 + "TOTAL_NUM_PARTS,2\nPART_INDEX,2\nANIMATION_NAME,a\nANIMATION_NUMBER,0\n", 6,
         "ANIMATION_NUMBER figure parts 2 to 3 run past the 3 parts of the file"},
        {combo3 + "TOTAL_NUM_PARTS,4\n", 3,
         "TOTAL_NUM_PARTS 4 parts are more than the 3 parts of the file"},
        {combo3 + "PART_INDEX,2\nPART_PARENT,2147483647\n", 4,
         "PART_PARENT value 2147483647 is out of range"},
        // Counts the file has no room for, refused before anything is allocated.
        {"SPRITESHEET_FILENAME,sheet.png\nparts,1000000000\nroot,0\nanims,1\n", 2,
         "parts 1000000000 parts do not fit in the 4 data lines of the file"},
        {"COMBO_FILENAME,sheet.png,,,4,1\nx,\nx,\n\n\n\n\n\n", 1,
         "COMBO_FILENAME 4 parts do not fit in the 3 data lines of the file"},
        {"COMBO_FILENAME,sheet.png,,,1,2000000000\nx,\nx,\n", 1,
         "COMBO_FILENAME 2000000000 animations do not fit in the 3 data lines of the file"},
        {H2 + "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,2000000000\n", 7,
         "ANIMATION_KEY_COUNT 2000000000 keys do not fit in the 7 data lines of the file"},
        {twoAnimations, 70,
         "ANIMATION_KEY_COUNT 20 keys for 60 slots need more key records than the 70 data "
         "lines of the file can hold"},
        {manyParts, 157,
         "ANIMATION_KEY_COUNT 150 keys for 150 slots need more key records than the 157 data "
         "lines of the file can hold"},
        // Counts the file's size has no room for.
        {manyPartsFewBytes, 2, "parts" + memory(manyPartsFewBytes)},
        {manyKeysFewBytes, 7, "ANIMATION_KEY_COUNT" + memory(manyKeysFewBytes)},
        {longFigureName, 5 + 2 * 18, "ANIMATION_NUMBER" + memory(longFigureName)},
    };
    for (const Case& c : cases) {
        resetErrorRecord();
        const std::string message =
            "Quib file error: anim.txt line " + std::to_string(c.line) + ": " + c.what;
        EXPECT_FALSE(load(c.text)) << c.what;
        EXPECT_EQ(errorRecord, message);
        // The record and the printed line carry the same message; the printed one adds the quotes
        // and a line end.
        EXPECT_EQ(printed, "\"" + message + "\"\n");
    }
}

TEST_F(QuibLoader, NumbersReadTheSameUnderACommaDecimalLocale)
{
    // Copied into a string because a later `setlocale` may overwrite the text the pointer refers
    // to.
    const std::string saved = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "tools/install-deps.sh generates it";
    // Checks the set-up, not the loader: reading stops at the "." and gives 0. Without this the
    // test could pass under a locale that uses a point.
    EXPECT_EQ(strtod("0.5", nullptr), 0.0) << "the locale reads ',' as its decimal point";

    const bool ok = load(H2 + "LOCAL_POINTS_M1M2M3M4,0.5,1.25,2e-1,3,4,5,6,7\n" + A2 +
                         "K_ALPHA,0.5\nK_SCALE,1.5,+2.75\nK_ROT, -0.125\n");
    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // leave the comma locale to the tests that follow.
    setlocale(LC_ALL, saved.c_str());

    ASSERT_TRUE(ok) << printed;
    EXPECT_EQ(set.parts[0].local_points[0], glm::vec2(0.5f, 1.25f));
    // "2e-1" is the third value, so it is the x of the second point; the exponent form has to be
    // read under this locale too.
    EXPECT_EQ(set.parts[0].local_points[1], glm::vec2(0.2f, 3.0f));
    const Key& K = set.animations[0].keys[0][0];
    EXPECT_EQ(K.alpha, 0.5f);
    EXPECT_EQ(K.scale, glm::vec2(1.5f, 2.75f));
    EXPECT_EQ(K.rot, -0.125f);
}

// Decimal fields are read like strtod and integer fields like strtol in the
// "C" locale: the same inputs accepted, the same value to the last bit, the
// same failure for the rest. Hand-picked awkward fields plus a fixed
// pseudo-random set drawn from the characters that matter.
TEST_F(QuibLoader, NumbersReadExactlyAsTheCLibraryReadsThem)
{
    // Covers signs, leading white space, unfinished exponents, hexadecimal, infinities and NaN,
    // values about the limits of `float`, `double` and `int`, and empty fields. The sample with a
    // zero byte is built with an explicit length, since the string would otherwise end there, and
    // is split in two literals so that the 5 doesn't become part of the escape.
    std::vector<std::string> samples = {
        "0",
        "-0",
        "+0",
        "0.0",
        "-0.0",
        "00012",
        "1.5",
        "+2.75",
        " 3",
        "\t-4.5",
        "\v5",
        ".5",
        "5.",
        ".",
        "-",
        "+",
        "+-1",
        "e5",
        "1e5",
        "1E+5",
        "1e-5",
        "1e",
        "1e+",
        "1.5e3x",
        "12abc",
        "0x10",
        "0X1p3",
        "0x",
        "0x.8p1",
        "-0x1.8p1",
        "inf",
        "-inf",
        "INF",
        "infinity",
        "nan",
        "NaN(123)",
        "1e39",
        "-3.5e38",
        "3.4028235e38",
        "3.4028236e38",
        "1e-38",
        "1e-45",
        "1e-46",
        "1e-300",
        "1e-310",
        "1e-400",
        "1e308",
        "1e309",
        "0e999999",
        "0.000000000000000000000000000001e30",
        "123456789012345678901234567890",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "99999999999999999999999",
        "0.1000000000000000055511151231257827",
        "1.00000005960464477539062500000001",
        "1.000000059604644775390625",
        "7.038531e-26",
        std::string("1\0"
                    "5",
                    3),
        "  ",
        "",
    };
    // A fixed seed gives the same samples on each run, so a failure can be repeated. The
    // arithmetic is unsigned because it is meant to wrap round.
    unsigned seed = 12345;
    const char alphabet[] = "0123456789+-.eExXpP infatyINFAN\t";
    for (int i = 0; i < 1500; i++) {
        std::string field;
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 1 to 12. The upper bits are used because the low bits of such a
        // generator repeat after a few steps.
        const int length = 1 + static_cast<int>((seed >> 16) % 12);
        for (int c = 0; c < length; c++) {
            seed = seed * 1103515245u + 12345u;
            // Digits twice as likely as the rest, so many samples are numbers.
            const unsigned pick = (seed >> 16) % 52;
            // Picks 0 to 19 give a digit directly; 20 to 51 index the 32 characters of `alphabet`
            // from 0 to 31, which leaves out its closing zero. The 52 above has to change along
            // with the length of `alphabet`.
            field += pick < 20 ? static_cast<char>('0' + pick % 10) : alphabet[pick - 20];
        }
        samples.push_back(field);
    }

    // An explicit "C" locale keeps the expected values independent of the locale the process runs
    // under.
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(cLocale, static_cast<locale_t>(0));
    struct Expected {
        std::string field;
        float decimal;
        int integer;
    };
    std::vector<Expected> accepted;
    std::vector<std::pair<std::string, std::string>> refused; // line, failure text
    for (const std::string& field : samples) {
        const char* start = field.c_str();
        char* stop = nullptr;
        // The C functions set `errno` on a range error but don't clear it on success, so a stale
        // ERANGE would make a good number look out of range.
        errno = 0;
        const double d = strtod_l(start, &stop, cLocale);
        // `stop` still at `start` means that no character was read. Trailing text is no failure:
        // "12abc" reads as 12. NaN is read by the C library but counts as no number here.
        const bool decimalRead = stop != start && !std::isnan(d);
        // Tested on the `double`, before the conversion to `float`: 1e39 sets no ERANGE but
        // exceeds FLT_MAX, and an infinity fails the same comparison.
        const bool decimalInRange = errno != ERANGE && std::fabs(d) <= FLT_MAX;
        errno = 0;
        // Base 10 makes integer fields differ from decimal ones: "0x10" is 0 here and 16 to
        // `strtod_l`.
        const long l = strtol_l(start, &stop, 10, cLocale);
        const bool integerRead = stop != start;
        // `long` may be wider than `int`, so 2147483648 can be read without ERANGE and still has
        // to be refused.
        const bool integerInRange = errno != ERANGE && l >= INT_MIN && l <= INT_MAX;
        // The valid file below uses a field both as TIME and as K_ROT, so it has to pass as both
        // kinds.
        if (decimalRead && decimalInRange && integerRead && integerInRange)
            accepted.push_back({field, static_cast<float>(d), static_cast<int>(l)});
        // The two kinds are refused separately: "1e39" fails as K_ROT but is a valid TIME of 1, so
        // it adds one line here and nothing to `accepted`.
        if (!decimalRead || !decimalInRange)
            refused.emplace_back("K_ROT," + field,
                                 "K_ROT value '" + field + "' is " +
                                     (decimalRead ? "out of range" : "not a number"));
        if (!integerRead || !integerInRange)
            refused.emplace_back("TIME," + field,
                                 "TIME value '" + field + "' is " +
                                     (integerRead ? "out of range" : "not a number"));
    }
    freelocale(cLocale);
    // Guards the test itself: if a change to the samples left few numbers, the comparison below
    // would prove little.
    ASSERT_GT(accepted.size(), 300u) << "the samples should hold plenty of numbers";

    std::string text = "SPRITESHEET_FILENAME,sheet.png\nparts,1\nroot,0\nanims,1\n"
                       "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT," +
                       std::to_string(accepted.size()) + "\n";
    // Each accepted field gets a key of its own, so one load checks them together. PART has to
    // come before K_ROT, which needs a slot; TIME belongs to the key and can stand before it.
    for (size_t k = 0; k < accepted.size(); k++)
        text += "KEY," + std::to_string(k) + "\nTIME," + accepted[k].field + "\nPART,0\nK_ROT," +
                accepted[k].field + "\n";
    ASSERT_TRUE(load(text)) << printed;
    const QuibAnimation& A = set.animations[0];
    for (size_t k = 0; k < accepted.size(); k++) {
        const float rot = A.keys[0][k].rot;
        // Compares the bytes because == treats 0 and -0 as equal, and the sign of "-0" has to
        // survive too.
        EXPECT_EQ(memcmp(&rot, &accepted[k].decimal, sizeof rot), 0)
            << "'" << accepted[k].field << "' read as " << rot << ", strtod gives "
            << accepted[k].decimal;
        EXPECT_EQ(A.times[k], accepted[k].integer) << "'" << accepted[k].field << "'";
    }

    for (const auto& [line, what] : refused) {
        resetErrorRecord();
        EXPECT_FALSE(load(H2 + A2 + line + "\n")) << line;
        EXPECT_EQ(errorRecord, "Quib file error: anim.txt line 10: " + what);
    }
}

// Reading a line costs no allocation: a file with a thousand more key and
// part lines (long keywords, long number fields, ignored lines, a thousand
// commas on a line) makes the loader allocate exactly as often as the short
// one.
TEST_F(QuibLoader, MoreLinesAllocateNothingMore)
{
    // Both files declare the same parts, animations and keys, so the storage sized from those
    // counts is equal and a difference can come just from the added lines.
    const std::string shortFile = H2 + "PART_INDEX,1\n" + A2;
    std::string longFile = shortFile;
    // The 13 lines repeated here write to the same part and the same key slot again and again, or
    // are ignored, so the loaded set doesn't grow.
    for (int i = 0; i < 100; i++)
        longFile += "LOCAL_POINTS_M1M2M3M4,-16.50000000,-24.25,16.5,-24.25,16.5,24.75,-16.5,24.75\n"
                    "PART_RECTANGLE,10,20,30,40\nPART_PIVOT,0,0\nTIME, 120\nORDER,1\n"
                    "K_SCALE,1.05000000000000000,0.975\nK_ROT,-0.0125\nK_POS,1.5,-2.25\n"
                    "K_ALPHA,1\nK_VERT_OFF3,-0.5,0\nAN_UNKNOWN_AND_RATHER_LONG_KEYWORD,1\n\n"
                    "K_VERT_OFF2,0.5,1" +
                    std::string(1000, ',') + "\n";
    writeFile("short.txt", shortFile);
    writeFile("long.txt", longFile);
    ASSERT_TRUE(loadExisting("short.txt")) << printed; // warms up what is made once

    long counts[2] = {};
    const char* names[2] = {"short.txt", "long.txt"};
    for (int i = 0; i < 2; i++) {
        // A new counter for each file, read straight after the load, before the assertion can add
        // allocations of its own. `Load_TXT` is called directly to keep the output capture of
        // `loadExisting` out of the count.
        AllocationCounter allocations;
        const bool ok = set.Load_TXT(names[i], glm::vec2(1.0f));
        counts[i] = allocations.count();
        ASSERT_TRUE(ok) << names[i];
    }
    // Without this, a counter that sees nothing would give 0 twice and the equality below would
    // hold for no reason.
    EXPECT_GT(counts[0], 0) << "the counter sees the loader's own allocations";
    EXPECT_EQ(counts[1], counts[0]);
}
