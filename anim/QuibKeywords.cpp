/*
 * Finds keyword rows by name through a hash map over QUIB_KEYWORDS, and stops the build if a row
 * stands out of id order.
 */
#include "anim/QuibKeywords.h"

#include <unordered_map>

namespace {

constexpr bool rowsInIdOrder()
{
    for (size_t i = 0; i < QUIB_KEYWORD_COUNT; i++)
        if (static_cast<size_t>(QUIB_KEYWORDS[i].id) != i)
            return false;
    return true;
}
static_assert(rowsInIdOrder(), "quibKeyword() looks a row up by its id");

} // namespace

const QuibKeywordRow* findQuibKeyword(std::string_view name)
{
    // Built once, on the first call; its keys and pointers refer into the constexpr table, which
    // lives as long as the program.
    static const std::unordered_map<std::string_view, const QuibKeywordRow*> byName = [] {
        std::unordered_map<std::string_view, const QuibKeywordRow*> map;
        for (const QuibKeywordRow& row : QUIB_KEYWORDS)
            map.emplace(row.name, &row);
        return map;
    }();
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

bool isQuibBodyKeyword(std::string_view name)
{
    const QuibKeywordRow* row = findQuibKeyword(name);
    // NOTE has a row but group None, so it gives false, as an unknown name does.
    return row != nullptr && row->group != QuibLineGroup::None;
}
