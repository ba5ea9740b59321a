// The stock check (stockViolations) on generated stocks of 10k, 100k and 1M tickets (a tenth
// as many movements), against a floor measured in the same iteration: one plain read of every
// ticket row and every movement row, which any check of every ticket must at least make.
#include "base/datau.h"
#include "benchsupport.h"
#include "data/dberror.h"
#include "stock/stockcheck.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 5;

Timing check(TConnection *c)
{
    Timing t;
    t.floorSeconds = timed([&] {
        mustScalar(c, u"select count(custcode)+sum(coalesce(serialid,0)) from Ticketdb"_s);
        mustScalar(c, u"select count(custcode)+sum(Ticklnum-Tickfnum) from Tickserialdb"_s);
    });
    QStringList violations;
    t.seconds = timed([&] {
        try {
            violations = stockViolations(c, StockCache::company());
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            std::abort();
        }
    });
    if (!violations.isEmpty()) {
        std::fprintf(stderr, "the generated stock is not sound: %s\n",
                     qPrintable(violations.first()));
        std::abort();
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Operation stockCheck{"StockCheck", [](TConnection *c) {
                                   Run run;
                                   run.iteration = [c] { return check(c); };
                                   return run;
                               }};
    return runOperations(argc, argv, {stockCheck}, iterations);
}
