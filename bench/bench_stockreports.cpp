// Opening the agency and holder reports and their detail lists on stocks of 10k, 100k and 1M
// tickets, against a raw read of one screen of ticket rows (the floor), measured in the same
// run; and the compact print of 20,000 tickets against the standard one. SQLite on a file on
// disk; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set.
// QUILLON_BENCH_MAX_TICKETS caps the stock sizes (e.g. 100000 for a quick run).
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
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int screenRows = 40; // the rows a list shows at once

// A stock of `tickets` blank tickets in blocks of 100 of one kind: each block entered (11),
// 60 tickets sent to agencies in ranges of 10 (21), 10 of them returned (31), 10 delivered back
// (41). 50 kinds; 20 holders, of which H1 owns half the kinds (a main holder: 45% of the
// stock is its, not delivered back); one agency per 500 tickets, at most 2,000; ten movements
// per block (100,000 movements at 1M tickets). Every tenth ticket sent is sold.
void generateStock(TConnection *c, qint64 tickets)
{
    const qint64 blocks = tickets / 100;
    const qint64 agencies = qBound(qint64(20), tickets / 500, qint64(2000));
    const QString kind = u"'K'||cast(%1%50 as varchar(5))"_s;
    const QString holder = u"(case when %1%50<25 then 'H1' else 'H'||cast(2+(%1%50)%19 as "
                           "varchar(5)) end)"_s;
    const QString agency =
        u"('A'||cast(1+((%1*7+%2)%"_s + QString::number(agencies) + u") as varchar(5)))"_s;
    const QString base = u"(100000000+(%1/50)*100)"_s;
    const auto numbers = [](const QString &name, qint64 count) {
        return u"%1(n) as (select 0 union all select n+1 from %1 where n<%2)"_s.arg(name).arg(
            count - 1);
    };

    benchExec(c, u"with recursive "_s + numbers(u"a"_s, agencies) +
                     u" insert into custdb(custcode,custname,custkind) select 'A'||cast(n+1 as "
                     "varchar(5)),'آژانس '||cast(n+1 as varchar(5)),0 from a"_s);
    benchExec(c, u"with recursive "_s + numbers(u"h"_s, 20) +
                     u" insert into custdb(custcode,custname,custkind) select 'H'||cast(n+1 as "
                     "varchar(5)),'صاحب امتياز '||cast(n+1 as varchar(5)),1 from h"_s);
    benchExec(c, u"with recursive "_s + numbers(u"k"_s, 50) +
                     u" insert into custdb(custcode,custname,custkind) select 'K'||cast(n as "
                     "varchar(5)),'نوع '||cast(n as varchar(5)),3 from k"_s);

    const QString b = u"b.n"_s;
    const QString m = u"j.n"_s;
    const QString first = u"(case when %2 between 1 and 6 then %1+10*(%2-1) when %2=8 then %1+10 "
                          "when %2=9 then %1+60 else %1 end)"_s.arg(base.arg(b), m);
    const QString length =
        u"(case when %1=0 then 100 when %1 between 1 and 6 or %1=9 then 10 else 5 end)"_s.arg(m);
    benchExec(c, u"with recursive "_s + numbers(u"b"_s, blocks) + u","_s + numbers(u"j"_s, 10) +
                     u" insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
                     "Ticklnum,artkind,Tnumin,Tnumsend,Tnumback,Tnumout,refer) select "_s +
                     b + u"*10+"_s + m + u"+1,'1403/01/01',"_s + kind.arg(b) + u","_s +
                     holder.arg(b) + u",(case when "_s + m + u" between 1 and 6 then "_s +
                     agency.arg(b, m + u"-1"_s) + u" when "_s + m + u"=7 then "_s +
                     agency.arg(b, u"0"_s) + u" when "_s + m + u"=8 then "_s +
                     agency.arg(b, u"1"_s) + u" else 'CO' end),"_s + first + u","_s + first +
                     u"+"_s + length + u"-1,(case when "_s + m + u"=0 then 11 when "_s + m +
                     u" between 1 and 6 then 21 when "_s + m +
                     u" in (7,8) then 31 else 41 end),"
                     "(case when "_s +
                     m + u"=0 then 100 else 0 end),(case when "_s + m +
                     u" between 1 and 6 then 10 else 0 end),(case when "_s + m +
                     u" in (7,8) then 5 else 0 end),(case when "_s + m +
                     u"=9 then 10 else 0 end),'' from b cross join j"_s);

    const QString tb = u"(t.n/100)"_s;
    const QString ti = u"(t.n%100)"_s;
    benchExec(c, u"with recursive "_s + numbers(u"t"_s, blocks * 100) +
                     u" insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,"
                     "waysold,void) select "_s +
                     base.arg(tb) + u"+"_s + ti + u","_s + kind.arg(tb) + u","_s + holder.arg(tb) +
                     u",(case when "_s + ti + u"<5 or "_s + ti +
                     u" between 10 and 14 then 'CO' "
                     "when "_s +
                     ti + u"<60 then "_s + agency.arg(tb, ti + u"/10"_s) + u" when "_s + ti +
                     u"<70 then "_s + holder.arg(tb) + u" else 'CO' end),"_s + tb +
                     u"*10+1,21,(case when "_s + ti + u"<60 and "_s + ti +
                     u"%10=3 then 1 else 0 end),0 from t"_s);
    benchExec(c, c->dialect().backend() == Backend::Postgres ? u"vacuum analyze"_s : u"analyze"_s);
}

