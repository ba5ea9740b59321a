// The agency and holder reports and their detail lists on generated stocks of 10k, 100k and 1M
// tickets (1k, 10k and 100k movements, 2000 agencies): opening a report (the party sums, the
// first party's kinds and the first kind's movements, a screen of each), moving to the next
// party, and opening a detail list (its count and first screen, or its last screen), each
// against its floor measured in the same iteration: one screen of the same rows read raw by the
// engine. The detail lists' prints are measured by bench_prints. QUILLON_BENCH_TRACE=1 prints
// the statements of every report opening and party step, each with its time (traceStep).
#include "benchsupport.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "reports/stockreports.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 9;
constexpr int screenRows = 40; // the rows a list shows at once

const QString ticketColumns = u"Ticknum,Tkind,Tickercode,custcode,void,serialid,waysold"_s;
const QString movementColumns =
    u"artid,artdate,Tkind,Tickfnum,Ticklnum,Tnumin,Tnumsend,Tnumback,Tnumout,custcode,"
    "Tickercode,artkind"_s;

// The floor: one screen of rows read raw by the engine, nothing else.
void rawScreen(TConnection *c, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    q.prepare(c->translate(sql + c->dialect().limitClause(screenRows)));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    while (q.next())
        for (int f = 0; f < q.record().count(); ++f)
            benchmark::DoNotOptimize(q.value(f));
}

// The rows a grid shows: a screen from `from`, every column.
void readScreen(TRowSource &rows, int from = 0)
{
    for (int r = from; r < qMin(from + screenRows, rows.recordCount()); ++r)
        for (int f = 0; f < rows.fieldCount(); ++f)
            benchmark::DoNotOptimize(rows.value(r, f));
}

// A report window's three lists, linked as the window links them.
struct ReportLists
{
    TPagedDataSet parties;
    TDataSet kinds;
    TPagedDataSet movements;

    ReportLists(TConnection *c, StockParty party) : parties(c), kinds(c), movements(c)
    {
        setKindSums(kinds, party);
        kinds.setMaster(&parties);
        setMovementList(movements, party);
        movements.setMaster(&kinds);
    }
};

// The movements screen of the lists' current party and kind, read raw.
void rawMovements(TConnection *c, StockParty party, const ReportLists &lists)
{
    if (lists.kinds.isEmpty())
        return;
    const QString code = partyField(party);
    rawScreen(c,
              u"select "_s + movementColumns + u" from Tickserialdb where "_s + code +
                  u"=? and Tkind=? order by Tkind,Tickfnum,artid"_s,
              {lists.kinds.fieldByName(code), lists.kinds.fieldByName(u"Tkind"_s)});
}

Run openReport(TConnection *c, StockParty party)
{
    Run run;
    run.iteration = [c, party] {
        Timing t;
        std::unique_ptr<ReportLists> lists;
        t.seconds = timed([&] {
            traceStep("open", [&] {
                lists = std::make_unique<ReportLists>(c, party);
                openPartySums(lists->parties, party);
                readScreen(lists->parties);
                readScreen(lists->kinds);
                readScreen(lists->movements);
            });
        });
        t.floorSeconds = timed([&] { rawMovements(c, party, *lists); });
        return t;
    };
    return run;
}

Run nextParty(TConnection *c, StockParty party)
{
    auto lists = std::make_shared<ReportLists>(c, party);
    openPartySums(lists->parties, party);
    Run run;
    run.iteration = [c, party, lists] {
        Timing t;
        t.seconds = timed([&] {
            traceStep("next", [&] {
                if (lists->parties.recNo() >= lists->parties.recordCount())
                    lists->parties.first();
                else
                    lists->parties.next();
                readScreen(lists->kinds);
                readScreen(lists->movements);
            });
        });
        t.floorSeconds = timed([&] { rawMovements(c, party, *lists); });
        return t;
    };
    return run;
}

// The party holding the most tickets: the agency (custcode) or the holder whose tickets are
// not delivered back (Tickercode).
QString busiest(TConnection *c, StockParty party)
{
    TDataSet q(c);
    q.setSQL(party == StockParty::Agency
                 ? u"select custcode from Ticketdb where custcode like 'A%' group by custcode "
                   "order by count(*) desc,custcode"_s
                 : u"select Tickercode from Ticketdb where custcode<>Tickercode group by "
                   "Tickercode order by count(*) desc,Tickercode"_s);
    q.open();
    return q.field(0).toString();
}

// The busiest party's largest kind.
QString largestKind(TConnection *c, StockParty party, const QString &code)
{
    TDataSet q(c);
    q.setSQL(u"select Tkind from Ticketdb where "_s + partyField(party) +
             u"=:code group by Tkind order by count(*) desc,Tkind"_s);
    q.setParam(u"code"_s, code);
    q.open();
    return q.field(0).toString();
}

// A detail list's opening: its count and first screen (or, with last, its last screen).
Run openDetail(TConnection *c, StockParty party, bool perKind, RemainingScope scope, bool last)
{
    RemainingTickets tickets{party, busiest(c, party), {}, scope};
    if (perKind)
        tickets.kind = largestKind(c, party, tickets.code);
    QVariantList values{tickets.code};
    QString raw = u"select "_s + ticketColumns + u" from Ticketdb where "_s +
                  (party == StockParty::Agency ? u"custcode=?"_s
                                               : u"Tickercode=? and custcode<>Tickercode"_s);
    if (perKind) {
        raw += u" and Tkind=?"_s;
        values << tickets.kind;
    }
    if (scope == RemainingScope::Unsold)
        raw += u" and waysold=0"_s;
    else if (scope == RemainingScope::Sold)
        raw += u" and waysold>0"_s;
    raw += last ? u" order by Ticknum desc,Tkind desc"_s : u" order by Ticknum,Tkind"_s;
    Run run;
    run.iteration = [c, tickets, raw, values, last] {
        Timing t;
        t.seconds = timed([&] {
            TPagedDataSet list(c);
            setRemainingList(list, tickets);
            list.open();
            if (last) {
                list.last();
                readScreen(list, qMax(0, list.recordCount() - screenRows));
            } else {
                readScreen(list);
            }
        });
        t.floorSeconds = timed([&] { rawScreen(c, raw, values); });
        return t;
    };
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cur.companycode = StockCache::company();

    using P = StockParty;
    using S = RemainingScope;
    const std::vector<Operation> operations = {
        {"AgencyReport_Open", [](TConnection *c) { return openReport(c, P::Agency); }},
        {"AgencyReport_NextAgency", [](TConnection *c) { return nextParty(c, P::Agency); }},
        {"HolderReport_Open", [](TConnection *c) { return openReport(c, P::Holder); }},
        {"HolderReport_NextHolder", [](TConnection *c) { return nextParty(c, P::Holder); }},
        {"AgencyDetail_Open",
         [](TConnection *c) { return openDetail(c, P::Agency, false, S::All, false); }},
        {"AgencyKindDetail_Unsold_Open",
         [](TConnection *c) { return openDetail(c, P::Agency, true, S::Unsold, false); }},
        {"HolderDetail_Open",
         [](TConnection *c) { return openDetail(c, P::Holder, false, S::All, false); }},
        {"HolderDetail_LastScreen",
         [](TConnection *c) { return openDetail(c, P::Holder, false, S::All, true); }},
        {"HolderDetail_Sold_Open",
         [](TConnection *c) { return openDetail(c, P::Holder, false, S::Sold, false); }},
        {"HolderKindDetail_Open",
         [](TConnection *c) { return openDetail(c, P::Holder, true, S::All, false); }},
    };
    return runOperations(argc, argv, operations, iterations);
}
