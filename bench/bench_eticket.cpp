// E-ticket allocation at the size of a large agency, each figure against a floor measured in
// the same run:
// - allocating 10,000 and 100,000 numbers through the allocation recorder (checks, allocation
//   row and number rows in batches, one transaction under the stock's lock) against the same
//   rows written by one set-based statement in one transaction;
// - opening the e-ticket window on 10,000 allocations / 5,000,000 numbers (filter lists, the
//   count and the last screen of the list, painted) against the same screen read raw.
// SQLite on a file on disk; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER are set.
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/transaction.h"
#include "eticket/Eticketu.h"
#include "eticket/allocation.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;
using bench::exec;

namespace {

// The numbers the allocation benchmarks write (and delete again between iterations).
constexpr qint64 allocationBase = 1000000;
// The large stock the window opens on: allocations of 500 numbers from here on.
constexpr qint64 stockBase = 10000000;
constexpr int stockAllocations = 10000;
constexpr int numbersPerAllocation = 500;

AllocationForm allocationForm(qint64 count)
{
    AllocationForm f;
    f.date = u"1403/01/05"_s;
    f.receiverKind = rkCustomer;
    f.firstNumber = QString::number(allocationBase);
    f.lastNumber = QString::number(allocationBase + count - 1);
    f.receiver = u"AG1"_s;
    f.receiverName = u"a customer"_s;
    return f;
}

void clearAllocated(TConnection *c)
{
    const QString range = u" between %1 and %2"_s.arg(allocationBase).arg(stockBase - 1);
    exec(c, u"delete from Eticketdb where Ticknum"_s + range);
    exec(c, u"delete from Etickserialdb where Efnum"_s + range);
}

void insertAllocationRow(TCommand &cmd, qint64 count)
{
    cmd.execute(u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum)values "
                "('1403/01/05','AG1',:f,:l)"_s,
                {{u"f"_s, qint32(allocationBase)}, {u"l"_s, qint32(allocationBase + count - 1)}});
}

