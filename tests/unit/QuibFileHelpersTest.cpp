// The figure set's small helpers: line splitting, file and base names, the
// existence test, screen scaling and the name dictionary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include <sys/stat.h>

#include "anim/QuibFields.h"
#include "anim/QuibMotion.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"

// The number of fields is the number of separators plus one: "A,,b, c " has three commas and gives
// four fields, the blanks around the last one included. A line with no separator gives no field at
// all, not the whole line as one field.
TEST(QuibFileHelpers, SplitCutsAtEveryCommaAndKeepsFieldsUntrimmed)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"K_POS,1,2", {"K_POS", "1", "2"}},
        {"LOOPING,", {"LOOPING", ""}},
        {",5", {"", "5"}},
        {",", {"", ""}},
        {"A,,b, c ", {"A", "", "b", " c "}},
        {"no comma here", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields;
        QuibMotion::Split(c.line, ',', fields);
        // The list is new for each case because Split adds to what is already there.
        EXPECT_EQ(fields, c.fields) << "line \"" << c.line << "\"";
        // The loader cuts its lines into views with the same splitter.
        std::vector<std::string_view> views;
        // SIZE_MAX sets no practical limit on the number of fields, so the views have to match
        // Split's strings one for one.
        quibfields::splitFields(c.line, ',', SIZE_MAX, views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.fields)
            << "views of \"" << c.line << "\"";
    }

    // An entry put in beforehand shows whether the splitter clears the caller's list.
    std::vector<std::string> fields{"kept"};
    QuibMotion::Split("x,y", ',', fields);
    EXPECT_EQ(fields, (std::vector<std::string>{"kept", "x", "y"})) << "Split appends";
    fields.clear();
    // With ';' as separator the comma is ordinary text, and the closing ';' still opens an empty
    // last field.
    QuibMotion::Split("a;b,c;", ';', fields);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", ""})) << "other separator";
}

TEST(QuibFileHelpers, SplitFieldsDropsTheRestOfTheLineAfterItsMostFields)
{
    struct Case {
        const char* line;
        size_t most;
        std::vector<std::string_view> fields;
    };
    // "a,b,," holds four fields, two of them empty; with a limit of 3 only the fourth is dropped,
    // so empty fields count towards the limit.
    const Case cases[] = {
        {"a,b,c", 2, {"a", "b"}}, {"a,b", 2, {"a", "b"}}, {"a,b,,", 3, {"a", "b", ""}},
        {",", 1, {""}},           {"no comma", 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> fields{"kept"};
        quibfields::splitFields(c.line, ',', c.most, fields);
        // Stops the test before fields[0] and begin() + 1 would reach into an empty list.
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(fields[0], "kept");
        EXPECT_EQ(std::vector<std::string_view>(fields.begin() + 1, fields.end()), c.fields)
            << "line \"" << c.line << "\", at most " << c.most;
    }
}

TEST(QuibFileHelpers, BaseNameAndSplitFileNameDropDirectoriesOfEitherSeparator)
{
    struct Case {
        const char* path;
        const char* base;      // File_Base_Name
        const char* name;      // Split_File_Name: name
        const char* extension; // Split_File_Name: extension
    };
    // Only the last dot after the last separator starts the extension: "sheet.tar.png" keeps
    // "sheet.tar", and the dot in "dir.v2/sheet" belongs to the directory.
    const Case cases[] = {
        {"CiderSheet.png", "CiderSheet", "CiderSheet", ".png"},
        {"art/figures/CiderSheet.png", "CiderSheet", "CiderSheet", ".png"},
        {"C:\\art\\CiderSheet.png", "CiderSheet", "CiderSheet", ".png"},
        {"a\\b/c.d\\sheet.tar.png", "sheet.tar", "sheet.tar", ".png"},
        {"dir.v2/sheet", "sheet", "sheet", ""},
        {"sheet", "sheet", "sheet", ""},
        {"art/", "", "", ""},
        {".png", "", "", ".png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuibMotion::File_Base_Name(c.path), c.base) << c.path;
        // The first argument is both input and output: it goes in as the whole path and comes back
        // as the bare name.
        std::string name = c.path;
        // A leftover value proves that a path without an extension sets this to "" and does not
        // leave it alone.
        std::string extension = "old";
        QuibMotion::Split_File_Name(name, extension);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
}

TEST(QuibFileHelpers, FileExistsReportsAnyEntry)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    mkdir(dir.file("sub").c_str(), 0755);
    EXPECT_TRUE(File_Exists(dir.file("a.txt")));
    EXPECT_TRUE(File_Exists(dir.file("sub")));
    EXPECT_FALSE(File_Exists(dir.file("missing.txt")));
    EXPECT_FALSE(File_Exists(""));
}

TEST(QuibFileHelpers, ScaleToScreenAdaptsTheDesignResolution)
{
    QuibMotion set;
    glm::vec2 v(0.86f, 0.86f);
    // 800 by 600 is the design size, so the factors are 1 and the vector must come back exactly.
    set.Scale_To_Screen(v, 800, 600);
    EXPECT_EQ(v, glm::vec2(0.86f, 0.86f));

    set.Scale_To_Screen(v, 1024, 768);
    // Both factors are 1.28 (1024 / 800 and 768 / 600), and 0.86 * 1.28 = 1.1008, compared with a
    // rounding allowance.
    EXPECT_FLOAT_EQ(v.x, 1.1008f);
    EXPECT_FLOAT_EQ(v.y, 1.1008f);

    glm::vec2 w(2.0f, 3.0f);
    // Each axis has its own factor: 400 / 800 halves x from 2 to 1, 1200 / 600 doubles y from 3 to
    // 6.
    set.Scale_To_Screen(w, 400, 1200);
    EXPECT_EQ(w, glm::vec2(1.0f, 6.0f));
}

TEST(QuibFileHelpers, DictionaryJoinsFigureAndAnimationNamesExactly)
{
    QuibMotion set;
    {
        LogCapture out;
        // A miss returns 0, which is also the index of the first animation, so only the printed
        // line tells the two apart.
        EXPECT_EQ(set.Get_Animation_Index("", "idle"), 0);
        EXPECT_EQ(out.stop(), "\nAnimation not found in dictionary.\n");
    }

    // The key is the figure name followed directly by the animation name, with nothing between.
    // The stored values are not 0, so a hit can't pass for a miss.
    set.dictionary.emplace("CiderSheetidle", 3);
    set.dictionary.emplace("walk", 2);
    LogCapture out;
    EXPECT_EQ(set.Get_Animation_Index("CiderSheet", "idle"), 3);
    EXPECT_EQ(set.Get_Animation_Index("", "walk"), 2);
    EXPECT_EQ(out.stop(), "");

    // None of these may match: "idle" lacks its figure name, two differ in case only, and one has
    // a blank after the figure name.
    const std::pair<const char*, const char*> misses[] = {
        {"", "idle"}, {"ciderSheet", "idle"}, {"CiderSheet", "Idle"}, {"CiderSheet ", "idle"}};
    for (const auto& miss : misses) {
        LogCapture missOut;
        EXPECT_EQ(set.Get_Animation_Index(miss.first, miss.second), 0);
        EXPECT_EQ(missOut.stop(), "\nAnimation not found in dictionary.\n")
            << miss.first << "+" << miss.second;
    }

    set.Clear();
    EXPECT_TRUE(set.dictionary.empty());
}
