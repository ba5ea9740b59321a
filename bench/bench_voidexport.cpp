// Export of the void list (every unsold ticket, as the void window lists them: opened at its
// first ticket and counted on demand) to CSV and XLSX on the generated stocks of 10k, 100k and
// 1M tickets, each against its floor measured in the same iteration: the same rows and columns
// read raw by the engine in one forward-only statement in the list's order, every value
// touched. The export reads every row from one consistent read (TWholeList) and writes all of
// them, whatever the grid has counted. Beside it, the read alone (WholeRead) and what any
// reader sharing the connection must do on PostgreSQL (HeldBatches).
#include "benchsupport.h"

#include "data/connection.h"
#include "data/pageddataset.h"
#include "data/wholelist.h"
#include "export/listexport.h"
#include "stock/voidticket.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 3;

// The void window's columns, as its grid shows them.
const QList<ExportColumn> voidColumns = {{u"Ticknum"_s, u"شماره"_s, 96},
                                         {u"Tkind"_s, u" "_s, 55},
                                         {u"custcode"_s, u"آژانس"_s, 63},
                                         {u"void"_s, u"ابطال"_s, 55}};

qint64 rawRead(TConnection *c)
{

    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    if (!q.exec(u"select Ticknum,Tkind,void,Ticketdb.custcode from Ticketdb where waysold=0 "
                "order by Ticknum,Tkind"_s)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    qint64 rows = 0;
    while (q.next()) {
        for (int i = 0; i < 4; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

Operation voidExport(const char *name, ExportFormat format)
{
    return {
        name, [format](TConnection *c) {
            auto folder = std::make_shared<QTemporaryDir>(
                qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::currentPath()) +
                u"/quillon-export-XXXXXX"_s);
            const qint64 unsold = mustScalar(c, u"select count(*) from Ticketdb where waysold=0"_s);
            Run run;
            run.iteration = [c, folder, format, unsold] {
                TPagedDataSet list(c);
                setVoidListSource(list);
                list.open();
                ExportRequest r;
                r.format = format;
                r.fileName =
                    folder->filePath(format == ExportFormat::Csv ? u"void.csv"_s : u"void.xlsx"_s);
                r.sheetName = u"بليتهاي ابطال شده"_s;
                r.columns = voidColumns;
                r.progress = [](qint64, qint64) { return true; };
                Timing t;
                qint64 written = 0;
                t.seconds = timed([&] { written = exportList(list, r); });
                if (written != unsold) {
                    std::fprintf(stderr, "wrote %lld of %lld unsold tickets\n",
                                 static_cast<long long>(written), static_cast<long long>(unsold));
                    std::abort();
                }
                qint64 read = 0;
                t.floorSeconds = timed([&] { read = rawRead(c); });
                if (read != unsold)
                    std::abort();
                return t;
            };
            return run;
        }};
}

// What any reader of the whole list must do on PostgreSQL while other statements may run on the
// same connection between its rows (a window's grid painting): the rows fetched from a cursor
// inside one read-only transaction in batches of 20,000, each batch held until it is read
// (the driver reads a forward-only result as it comes, and no other statement may run before
// it ends); on SQLite, where statements run side by side, the raw read itself.
qint64 heldBatches(TConnection *c)
{
    if (c->dialect().backend() != Backend::Postgres)
        return rawRead(c);
    const auto run = [c](const QString &sql) {
        QSqlQuery q(c->database());
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            std::abort();
        }
    };
    run(u"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s);
    run(u"DECLARE floor_rows NO SCROLL CURSOR FOR select Ticknum,Tkind,void,Ticketdb.custcode "
        "from Ticketdb where waysold=0 order by Ticknum,Tkind"_s);
    qint64 rows = 0;
    QVariantList held;
    for (;;) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        if (!q.exec(u"FETCH FORWARD 20000 FROM floor_rows"_s))
            std::abort();
        held.resize(0);
        while (q.next())
            for (int i = 0; i < 4; ++i)
                held << q.value(i);
        for (const QVariant &v : std::as_const(held))
            benchmark::DoNotOptimize(v);
        if (held.isEmpty())
            break;
        rows += held.size() / 4;
    }
    run(u"COMMIT"_s);
    return rows;
}

Operation heldBatchesRead()
{
    return {"HeldBatches", [](TConnection *c) {
                Run run;
                run.iteration = [c] {
                    Timing t;
                    t.seconds = timed([&] { heldBatches(c); });
                    t.floorSeconds = timed([&] { rawRead(c); });
                    return t;
                };
                return run;
            }};
}

// The part of an export that reads: every row through TWholeList (counted first, then read
// inside one consistent read: on PostgreSQL on a connection of its own in the read's snapshot),
// every value touched.
Operation wholeRead()
{
    return {"WholeRead", [](TConnection *c) {
                Run run;
                run.iteration = [c] {
                    TPagedDataSet list(c);
                    setVoidListSource(list);
                    list.open();
                    Timing t;
                    t.seconds = timed([&] {
                        TWholeList rows(list);
                        while (rows.next())
                            for (int i = 0; i < 4; ++i)
                                benchmark::DoNotOptimize(rows.value(i));
                    });
                    t.floorSeconds = timed([&] { rawRead(c); });
                    return t;
                };
                return run;
            }};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runOperations(argc, argv,
                         {heldBatchesRead(), wholeRead(),
                          voidExport("VoidListCsv", ExportFormat::Csv),
                          voidExport("VoidListXlsx", ExportFormat::Xlsx)},
                         iterations);
}