// Times `write` once per iteration; the numbers it wrote are deleted again between iterations,
// outside the time.
template <typename Write> void eachFromEmpty(benchmark::State &state, TConnection *c, Write write)
{
    clearAllocated(c);
    for (auto _ : state) {
        write();
        state.PauseTiming();
        clearAllocated(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void allocate(benchmark::State &state, TConnection *c)
{
    bench::QuietPrompt yes(true); // the size question above 10,000 numbers
    AllocationRecorder recorder(c, yes);
    const AllocationForm form = allocationForm(state.range(0));
    eachFromEmpty(state, c, [&] {
        if (!recorder.save(form).written)
            std::abort();
    });
}

// The floor: the allocation row and every number row written by one set-based statement in
// one transaction under the same lock, nothing checked.
void setBasedFloor(benchmark::State &state, TConnection *c)
{
    const qint64 count = state.range(0);
    TCommand cmd(c);
    eachFromEmpty(state, c, [&] {
        WriteTransaction tx(c);
        insertAllocationRow(cmd, count);
        cmd.execute(c->dialect().eticketNumbersInsert(),
                    {{u"fnum"_s, qint32(allocationBase)},
                     {u"lnum"_s, qint32(allocationBase + count - 1)},
                     {u"custcode"_s, u"AG1"_s},
                     {u"agency"_s, 1}});
        tx.commit();
    });
}

// What a save cost when every number was an insert committed on its own.
void oneByOneCommitted(benchmark::State &state, TConnection *c)
{
    const qint64 count = state.range(0);
    TCommand cmd(c);
    eachFromEmpty(state, c, [&] {
        insertAllocationRow(cmd, count);
        QSqlQuery insert(c->database());
        insert.prepare(u"INSERT INTO Eticketdb (Ticknum,custcode,agency) VALUES(:n,'AG1',1)"_s);
        for (qint64 n = allocationBase; n < allocationBase + count; ++n) {
            insert.bindValue(u":n"_s, qint32(n));
            if (!insert.exec())
                std::abort();
        }
        insert.finish();
    });
}

// Allocation k's receiver: every fifth allocation one of 20 users', the others one of 50
// customers'.
QString receiverOf(const QString &k)
{
    return u"case when (%1 % 5)=0 then cast((%1 % 20)+1 as varchar(5)) "
           "else 'C'||cast(%1 % 50 as varchar(5)) end"_s.arg(k);
}

QString agencyOf(const QString &k)
{
    return u"case when (%1 % 5)=0 then 0 else 1 end"_s.arg(k);
}

// "insert ... select <columns>" over v = 0..last, set-based on the server.
QString overSeries(TConnection *c, qint64 last, const QString &insert, const QString &columns)
{
    if (c->dialect().backend() == Backend::Postgres)
        return insert + u" select "_s + columns +
               u" from generate_series(0,%1) as n(v)"_s.arg(last);
    return u"with recursive n(v) as (select 0 union all select v+1 from n where v<%1) "_s.arg(
               last) +
           insert + u" select "_s + columns + u" from n"_s;
}

// The large stock, written once per database.
void ensureStock(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select count(*) from Etickserialdb where Efnum>=:b"_s);
    q.setParam(u"b"_s, qint32(stockBase));
    q.open();
    if (q.field(0).toInt() == stockAllocations)
        return;
    const qint64 numbers = qint64(stockAllocations) * numbersPerAllocation;
    const QString k = u"(v/%1)"_s.arg(numbersPerAllocation);
    WriteTransaction tx(c);
    exec(c, overSeries(c, stockAllocations - 1,
                       u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum)"_s,
                       u"'1403/01/01',"_s + receiverOf(u"v"_s) +
                           u",%1+%2*v,%1+%2*v+%3"_s.arg(stockBase)
                               .arg(numbersPerAllocation)
                               .arg(numbersPerAllocation - 1)));
    exec(c, overSeries(c, numbers - 1, u"insert into Eticketdb(Ticknum,custcode,agency)"_s,
                       u"%1+v,"_s.arg(stockBase) + receiverOf(k) + u","_s + agencyOf(k)));
    tx.commit();
    exec(c, u"ANALYZE"_s);
}

// The window opened on the large stock: built, shown (filter lists, count, the last screen of
// the list) and painted, then closed.
void openWindow(benchmark::State &state, TConnection *c, const ConnectionSettings &settings)
{
    ensureStock(c);
    DataMod->MainConnection->close();
    if (!DataMod->MainConnection->open(settings))
        std::abort();
    for (auto _ : state) {
        TEticketForm form;
        form.show();
        QApplication::processEvents();
        const QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot);
        if (form.DataSet1->recordCount() != stockAllocations)
            std::abort();
        form.close();
    }
    DataMod->MainConnection->close();
}

// The floor: the same screen read raw by the engine: the count, the last 30 rows in list order
// and the codes of the two filter lists.
void openFloor(benchmark::State &state, TConnection *c)
{
    ensureStock(c);
    for (auto _ : state) {
        QSqlQuery q(c->database());
        for (const QString &sql :
             {u"select count(*) from Etickserialdb"_s,
              u"select id,artdate,custcode,Efnum,Elnum,Tnum from Etickserialdb order by Efnum "
              "desc, id desc limit 30"_s,
              u"select distinct s.custcode, (select e.agency from Eticketdb e where "
              "e.Ticknum=s.Efnum) as agency from Etickserialdb s order by s.custcode"_s}) {
            if (!q.exec(sql))
                std::abort();
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
}

// For comparison: the filter lists read as a distinct over the number table.
void distinctOverNumbers(benchmark::State &state, TConnection *c)
{
    ensureStock(c);
    for (auto _ : state) {
        QSqlQuery q(c->database());
        for (int agency : {1, 0}) {
            if (!q.exec(u"select distinct custcode from Eticketdb where agency=%1 order by "
                        "custcode"_s.arg(agency)))
                std::abort();
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
}

void registerAll(const bench::Databases &databases, const char *backend, TConnection *c)
{
    const std::string b = backend;
    const auto reg = [&](const std::string &name, auto run) {
        return benchmark::RegisterBenchmark((b + "/" + name).c_str(), run)
            ->Unit(benchmark::kMillisecond);
    };
    for (int count : {10000, 100000}) {
        const std::string n = std::to_string(count);
        reg("Floor_SetBased" + n, [c](benchmark::State &s) { setBasedFloor(s, c); })->Arg(count);
        reg("Allocate" + n, [c](benchmark::State &s) { allocate(s, c); })->Arg(count);
    }
    reg("OneByOneCommitted10000", [c](benchmark::State &s) { oneByOneCommitted(s, c); })
        ->Arg(10000)
        ->Iterations(1);
    const ConnectionSettings settings = databases.settings(c);
    reg("Floor_OpenScreenRaw", [c](benchmark::State &s) { openFloor(s, c); });
    reg("OpenWindow", [c, settings](benchmark::State &s) { openWindow(s, c, settings); });
    reg("Raw_FilterListsOverNumbers", [c](benchmark::State &s) { distinctOverNumbers(s, c); });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cur.companycode = u"CO"_s;
    cur.useradmin = true;
    TDataMod dataModule;

    bench::Databases databases;
    if (!databases.open())
        return 1;
    databases.forEach(
        [&databases](const char *backend, TConnection *c) { registerAll(databases, backend, c); });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
