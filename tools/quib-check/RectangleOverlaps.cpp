// Counting without comparing pairs: on each axis the float edges become
// integer ranks such that two rectangles overlap exactly when their integer
// intervals do, on both axes. Then, for each rectangle, the earlier ones that
// overlap it are all earlier ones less those apart on x, less those apart on
// y, plus those apart on both (each a count of points under a corner, done
// by divide and conquer over the index with a Fenwick tree).
#include "RectangleOverlaps.h"

#include <algorithm>
#include <numeric>

namespace {

// Counts with prefix sums over 0..size-1.
class Fenwick {
public:
    Fenwick(size_t size, long long& steps) : tree(size + 1, 0), steps(steps) {}
    void add(long long at, int delta)
    {
        for (size_t i = static_cast<size_t>(at) + 1; i < tree.size(); i += i & (~i + 1)) {
            tree[i] += delta;
            steps++;
        }
    }
    // Sum over 0..at (0 for at < 0).
    long long upTo(long long at) const
    {
        long long sum = 0;
        for (size_t i = static_cast<size_t>(std::min<long long>(at + 1, tree.size() - 1)); i > 0;
             i -= i & (~i + 1)) {
            sum += tree[i];
            steps++;
        }
        return sum;
    }

private:
    std::vector<long long> tree;
    long long& steps;
};

// Half-open integer intervals [low, high) on one axis that meet exactly when
// the float intervals [a, b) do under a < b' && a' < b. Distinct edge values
// get blocks in rising order; an interval of positive float length starts
// at the end of its first block and ends at the start of its last. One whose
// float end equals its start (a width lost to rounding) meets only intervals
// reaching strictly across that value, and no other such one: each gets a
// slot of its own inside the block.
void toIntervals(const std::vector<float>& start, const std::vector<float>& end,
                 std::vector<long long>& low, std::vector<long long>& high)
{
    const size_t n = start.size();
    std::vector<float> values(start);
    values.insert(values.end(), end.begin(), end.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(), [](float a, float b) { return a == b; }),
                 values.end());
    auto rankOf = [&values](float v) {
        return static_cast<size_t>(std::lower_bound(values.begin(), values.end(), v) -
                                   values.begin());
    };
    std::vector<size_t> first(n), last(n);
    std::vector<long long> flat(values.size(), 0); // flat intervals at each value
    for (size_t i = 0; i < n; i++) {
        first[i] = rankOf(start[i]);
        last[i] = rankOf(end[i]);
        if (first[i] == last[i])
            flat[first[i]]++;
    }
    std::vector<long long> block(values.size(), 0); // where each value's block starts
    for (size_t r = 1; r < values.size(); r++)
        block[r] = block[r - 1] + flat[r - 1] + 2;
    std::vector<long long> slot(values.size(), 0);
    low.resize(n);
    high.resize(n);
    for (size_t i = 0; i < n; i++) {
        const size_t s = first[i];
        if (s == last[i]) {
            low[i] = block[s] + 1 + slot[s]++;
            high[i] = low[i] + 1;
        } else {
            low[i] = block[s] + flat[s] + 1;
            high[i] = block[last[i]];
        }
    }
}

// For each i: how many j < i have px[j] <= qx[i] and py[j] <= qy[i]. Halves
// the index range, counts what the first half gives the second with a sweep
// over x and a tree over y, and merges the halves' x orders on the way up.
class CornerCount {
public:
    CornerCount(const std::vector<long long>& px, const std::vector<long long>& py,
                const std::vector<long long>& qx, const std::vector<long long>& qy,
                long long& steps)
        : px(px), py(py), qx(qx), qy(qy), byPoint(px.size()), byQuery(px.size()),
          scratch(px.size()), count(px.size(), 0), tree(span(py, qy), steps)
    {
        long long least = 0;
        for (size_t i = 0; i < py.size(); i++)
            least = std::min({least, py[i], qy[i]});
        shift = -least;
        if (!px.empty())
            solve(0, px.size());
    }

    std::vector<long long> result() { return std::move(count); }

private:
    static size_t span(const std::vector<long long>& a, const std::vector<long long>& b)
    {
        long long least = 0, most = 0;
        for (size_t i = 0; i < a.size(); i++) {
            least = std::min({least, a[i], b[i]});
            most = std::max({most, a[i], b[i]});
        }
        return static_cast<size_t>(most - least + 1);
    }

    void solve(size_t lo, size_t hi)
    {
        if (hi - lo == 1) {
            byPoint[lo] = lo;
            byQuery[lo] = lo;
            return;
        }
        const size_t mid = lo + (hi - lo) / 2;
        solve(lo, mid);
        solve(mid, hi);
        size_t p = lo;
        for (size_t k = mid; k < hi; k++) {
            const size_t q = byQuery[k];
            for (; p < mid && px[byPoint[p]] <= qx[q]; p++)
                tree.add(py[byPoint[p]] + shift, 1);
            count[q] += tree.upTo(qy[q] + shift);
        }
        for (size_t k = lo; k < p; k++)
            tree.add(py[byPoint[k]] + shift, -1);
        merge(byPoint, lo, mid, hi, px);
        merge(byQuery, lo, mid, hi, qx);
    }

