// The stock audit (the stock check's faults grouped into runs of serials) on generated stocks of
// 10k, 100k and 1M tickets, against the floor of the stock check's benchmark: one plain read of
// every ticket row and every movement row, measured in the same iteration. QUILLON_BENCH_TRACE=1
// prints the statements of every audit with their times.
#include "benchsupport.h"
#include "data/dberror.h"
#include "stock/stockaudit.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 3;

Timing audit(TConnection *c)
{
    Timing t;
    t.floorSeconds = timed([&] {
        mustScalar(c, u"select count(custcode)+sum(coalesce(serialid,0)) from Ticketdb"_s);
        mustScalar(c, u"select count(custcode)+sum(Ticklnum-Tickfnum) from Tickserialdb"_s);
    });
    QList<AuditLine> lines;
    t.seconds = timed([&] {
        try {
            traceStep("audit", [&] { lines = auditStock(c, StockCache::company()); });
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            std::abort();
        }
    });
    if (!lines.isEmpty()) {
        std::fprintf(stderr, "the generated stock is not sound: %s\n",
                     qPrintable(auditLineText(lines.first())));
        std::abort();
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Operation stockAudit{"StockAudit", [](TConnection *c) {
                                   Run run;
                                   run.iteration = [c] { return audit(c); };
                                   return run;
                               }};
    return runOperations(argc, argv, {stockAudit}, iterations);
}