// The rows a grid shows on opening: the first screen, every column.
void readScreen(TRowSource &rows, int from = 0)
{
    for (int r = from; r < qMin(from + screenRows, rows.recordCount()); ++r)
        for (int f = 0; f < rows.fieldCount(); ++f)
            benchmark::DoNotOptimize(rows.value(r, f));
}

// The floor: one screen of an agency's tickets read raw by the engine, nothing else.
void floorScreen(benchmark::State &state, TConnection *c, const QString &agency)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    q.prepare(u"select Ticknum,Tkind,Tickercode,custcode,void,serialid,waysold from Ticketdb "
              "where custcode=:a order by Ticknum,Tkind limit 40"_s);
    for (auto _ : state) {
        q.bindValue(u":a"_s, agency);
        if (!q.exec())
            std::abort();
        while (q.next())
            for (int f = 0; f < 7; ++f)
                benchmark::DoNotOptimize(q.value(f));
        q.finish();
    }
}

// A report window's three lists, linked as the window links them; the party sums not read yet.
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

// A report window's opening: the party sums, the first party's kinds and the first kind's
// movements, a screen of each.
void openReport(benchmark::State &state, TConnection *c, StockParty party)
{
    for (auto _ : state) {
        ReportLists lists(c, party);
        openPartySums(lists.parties, party);
        readScreen(lists.parties);
        readScreen(lists.kinds);
        readScreen(lists.movements);
        state.counters["parties"] = lists.parties.recordCount();
    }
}

// Moving down the party list: the next party's kinds and movements read again.
void nextParty(benchmark::State &state, TConnection *c, StockParty party)
{
    ReportLists lists(c, party);
    openPartySums(lists.parties, party);
    for (auto _ : state) {
        if (lists.parties.recNo() >= lists.parties.recordCount())
            lists.parties.first();
        else
            lists.parties.next();
        readScreen(lists.kinds);
        readScreen(lists.movements);
    }
}

// A detail list's opening: its count and its first screen; `last` jumps to its end as well.
void openDetail(benchmark::State &state, TConnection *c, RemainingTickets tickets, bool last)
{
    for (auto _ : state) {
        TPagedDataSet list(c);
        setRemainingList(list, tickets);
        list.open();
        readScreen(list);
        if (last) {
            list.last();
            readScreen(list, qMax(0, list.recordCount() - screenRows));
        }
        state.counters["tickets"] = list.recordCount();
    }
}

// The agency holding the most tickets, as a user would open it.
QString biggestAgency(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select custcode,count(*) as n from Ticketdb where custcode like 'A%' group by "
             "custcode order by count(*) desc,custcode"_s);
    q.open();
    return q.fieldByName(u"custcode"_s).toString();
}

