/*
 * Collects the errors and warnings of an animation file and limits how many warnings of one kind
 * are listed. Errors are all stored; warnings are grouped by a kind text, and once a kind is full
 * it keeps those earliest in the file and only counts the rest. problems, arrival and kindOf run
 * in parallel, one element each per entry, and a kind's listed holds indices into them.
 * Sort_By_Line puts the entries in file order and adds an "and N more" entry for each kind with
 * unlisted warnings.
 */
#include "anim/QuibDiagnostics.h"

#include <algorithm>
#include <numeric>

namespace {

// 7993 as "7,993".
std::string withThousands(long long n)
{
    std::string digits = std::to_string(n);
    const size_t first = digits[0] == '-' ? 1 : 0;
    // Works from the right, so an insertion leaves the places still to come unmoved: 1234567
    // becomes 1234,567, then 1,234,567. Starting the count after a minus sign keeps -123 from
    // becoming -,123.
    for (size_t i = digits.size(); i > first + 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

} // namespace

std::string QuibDiagnostics::Shown(std::string_view text)
{
    if (text.size() <= SHOWN)
        return std::string(text);
    return std::string(text.substr(0, SHOWN)) + "...";
}

// Resets the entries, the kinds and the counters together, since kindOf and listed hold indices
// that mean nothing without the others. silent_lines is not touched and goes on applying to later
// warnings.
void QuibDiagnostics::Clear()
{
    problems.clear();
    body_read = false;
    sheet_keyword.clear();
    sheet_file.clear();
    sheet_path.clear();
    parts.clear();
    animations.clear();
    animations_started = 0;
    kindByName.clear();
    kinds.clear();
    arrival.clear();
    kindOf.clear();
    added = 0;
    errors = 0;
    warnings = 0;
}

void QuibDiagnostics::Add_Error(int line, const std::string& keyword, const std::string& message,
                                const std::string& record)
{
    problems.push_back(QuibDiagnostic{true, line, keyword, message, record, 0});
    arrival.push_back(added++);
    // -1 marks an entry of no kind, so an error is never counted towards a limit or replaced by a
    // warning.
    kindOf.push_back(-1);
    errors++;
}

void QuibDiagnostics::Add_Warning(int line, std::string_view keyword, std::string_view message)
{
    Add_Warning(line, keyword, message, message);
}

void QuibDiagnostics::Add_Warning(int line, std::string_view keyword, std::string_view message,
                                  std::string_view kind)
{
    // The binary search needs silent_lines in ascending order. A silenced warning is not counted
    // either.
    if (std::binary_search(silent_lines.begin(), silent_lines.end(), line))
        return;
    // kindIndex may grow kinds and move its elements, so the reference is taken only afterwards.
    const int k = kindIndex(kind);
    Kind& K = kinds[k];
    warnings++;
    const long long now = added++;
    if (K.listed.size() < static_cast<size_t>(LISTED_PER_KIND)) {
        K.listed.push_back(problems.size());
        problems.push_back(QuibDiagnostic{false, line, std::string(keyword), std::string(message),
                                          std::string(), 0});
        arrival.push_back(now);
        kindOf.push_back(k);
        if (K.listed.size() == static_cast<size_t>(LISTED_PER_KIND))
            findLast(K);
        return;
    }
    // Full: a warning later than every listed one is only counted; an
    // earlier one takes the place of the latest listed.
    K.unlisted++;
    if (line >= problems[K.last].line)
        return;
    problems[K.last] =
        QuibDiagnostic{false, line, std::string(keyword), std::string(message), std::string(), 0};
    arrival[K.last] = now;
    findLast(K);
}

void QuibDiagnostics::Add_Unlisted(std::string_view kind, long long count)
{
    if (count <= 0)
        return;
    kinds[kindIndex(kind)].unlisted += count;
    warnings += count;
}

int QuibDiagnostics::Error_Count() const
{
    return errors;
}

long long QuibDiagnostics::Warning_Count() const
{
    return warnings;
}

void QuibDiagnostics::Sort_By_Line()
{
    // "More" entries of an earlier call go; they are made afresh.
    size_t kept = 0;
    for (size_t i = 0; i < problems.size(); i++) {
        if (problems[i].more > 0)
            continue;
        if (kept != i) {
            problems[kept] = std::move(problems[i]);
            arrival[kept] = arrival[i];
            kindOf[kept] = kindOf[i];
        }
        kept++;
    }
    problems.resize(kept);
    arrival.resize(kept);
    kindOf.resize(kept);

    for (size_t k = 0; k < kinds.size(); k++) {
        Kind& K = kinds[k];
        if (K.unlisted == 0)
            continue;
        QuibDiagnostic more;
        more.message = "and " + withThousands(K.unlisted) + " more like it";
        more.more = K.unlisted;
        long long when = -1;
        if (!K.listed.empty()) {
            findLast(K);
            more.line = problems[K.last].line;
            more.keyword = problems[K.last].keyword;
            when = arrival[K.last];
        }
        problems.push_back(std::move(more));
        arrival.push_back(when);
        kindOf.push_back(-1);
    }

    std::vector<size_t> order(problems.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indices rather than entries, so that the same order can be applied to all three
    // arrays. std::sort is not stable; arrival keeps problems of one line in the order they were
    // added.
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        if (problems[a].line != problems[b].line)
            return problems[a].line < problems[b].line;
        if (arrival[a] != arrival[b])
            return arrival[a] < arrival[b];
        return problems[a].more < problems[b].more; // a "more" entry after its warning
    });
    std::vector<QuibDiagnostic> sorted;
    std::vector<long long> sortedArrival;
    std::vector<int> sortedKind;
    sorted.reserve(order.size());
    sortedArrival.reserve(order.size());
    sortedKind.reserve(order.size());
    for (size_t i : order) {
        sorted.push_back(std::move(problems[i]));
        sortedArrival.push_back(arrival[i]);
        sortedKind.push_back(kindOf[i]);
    }
    problems = std::move(sorted);
    arrival = std::move(sortedArrival);
    kindOf = std::move(sortedKind);

    // The sort has moved the entries, so each kind's indices are rebuilt from kindOf; a later
    // Add_Warning replaces through them.
    for (Kind& K : kinds)
        K.listed.clear();
    for (size_t i = 0; i < problems.size(); i++)
        if (kindOf[i] >= 0)
            kinds[kindOf[i]].listed.push_back(i);
    for (Kind& K : kinds)
        if (!K.listed.empty())
            findLast(K);
}

int QuibDiagnostics::kindIndex(std::string_view kind)
{
    const auto found = kindByName.find(kind);
    if (found != kindByName.end())
        return found->second;
    // Kinds are only appended until Clear, so an index handed out here stays valid in kindOf and
    // kindByName.
    const int k = static_cast<int>(kinds.size());
    kinds.emplace_back();
    kindByName.emplace(std::string(kind), k);
    return k;
}

bool QuibDiagnostics::after(size_t a, size_t b) const
{
    if (problems[a].line != problems[b].line)
        return problems[a].line > problems[b].line;
    return arrival[a] > arrival[b];
}

// Needs at least one listed entry, as front() of an empty vector is undefined.
void QuibDiagnostics::findLast(Kind& kind)
{
    kind.last = kind.listed.front();
    for (size_t i : kind.listed)
        if (after(i, kind.last))
            kind.last = i;
}