    void merge(std::vector<size_t>& order, size_t lo, size_t mid, size_t hi,
               const std::vector<long long>& key)
    {
        std::merge(order.begin() + lo, order.begin() + mid, order.begin() + mid, order.begin() + hi,
                   scratch.begin() + lo, [&key](size_t a, size_t b) { return key[a] < key[b]; });
        std::copy(scratch.begin() + lo, scratch.begin() + hi, order.begin() + lo);
    }

    const std::vector<long long>& px;
    const std::vector<long long>& py;
    const std::vector<long long>& qx;
    const std::vector<long long>& qy;
    std::vector<size_t> byPoint, byQuery, scratch;
    std::vector<long long> count;
    Fenwick tree;
    long long shift = 0;
};

std::vector<long long> negated(const std::vector<long long>& v)
{
    std::vector<long long> out(v.size());
    for (size_t i = 0; i < v.size(); i++)
        out[i] = -v[i];
    return out;
}

} // namespace

bool RectangleOverlaps::Overlap(const glm::vec4& a, const glm::vec4& b)
{
    if (a == b)
        return false;
    return !(a.x >= b.x + b.z || b.x >= a.x + a.z || a.y >= b.y + b.w || b.y >= a.y + a.w);
}

void RectangleOverlaps::Run(const std::vector<glm::vec4>& rectangles, const std::vector<int>& place,
                            int wanted)
{
    total = 0;
    listed.clear();
    pairs_compared = 0;
    counting_steps = 0;
    const size_t n = rectangles.size();
    if (n < 2)
        return;

    std::vector<float> x0(n), x1(n), y0(n), y1(n);
    for (size_t i = 0; i < n; i++) {
        const glm::vec4& r = rectangles[i];
        x0[i] = r.x;
        x1[i] = r.x + r.z;
        y0[i] = r.y;
        y1[i] = r.y + r.w;
    }
    std::vector<long long> L, R, B, T;
    toIntervals(x0, x1, L, R);
    toIntervals(y0, y1, B, T);

    // Earlier rectangles apart on one axis: wholly before or wholly after
    // (never both, every interval being non-empty).
    std::vector<long long> overlapping(n, 0);
    {
        size_t size = 0;
        for (size_t i = 0; i < n; i++)
            size =
                static_cast<size_t>(std::max({static_cast<long long>(size), R[i] + 1, T[i] + 1}));
        Fenwick ends(size, counting_steps), starts(size, counting_steps);
        Fenwick tops(size, counting_steps), bottoms(size, counting_steps);
        for (size_t i = 0; i < n; i++) {
            const long long earlier = static_cast<long long>(i);
            const long long apartX = ends.upTo(L[i]) + (earlier - starts.upTo(R[i] - 1));
            const long long apartY = tops.upTo(B[i]) + (earlier - bottoms.upTo(T[i] - 1));
            overlapping[i] = earlier - apartX - apartY;
            ends.add(R[i], 1);
            starts.add(L[i], 1);
            tops.add(T[i], 1);
            bottoms.add(B[i], 1);
        }
    }
    // Apart on both axes: one of four corners.
    const std::vector<long long> nL = negated(L), nB = negated(B), nR = negated(R), nT = negated(T);
    const std::vector<long long>* corners[4][4] = {
        {&R, &T, &L, &B},     // before on x, below on y
        {&R, &nB, &L, &nT},   // before on x, above
        {&nL, &T, &nR, &B},   // after on x, below
        {&nL, &nB, &nR, &nT}, // after on x, above
    };
    for (const auto& c : corners) {
        const std::vector<long long> apart =
            CornerCount(*c[0], *c[1], *c[2], *c[3], counting_steps).result();
        for (size_t i = 0; i < n; i++)
            overlapping[i] += apart[i];
    }

    // Exactly alike rectangles overlap as intervals; they do not count. Those
    // whose width or height rounds away never met as intervals.
    std::vector<size_t> alike(n);
    std::iota(alike.begin(), alike.end(), size_t{0});
    auto less = [&rectangles](size_t a, size_t b) {
        const glm::vec4& p = rectangles[a];
        const glm::vec4& q = rectangles[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        if (p.w != q.w)
            return p.w < q.w;
        return a < b;
    };
    std::sort(alike.begin(), alike.end(), less);
    for (size_t start = 0; start < n;) {
        size_t stop = start + 1;
        while (stop < n && rectangles[alike[stop]] == rectangles[alike[start]])
            stop++;
        const size_t i = alike[start];
        if (x1[i] != x0[i] && y1[i] != y0[i])
            for (size_t k = start; k < stop; k++)
                overlapping[alike[k]] -= static_cast<long long>(k - start);
        start = stop;
    }
    for (size_t i = 0; i < n; i++)
        total += overlapping[i];

    // The list: only rectangles that have an earlier partner are looked
    // through, so it takes at most `wanted` passes over the earlier ones.
    std::vector<size_t> byPlace(n);
    for (size_t i = 0; i < n; i++)
        byPlace[static_cast<size_t>(place[i])] = i;
    for (size_t i : byPlace) {
        if (static_cast<int>(listed.size()) >= wanted)
            break;
        if (overlapping[i] == 0)
            continue;
        for (size_t j = 0; j < i && static_cast<int>(listed.size()) < wanted; j++) {
            pairs_compared++;
            if (Overlap(rectangles[i], rectangles[j]))
                listed.emplace_back(static_cast<int>(i), static_cast<int>(j));
        }
    }
}
