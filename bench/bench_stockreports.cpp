// The agency and holder reports and their detail lists on generated stocks of 10k, 100k and 1M
// tickets (1k, 10k and 100k movements, 2000 agencies): opening a report (the party sums, the
// first party's kinds and the first kind's movements, a screen of each), moving to the next
// party, and opening a detail list (its count and first screen, or its last screen), each
// against its floor measured in the same iteration: one screen of the same rows read raw by the
// engine. Also the standard and the compact print of 20,000 tickets, each once, with its pages.
#include "benchsupport.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "printing/report.h"
#include "reports/stockprints.h"
#include "reports/stockreports.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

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
    TDataSet parties;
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
            lists = std::make_unique<ReportLists>(c, party);
            openPartySums(lists->parties, party);
            readScreen(lists->parties);
            readScreen(lists->kinds);
            readScreen(lists->movements);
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
            if (lists->parties.recNo() >= lists->parties.recordCount())
                lists->parties.first();
            else
                lists->parties.next();
            readScreen(lists->kinds);
            readScreen(lists->movements);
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

// --- prints of 20,000 tickets ------------------------------------------------------------------

constexpr int printTickets = 20000;

void printRemaining(benchmark::State &state, bool compact)
{
    const RemainingTickets tickets{StockParty::Agency, u"AG1"_s, {}, RemainingScope::All};
    TPagedDataSet list(DataMod->MainConnection);
    setRemainingList(list, tickets);
    list.open();
    const QString pdf = cur.apppath + (compact ? u"compact.pdf"_s : u"standard.pdf"_s);
    for (auto _ : state) {
        TStockPrint print(DataMod);
        TReport *report = compact ? print.prepareCompact(tickets, u"bench"_s)
                                  : print.prepareRemaining(&list, u"bench"_s);
        state.counters["pages"] = report->exportToPdf(pdf);
    }
    state.counters["tickets"] = printTickets;
}

// A data module on a stock of exactly 20,000 tickets at one agency, with the templates.
bool preparePrints(const QString &folder)
{
    cur.apppath = folder + u'/';
    QDir(folder).mkpath(u"Reports"_s);
    for (const QString &file : {u"frTickagbackrep.html"_s, u"frzipTickagbackrep.html"_s})
        QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/") + file,
                    cur.apppath + u"Reports/"_s + file);
    attachReports(*new TDataMod());
    ConnectionSettings printDb;
    printDb.database = u"print"_s;
    printDb.apppath = cur.apppath;
    if (!DataMod->MainConnection->open(printDb))
        return false;
    createSchema(DataMod->MainConnection);
    mustExec(DataMod->MainConnection,
             u"with recursive s(n) as (select 0 union all select n+1 from s where n<%1) "
             "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
             "select 1000000000000+n,'K1','H1','AG1',1 from s"_s.arg(printTickets - 1));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the prints lay out text
    cur.companycode = StockCache::company();
    cur.companyname = u"آژانس مسافرتی نمونه"_s;

    // The prints run once each, on SQLite, before the stocks' operations.
    QTemporaryDir printFolder(QDir::currentPath() + u"/quillon-print-XXXXXX"_s);
    try {
        if (!printFolder.isValid() || !preparePrints(printFolder.path()))
            return 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    for (const bool compact : {false, true})
        benchmark::RegisterBenchmark(compact ? "sqlite/Print_Compact_20000"
                                             : "sqlite/Print_Standard_20000",
                                     [compact](benchmark::State &s) { printRemaining(s, compact); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);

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
