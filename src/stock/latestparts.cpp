#include "stock/latestparts.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace {

// b - a + 1 for a <= b, saturated: the serials of a range however far apart its ends lie.
qint64 serialsFromTo(qint64 a, qint64 b)
{
    const quint64 span = quint64(b) - quint64(a); // exact: b >= a
    constexpr quint64 most = quint64(std::numeric_limits<qint64>::max());
    return span >= most ? std::numeric_limits<qint64>::max() : qint64(span + 1);
}

qint64 plus(qint64 a, qint64 b) // both at least 0, saturated
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

std::vector<qint64> latestPartSizes(const std::vector<CoveringRange> &movements)
{
    std::vector<qint64> sizes(movements.size(), 0);
    // By kind and first serial; sorted as keys beside their places, for the cache's sake.
    struct Start
    {
        int kind;
        qint64 first;
        size_t index;
    };
    std::vector<Start> starts;
    starts.reserve(movements.size());
    for (size_t i = 0; i < movements.size(); ++i)
        starts.push_back({movements[i].kind, movements[i].first, i});
    std::sort(starts.begin(), starts.end(), [](const Start &x, const Start &y) {
        return x.kind != y.kind ? x.kind < y.kind : x.first < y.first;
    });
    std::vector<size_t> order;
    order.reserve(starts.size());
    for (const Start &s : starts)
        order.push_back(s.index);
    // The movements covering the serial reached, latest on top; one that ended below it is
    // dropped once it comes to the top.
    const auto later = [&](size_t a, size_t b) {
        return movements[a].artid != movements[b].artid ? movements[a].artid < movements[b].artid
                                                        : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> covering(later);

    size_t next = 0; // the next movement, in order, not yet taken in
    while (next < order.size()) {
        const int kind = movements[order[next]].kind;
        while (!covering.empty())
            covering.pop();
        qint64 at = movements[order[next]].first; // the first serial not yet given to anyone
        bool done = false;                        // the kind's serials run to the largest
        while (!done) {
            // Every movement of the kind starting at or before the serial reached.
            while (next < order.size() && movements[order[next]].kind == kind &&
                   movements[order[next]].first <= at) {
                if (movements[order[next]].last >= movements[order[next]].first)
                    covering.push(order[next]);
                ++next;
            }
            while (!covering.empty() && movements[covering.top()].last < at)
                covering.pop();
            const bool more = next < order.size() && movements[order[next]].kind == kind;
            if (covering.empty()) {
                if (!more)
                    break;
                at = movements[order[next]].first; // a stretch no movement covers
                continue;
            }
            const size_t top = covering.top();
            // The latest movement keeps the serials until it ends or a movement starts.
            qint64 end = movements[top].last;
            if (more)
                end = std::min(end, movements[order[next]].first - 1);
            sizes[top] = plus(sizes[top], serialsFromTo(at, end));
            if (end == std::numeric_limits<qint64>::max())
                done = true;
            else
                at = end + 1;
        }
        // Past the kind: skip what is left of it (only after reaching the largest serial).
        while (next < order.size() && movements[order[next]].kind == kind)
            ++next;
    }
    return sizes;
}