void registerStock(const std::string &prefix, TConnection *c)
{
    const QString agency = biggestAgency(c);
    const auto add = [&prefix](const char *name, auto run) {
        benchmark::RegisterBenchmark((prefix + "/" + name).c_str(), run)
            ->Unit(benchmark::kMillisecond);
    };
    add("Floor_RawScreenOfTickets",
        [c, agency](benchmark::State &s) { floorScreen(s, c, agency); });
    add("AgencyReport_Open", [c](benchmark::State &s) { openReport(s, c, StockParty::Agency); });
    add("AgencyReport_NextAgency",
        [c](benchmark::State &s) { nextParty(s, c, StockParty::Agency); });
    add("HolderReport_Open", [c](benchmark::State &s) { openReport(s, c, StockParty::Holder); });
    add("HolderReport_NextHolder",
        [c](benchmark::State &s) { nextParty(s, c, StockParty::Holder); });
    add("AgencyDetail_Open", [c, agency](benchmark::State &s) {
        openDetail(s, c, {StockParty::Agency, agency, {}, RemainingScope::All}, false);
    });
    add("AgencyKindDetail_Unsold_Open", [c, agency](benchmark::State &s) {
        openDetail(s, c, {StockParty::Agency, agency, u"K0"_s, RemainingScope::Unsold}, false);
    });
    add("MainHolderDetail_Open", [c](benchmark::State &s) {
        openDetail(s, c, {StockParty::Holder, u"H1"_s, {}, RemainingScope::All}, false);
    });
    add("MainHolderDetail_OpenAndLastScreen", [c](benchmark::State &s) {
        openDetail(s, c, {StockParty::Holder, u"H1"_s, {}, RemainingScope::All}, true);
    });
    add("MainHolderSold_Open", [c](benchmark::State &s) {
        openDetail(s, c, {StockParty::Holder, u"H1"_s, {}, RemainingScope::Sold}, false);
    });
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
        report->readBandRows();
        state.counters["pages"] = report->exportToPdf(pdf);
    }
    state.counters["tickets"] = printTickets;
}

void copyTemplates(const QString &folder)
{
    QDir(folder).mkpath(u"Reports"_s);
    for (const QString &file : {u"frTickagbackrep.html"_s, u"frzipTickagbackrep.html"_s})
        QFile::copy(QStringLiteral(QUILLON_SOURCE_DIR "/install/Reports/") + file,
                    folder + u"Reports/"_s + file);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the prints lay out text
    cur.companycode = u"CO"_s;
    cur.companyname = u"آژانس مسافرتی نمونه"_s;

    const std::unique_ptr<QTemporaryDir> folder = benchFolder();
    const qint64 cap = qEnvironmentVariableIsEmpty("QUILLON_BENCH_MAX_TICKETS")
                           ? 1000000
                           : qEnvironmentVariable("QUILLON_BENCH_MAX_TICKETS").toLongLong();
    std::vector<std::unique_ptr<TConnection>> connections;
    std::vector<std::unique_ptr<PostgresDatabase>> pgDatabases;
    try {
        for (qint64 size : {10000, 100000, 1000000}) {
            if (size > cap)
                continue;
            const std::string tag = std::to_string(size / 1000) + "k";
            ConnectionSettings sqlite;
            sqlite.database = u"stock%1"_s.arg(size);
            sqlite.apppath = folder->path() + u'/';
            auto lite = std::make_unique<TConnection>(u"sqlite%1"_s.arg(size));
            if (!lite->open(sqlite))
                return 1;
            createSchema(lite.get());
            generateStock(lite.get(), size);
            registerStock("sqlite/" + tag, lite.get());
            connections.push_back(std::move(lite));

            auto pg = std::make_unique<PostgresDatabase>();
            if (pg->create(u"_%1"_s.arg(size))) {
                auto conn = std::make_unique<TConnection>(u"postgres%1"_s.arg(size));
                if (!conn->open(pg->settings()))
                    return 1;
                createSchema(conn.get());
                generateStock(conn.get(), size);
                registerStock("postgres/" + tag, conn.get());
                connections.push_back(std::move(conn));
                pgDatabases.push_back(std::move(pg));
            }
        }

        // The prints, on the data module as the windows use it.
        cur.apppath = folder->path() + u"/print/"_s;
        QDir().mkpath(cur.apppath);
        copyTemplates(cur.apppath);
        attachReports(*new TDataMod());
        ConnectionSettings printDb;
        printDb.database = u"print"_s;
        printDb.apppath = cur.apppath;
        if (!DataMod->MainConnection->open(printDb))
            return 1;
        createSchema(DataMod->MainConnection);
        benchExec(DataMod->MainConnection,
                  u"with recursive s(n) as (select 0 union all select n+1 from s where n<%1) "
                  "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
                  "select 1000000000000+n,'K1','H1','AG1',1 from s"_s.arg(printTickets - 1));
        for (const bool compact : {false, true})
            benchmark::RegisterBenchmark(
                compact ? "sqlite/Print_Compact_20000" : "sqlite/Print_Standard_20000",
                [compact](benchmark::State &s) { printRemaining(s, compact); })
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    } catch (const ReportError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
