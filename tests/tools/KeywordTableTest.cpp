// The loader and quib-check read the format from one keyword table: every
// keyword the loader reads is one the checker knows, suggests for a typo and
// checks the values of, and the words it does not read are unknown to both.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibKeywords.h"
#include "anim/QuibMotion.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"
#include "tools/quib-check/FileCheck.h"
#include "tools/quib-check/TextCheck.h"

namespace {

// A header of nothing, then one line of the word on line 5.
std::string fileWith(const std::string& word)
{
    return "SPRITESHEET_FILENAME,sheet.png\nparts,0\nroot,0\nanims,0\n" + word + ",1\n";
}

bool saysUnknownAtLine5(const QuibDiagnostics& diagnostics)
{
    for (const QuibDiagnostic& d : diagnostics.problems)
        if (d.line == 5 && d.message.rfind("unknown keyword", 0) == 0)
            return true;
    return false;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

TEST(KeywordTable, TheLoaderAndTheCheckerKnowTheSameKeywords)
{
    TempDir dir;
    const std::string path = dir.file("anim.txt");
    std::vector<std::string> words;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        words.emplace_back(row.name);
    // Words of no row: another format's, a near miss, a keyword's case.
    for (const char* other : {"K_SHEAR", "BONES", "k_pos", "Key"})
        words.emplace_back(other);

    LogCapture quiet;
    quiet.discard = true;
    for (const std::string& word : words) {
        writeFile(path, fileWith(word));
        QuibMotion set;
        QuibDiagnostics loaderOnly;
        set.Load_TXT(path, glm::vec2(1.0f), &loaderOnly);
        FileCheck check;
        check.Run(path);

        const QuibKeywordRow* row = findQuibKeyword(word);
        const bool read = row != nullptr && row->group != QuibLineGroup::None;
        // Comments are meant to be ignored; the header's and the first line's
        // keywords are nothing in the body.
        const bool ignoredQuietly = row != nullptr && row->id == QuibKeyword::Note;
        EXPECT_EQ(saysUnknownAtLine5(loaderOnly), !read && !ignoredQuietly) << word;
        EXPECT_EQ(saysUnknownAtLine5(check.diagnostics), !read && !ignoredQuietly) << word;
        if (row != nullptr) {
            EXPECT_EQ(TextCheck::Nearest_Keyword(lowerCase(word)), word) << word;
        }
    }
}

// Values are checked by the row's value letters: an integer field with a
// fraction, a decimal field with trailing text, and one value too many are
// each named, for every keyword that reads such a field.
TEST(KeywordTable, EveryKeywordsValuesAreCheckedByItsRow)
{
    TempDir dir;
    const std::string path = dir.file("anim.txt");
    LogCapture quiet;
    quiet.discard = true;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS) {
        if (row.group == QuibLineGroup::None || row.values == "*")
            continue;
        const size_t first = row.values.find_first_of("id");
        if (first == std::string_view::npos)
            continue;
        // Every field a plain 1, the first number mistyped.
        std::string line(row.name);
        for (size_t i = 0; i < row.values.size(); i++)
            line += i == first ? (row.values[i] == 'i' ? ",1.7" : ",1x") : ",1";
        line += ",9";
        writeFile(path, "SPRITESHEET_FILENAME,sheet.png\nparts,0\nroot,0\nanims,0\n" + line + "\n");
        FileCheck check;
        check.Run(path);
        bool mistyped = false, extra = false;
        for (const QuibDiagnostic& d : check.diagnostics.problems) {
            if (d.line != 5 || d.error)
                continue;
            mistyped |= d.message.find("is read as 1") != std::string::npos;
            extra |= d.message.find("',9' after") != std::string::npos;
        }
        EXPECT_TRUE(mistyped) << line;
        EXPECT_TRUE(extra) << line;
    }
}
