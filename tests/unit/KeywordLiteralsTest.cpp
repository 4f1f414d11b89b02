// The keyword table is the one place a keyword's name is spelt: the loader,
// the checker, the writers and every message take it from there. This test
// reads every C++ source outside the tests and fails on a string literal
// that spells a keyword (comments may name them freely).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/QuibKeywords.h"

namespace {

struct Literal {
    int line = 0;
    std::string text;
};

// The string literals of a C++ source, comments and character literals
// passed over. Escapes are kept as written; a raw string's text is read to
// its closing delimiter.
std::vector<Literal> literalsOf(const std::string& source)
{
    std::vector<Literal> out;
    int line = 1;
    size_t i = 0;
    const size_t n = source.size();
    auto advance = [&](size_t to) {
        for (; i < to && i < n; i++)
            line += source[i] == '\n';
    };
    while (i < n) {
        const char c = source[i];
        if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            const size_t end = source.find('\n', i);
            advance(end == std::string::npos ? n : end);
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            advance(end == std::string::npos ? n : end + 2);
        } else if (c == 'R' && i + 1 < n && source[i + 1] == '"' &&
                   (i == 0 || !(isalnum(static_cast<unsigned char>(source[i - 1])) ||
                                source[i - 1] == '_'))) {
            const size_t open = source.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const size_t end = source.find(close, open + 1);
            const size_t stop = end == std::string::npos ? n : end;
            out.push_back({line, source.substr(open + 1, stop - open - 1)});
            advance(stop + close.size());
        } else if (c == '"' || c == '\'') {
            // A digit separator (1'000) is not a character literal.
            if (c == '\'' && i > 0 && isxdigit(static_cast<unsigned char>(source[i - 1]))) {
                i++;
                continue;
            }
            const int at = line;
            size_t j = i + 1;
            while (j < n && source[j] != c && source[j] != '\n')
                j += source[j] == '\\' ? 2 : 1;
            if (c == '"')
                out.push_back({at, source.substr(i + 1, std::min(j, n) - i - 1)});
            advance(j + 1);
        } else {
            advance(i + 1);
        }
    }
    return out;
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The keyword names a literal spells, as whole words of capitals, digits
// and underscores ("PART" is not found in "PART_INDEX"). IK is also the
// common word for the solver: followed by a lowercase word ("IK
// constraint", "the IK bends") it is prose, not the keyword.
std::vector<std::string> keywordsIn(const std::string& text)
{
    std::vector<std::string> found;
    size_t i = 0;
    while (i < text.size()) {
        if (!isNameChar(text[i])) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < text.size() && isNameChar(text[j]))
            j++;
        const std::string word = text.substr(i, j - i);
        const bool prose = word == "IK" && j + 1 < text.size() && text[j] == ' ' &&
                           islower(static_cast<unsigned char>(text[j + 1]));
        if (!prose && findQuibKeyword(word) != nullptr)
            found.push_back(word);
        i = j;
    }
    return found;
}

std::vector<std::string> offencesIn(const std::string& source)
{
    std::vector<std::string> out;
    for (const Literal& literal : literalsOf(source))
        for (const std::string& name : keywordsIn(literal.text))
            out.push_back(std::to_string(literal.line) + ": " + name + " in \"" + literal.text +
                          "\"");
    return out;
}

TEST(KeywordLiterals, TheScannerFindsKeywordsOnlyInLiterals)
{
    struct Case {
        const char* source;
        std::vector<std::string> offences;
    };
    const Case cases[] = {
        {"out += \"K_ROT,\" + Num(rot);", {"1: K_ROT in \"K_ROT,\""}},
        {"out.Print(\"%s\\n\", x);\nreturn fail(\"comes before the first BONE\");",
         {"2: BONE in \"comes before the first BONE\""}},
        {"if (kind == \"T_EVENT\") // T_EVENT keys hold\n", {"1: T_EVENT in \"T_EVENT\""}},
        {"// K_ROT,1 in a comment\n/* \"PART_INDEX,0\" */ int a = 1'000;", {}},
        {"error = \"the IK bends '\" + name + \"'\"; x = \"PART_INDEXES\";", {}},
        {"x = \"say \\\"ORDER\\\" twice\";", {"1: ORDER in \"say \\\"ORDER\\\" twice\""}},
        {"x = R\"(IK,\nKEY,0)\";", {"1: IK in \"IK,\nKEY,0\"", "1: KEY in \"IK,\nKEY,0\""}},
        {"char c = '\"'; x = \"NOTE\";", {"1: NOTE in \"NOTE\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offencesIn(c.source), c.offences) << c.source;
}

TEST(KeywordLiterals, OnlyTheTableSpellsAKeyword)
{
    namespace fs = std::filesystem;
    const fs::path root = QUIB_SOURCE_DIR;
    const fs::path table = root / "anim" / "QuibKeywords.h";
    int scanned = 0;
    std::ostringstream report;
    for (const char* folder : {"base", "platform", "render", "anim", "app", "tools", "web"}) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() ||
                (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            if (fs::equivalent(path, table))
                continue;
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            scanned++;
            for (const std::string& offence : offencesIn(text.str()))
                report << fs::relative(path, root).string() << ":" << offence << "\n";
        }
    }
    EXPECT_GT(scanned, 0);
    EXPECT_EQ(report.str(), "") << "spell these with quibKeywordName() from the table";
}

} // namespace
