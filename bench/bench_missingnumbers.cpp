// The missing-number report at 1,000,000 tickets: the gaps of 2,000 received ranges (200 ranges
// left out, so 198 gaps) and the figures of a range, against floors of the same run: the
// entries read raw in the order the gaps need, and a count of the range's tickets by index.
// SQLite on a file on disk; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER are set.
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/schemaloader.h"
#include "reports/missingnumbers.h"

#include "benchdb.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBase = 1000000000000;
constexpr int kRanges = 2200; // every 11th is never received
constexpr int kRangeLength = 500;
constexpr qint64 kTickets = qint64(kRanges) * kRangeLength * 10 / 11;

void exec(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)),
                     qPrintable(q.lastError().text()));
        std::abort();
    }
}

void fill(TConnection *c)
{
    createSchema(c);
    exec(c, u"insert into custdb(custcode,custname,custkind,kindname) values ('K1','نوع',0,'x'),"
            "('H1','صاحب امتياز يک',1,'x'),('H2','صاحب امتياز دو',1,'x'),('AG1','آژانس',0,'x'),"
            "('AG2','آژانس دو',0,'x'),('CO','شرکت',0,'x')"_s);
    exec(c, u"BEGIN"_s);
    const QString ranges = u"with recursive s(i) as (select 0 union all select i + 1 from s "
                           "where i < %1) "_s.arg(kRanges - 1);
    exec(c, u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
            "artkind,Tnumin) "_s +
                ranges +
                u"select i + 1, '1403/01/01', 'K1', case when i < %1 then 'H1' else 'H2' end, "
                "'CO', %2 + i * %3, %2 + i * %3 + %3 - 1, 11, %3 from s where i %% 11 <> 10"_s
                    .arg(kRanges / 2)
                    .arg(kBase)
                    .arg(kRangeLength)
                    .replace(u"%%"_s, u"%"_s));
    exec(c, u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,waysold,void) "
            "with recursive s(n) as (select 0 union all select n + 1 from s where n < %1) "
            "select %2 + n, 'K1', case when n / %3 < %4 then 'H1' else 'H2' end, "
            "case n %% 7 when 0 then 'AG1' when 1 then 'AG2' else 'CO' end, n / %3 + 1, 21, "
            "case when n %% 97 = 0 then 1 else 0 end, case when n %% 101 = 0 then 1 else 0 end "
            "from s where (n / %3) %% 11 <> 10"_s.arg(qint64(kRanges) * kRangeLength - 1)
                .arg(kBase)
                .arg(kRangeLength)
                .arg(kRanges / 2)
                .replace(u"%%"_s, u"%"_s));
    exec(c, u"COMMIT"_s);
    exec(c, u"ANALYZE"_s);
}

void gaps(benchmark::State &state, TConnection *c)
{
    TDataSet ds(c);
    for (auto _ : state) {
        openSerialGaps(ds);
        // The last range of each holder is one never received: no gap follows it.
        if (ds.recordCount() != kRanges / 11 - 2)
            std::abort();
    }
}

void rawEntries(benchmark::State &state, TConnection *c)
{
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.exec(u"select Tkind,Tickercode,Tickfnum,Ticklnum from Tickserialdb where artkind=11 "
               "order by Tkind,Tickercode,Tickfnum"_s);
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < 4; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kRanges * 10 / 11)
            std::abort();
    }
}

SerialRange wholeRange()
{
    return {u"K1"_s, kBase, kBase + qint64(kRanges) * kRangeLength - 1};
}

void figures(benchmark::State &state, TConnection *c, const SerialRange &range, qint64 expected)
{
    TDataSet ds(c);
    for (auto _ : state) {
        openRangeFigures(ds, range, u"CO"_s);
        qint64 total = 0;
        for (int row = 0; row < ds.recordCount(); ++row)
            total += ds.value(row, ds.fieldIndex(u"tickets"_s)).toLongLong();
        if (total != range.size())
            std::abort();
        if (ds.value(ds.recordCount() - 1, ds.fieldIndex(u"tickets"_s)).toLongLong() !=
            range.size() - expected)
            std::abort();
    }
}

void countFloor(benchmark::State &state, TConnection *c, const SerialRange &range, qint64 expected)
{
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.prepare(u"select count(*) from Ticketdb where Tkind=:k and Ticknum between :f and :l"_s);
        q.bindValue(u":k"_s, range.tkind);
        q.bindValue(u":f"_s, QVariant::fromValue(range.first));
        q.bindValue(u":l"_s, QVariant::fromValue(range.last));
        if (!q.exec() || !q.next() || q.value(0).toLongLong() != expected)
            std::abort();
    }
}

// The rows the figures must read: the range's tickets grouped by who holds them now.
void groupFloor(benchmark::State &state, TConnection *c, const SerialRange &range)
{
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.prepare(u"select custcode, count(*) from Ticketdb where Tkind=:k and Ticknum between "
                  ":f and :l group by custcode"_s);
        q.bindValue(u":k"_s, range.tkind);
        q.bindValue(u":f"_s, QVariant::fromValue(range.first));
        q.bindValue(u":l"_s, QVariant::fromValue(range.last));
        if (!q.exec())
            std::abort();
        qint64 total = 0;
        while (q.next())
            total += q.value(1).toLongLong();
        if (total != kTickets)
            std::abort();
    }
}

void registerAll(const char *backend, TConnection *c)
{
    const auto name = [backend](const char *what) { return std::string(backend) + "/" + what; };
    const SerialRange whole = wholeRange();
    const SerialRange one{u"K1"_s, kBase + 7 * kRangeLength, kBase + 8 * kRangeLength - 1};
    benchmark::RegisterBenchmark(name("Floor_RawEntries2000").c_str(),
                                 [c](benchmark::State &s) { rawEntries(s, c); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Gaps_1M").c_str(), [c](benchmark::State &s) { gaps(s, c); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Floor_CountRange_1M").c_str(), [c, whole](auto &s) {
        countFloor(s, c, whole, kTickets);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Floor_GroupByHolderNow_1M").c_str(),
                                 [c, whole](auto &s) { groupFloor(s, c, whole); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Figures_Range_1M").c_str(), [c, whole](auto &s) {
        figures(s, c, whole, kTickets);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Floor_CountRange_500").c_str(), [c, one](auto &s) {
        countFloor(s, c, one, kRangeLength);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("Figures_Range_500").c_str(), [c, one](auto &s) {
        figures(s, c, one, kRangeLength);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::currentPath());
    QTemporaryDir folder(base + u"/quillon-bench-XXXXXX"_s);
    if (!folder.isValid())
        return 1;
    ConnectionSettings sqlite;
    sqlite.database = u"missing"_s;
    sqlite.apppath = folder.path() + u'/';
    auto sqliteConnection = std::make_unique<TConnection>(u"benchSqlite"_s);
    if (!sqliteConnection->open(sqlite))
        return 1;
    benchdb::PostgresDatabase pg;
    std::unique_ptr<TConnection> pgConnection;
    try {
        fill(sqliteConnection.get());
        registerAll("sqlite", sqliteConnection.get());
        if (pg.create()) {
            pgConnection = std::make_unique<TConnection>(u"benchPostgres"_s);
            if (!pgConnection->open(pg.settings()))
                return 1;
            fill(pgConnection.get());
            registerAll("postgres", pgConnection.get());
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (pgConnection)
        pgConnection->close();
    return 0;
}
