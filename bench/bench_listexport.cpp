// Export of a 100,000-row movement list (the operations window's paged list, read a page at a
// time) to CSV and XLSX with progress, against floors measured in the same run: the same rows
// and columns read raw by one forward-only query, and that raw read writing plain CSV lines.
// SQLite on a file on disk.
#include "data/connection.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "export/listexport.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The row count is both the size of the generated list and the check on what is read: a full
// export or raw read that returns any other number aborts the run.
constexpr int kRows = 100000;

// The paged list, the export columns and the raw select are all built from this table, so the
// exports and their floors read the same columns in the same order.
const QList<TListColumn> kSource = {{u"artid"_s, u"Tickserialdb.artid"_s},
                                    {u"artdate"_s, u"Tickserialdb.artdate"_s},
                                    {u"Tickercode"_s, u"Tickserialdb.Tickercode"_s},
                                    {u"Tkind"_s, u"Tickserialdb.Tkind"_s},
                                    {u"Tickfnum"_s, u"Tickserialdb.Tickfnum"_s},
                                    {u"Ticklnum"_s, u"Tickserialdb.Ticklnum"_s},
                                    {u"Tnumin"_s, u"Tickserialdb.Tnumin"_s},
                                    {u"tnumsend"_s, u"Tickserialdb.Tnumsend"_s},
                                    {u"tnumback"_s, u"Tickserialdb.Tnumback"_s},
                                    {u"tnumout"_s, u"Tickserialdb.Tnumout"_s},
                                    {u"custcode"_s, u"Tickserialdb.custcode"_s},
                                    {u"custname"_s, u"custdb.custname"_s},
                                    {u"refer"_s, u"Tickserialdb.refer"_s}};
// The inner join drops a movement whose custcode has no custdb row; fill() uses only the three
// codes it inserts, so all kRows rows survive.
const QString kFrom = u"Tickserialdb inner join custdb on Tickserialdb.custcode=custdb.custcode"_s;

void fill(TConnection *c)
{
    createSchema(c);
    // Two of the names hold a comma or double quotes, the characters that need quoting in a CSV
    // cell.
    mustExec(c, u"insert into custdb(custcode,custname,custkind,kindname) values "
                "('CO','شرکت نمونه',0,'x'),('AG1','آژانس بهار, تهران',0,'x'),"
                "('AG2','آژانس \"پرند\"',0,'x')"_s);
    // Each n gets its own block of 500 serials: n=1 runs from 6512345000500 to 6512345000999 and
    // n=2 starts at 6512345001000. The remainder by 3 picks the rest together: n=3 is CO with
    // artkind 11 and Tnumin 500, n=1 is AG1 with artkind 21 and Tnumsend 500.
    mustExec(c,
             u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
             "artkind,Tnumin,Tnumsend,refer) "
             "with recursive s(n) as (select 1 union all select n + 1 from s where n < %1) "
             "select n, '1403/05/01', 'K1', 'H1', case n % 3 when 0 then 'CO' when 1 then 'AG1' "
             "else 'AG2' end, 6512345000000 + n * 500, 6512345000499 + n * 500, "
             "case n % 3 when 0 then 11 else 21 end, case n % 3 when 0 then 500 else 0 end, "
             "case n % 3 when 0 then 0 else 500 end, 'R' || (n % 97) from s"_s.arg(kRows));
}

QList<ExportColumn> columns()
{
    QList<ExportColumn> out;
    for (const TListColumn &c : kSource)
        out.append({c.field, c.field, 80});
    return out;
}

void exportTo(benchmark::State &state, TConnection *c, const QString &folder, ExportFormat f)
{
    TPagedDataSet list(c);
    list.setSource(kSource, kFrom);
    // Must stay the same order as in rawSelect(), or the export and its floor would no longer do
    // the same sorting.
    list.setOrder({TOrderKey(u"artid"_s)});
    ExportRequest r;
    r.format = f;
    r.fileName = folder + (f == ExportFormat::Csv ? u"list.csv"_s : u"list.xlsx"_s);
    r.sheetName = u"فهرست"_s;
    r.columns = columns();
    qint64 told = 0;
    // Counts its calls over all iterations; the total is divided by the iteration count below to
    // give the steps of one export.
    r.progress = [&told](qint64, qint64) {
        ++told;
        return true;
    };
    for (auto _ : state) {
        // Opening and closing are timed with the export, as each raw read is timed with running
        // its query.
        list.open();
        if (exportList(list, r) != kRows)
            std::abort();
        list.close();
    }
    state.counters["progress_steps"] = double(told) / double(state.iterations());
    state.counters["file_MB"] = double(QFile(r.fileName).size()) / 1e6;
}

// Result column i is kSource entry i, which lets the readers loop by index.
QString rawSelect()
{
    QStringList cols;
    for (const TListColumn &c : kSource)
        cols << c.expression;
    return u"select "_s + cols.join(u',') + u" from "_s + kFrom + u" order by Tickserialdb.artid"_s;
}

void rawRead(benchmark::State &state, TConnection *c)
{
    for (auto _ : state) {
        QSqlQuery q(c->database());
        // Set before exec, so that Qt need not keep rows already passed and the floor carries no
        // cost of caching them.
        q.setForwardOnly(true);
        if (!q.exec(rawSelect()))
            std::abort();
        int rows = 0;
        while (q.next()) {
            // Keeps the compiler from discarding a value that nothing else uses.
            for (int i = 0; i < int(kSource.size()); ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kRows)
            std::abort();
    }
}

// Cells are joined as they are, without quoting, so this floor holds only the read, the conversion
// to text and the write.
void rawCsv(benchmark::State &state, TConnection *c, const QString &folder)
{
    for (auto _ : state) {
        // Opening for writing truncates the file, and its destructor flushes and closes it within
        // the same timed iteration.
        QFile out(folder + u"raw.csv"_s);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        if (!q.exec(rawSelect()))
            std::abort();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < int(kSource.size()); ++i)
                cells << q.value(i).toString();
            out.write(cells.join(u',').toUtf8() + "\r\n");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString base = qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::currentPath());
    // Declared before the connection and so destroyed after it: the folder is removed only once
    // the connection object is gone.
    QTemporaryDir dir(base + u"/quillon-bench-XXXXXX"_s);
    if (!dir.isValid())
        return 1;
    const QString folder = dir.path() + u'/';
    TConnection connection(u"bench"_s);
    ConnectionSettings settings;
    settings.backend = Backend::Sqlite;
    settings.apppath = folder;
    settings.database = u"export"_s;
    if (!connection.open(settings)) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.errors().join(u' ')));
        return 1;
    }
    // Filled once, outside any timing; the benchmarks only read these rows and can share them.
    fill(&connection);
    TConnection *c = &connection;
    // The registered lambdas run later, inside RunSpecifiedBenchmarks, so the connection behind
    // the captured pointer has to live until that returns.
    benchmark::RegisterBenchmark("sqlite/Floor_RawRead100k", [c](benchmark::State &s) {
        rawRead(s, c);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sqlite/Floor_RawReadPlainCsv100k", [c,
                                                                      folder](benchmark::State &s) {
        rawCsv(s, c, folder);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sqlite/ExportCsv100k", [c, folder](benchmark::State &s) {
        exportTo(s, c, folder, ExportFormat::Csv);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sqlite/ExportXlsx100k", [c, folder](benchmark::State &s) {
        exportTo(s, c, folder, ExportFormat::Xlsx);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
