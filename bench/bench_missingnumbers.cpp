// The missing-number report on generated stocks of 10k, 100k and 1M tickets: the gaps of every
// kind and holder, and the figures of the whole serial range of the kind with the most tickets,
// each against a floor measured in the same iteration: the entries read in the order the gaps
// need, and the range's tickets counted per present holder (the rows the figures must read).
#include "benchsupport.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "reports/missingnumbers.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 5;

void mustRun(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        std::abort();
    }
}

Timing gaps(TConnection *c)
{
    Timing t;
    t.floorSeconds = timed([&] {
        TDataSet entries(c);
        entries.setSQL(u"select Tkind,Tickercode,Tickfnum,Ticklnum from Tickserialdb "
                       "where artkind=11 order by Tkind,Tickercode,Tickfnum"_s);
        mustRun([&] { entries.open(); });
    });
    TDataSet ds(c);
    t.seconds = timed([&] { mustRun([&] { openSerialGaps(ds); }); });
    return t;
}

// The kind with the most tickets, from its lowest serial to its highest.
SerialRange largestKind(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select Tkind, min(Ticknum) as f, max(Ticknum) as l from Ticketdb group by Tkind "
             "order by count(*) desc, Tkind"_s);
    mustRun([&] { q.open(); });
    q.first();
    return {q.field(0).toString(), q.field(1).toLongLong(), q.field(2).toLongLong()};
}

Timing figures(TConnection *c, const SerialRange &range)
{
    Timing t;
    qint64 tickets = 0;
    t.floorSeconds = timed([&] {
        TDataSet q(c);
        q.setSQL(u"select custcode, count(*) as n from Ticketdb where Tkind=:k and Ticknum "
                 "between :f and :l group by custcode"_s);
        q.setParam(u"k"_s, range.tkind);
        q.setParam(u"f"_s, QVariant::fromValue(range.first));
        q.setParam(u"l"_s, QVariant::fromValue(range.last));
        mustRun([&] { q.open(); });
        for (int row = 0; row < q.recordCount(); ++row)
            tickets += q.value(row, 1).toLongLong();
    });
    TDataSet ds(c);
    qint64 total = 0;
    t.seconds = timed([&] {
        mustRun([&] { openRangeFigures(ds, range, StockCache::company()); });
        for (int row = 0; row < ds.recordCount(); ++row)
            total += ds.value(row, ds.fieldIndex(u"tickets"_s)).toLongLong();
    });
    const qint64 missing = ds.value(ds.recordCount() - 1, ds.fieldIndex(u"tickets"_s)).toLongLong();
    if (total != range.size() || missing != range.size() - tickets) {
        std::fprintf(stderr, "the figures do not add up\n");
        std::abort();
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Operation gapList{"Gaps", [](TConnection *c) {
                                Run run;
                                run.iteration = [c] { return gaps(c); };
                                return run;
                            }};
    const Operation rangeFigures{"FiguresOfLargestKind", [](TConnection *c) {
                                     const SerialRange range = largestKind(c);
                                     Run run;
                                     run.iteration = [c, range] { return figures(c, range); };
                                     return run;
                                 }};
    return runOperations(argc, argv, {gapList, rangeFigures}, iterations);
}
