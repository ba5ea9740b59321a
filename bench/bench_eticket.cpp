// E-ticket allocation on a generated stock of 10,000 allocations and 5,000,000 voucher numbers
// (and 10k blank tickets), each figure against a floor measured in the same iteration:
// - allocating 10,000 and 100,000 numbers through the allocation recorder (checks, the overlap
//   test under the stock's lock, the allocation row and the numbers in batches, one
//   transaction) against the same rows written by one set-based statement in one transaction;
//   and, for comparison, 10,000 numbers each committed on its own against the same floor;
// - opening the e-ticket window (filter lists, the count and the last screen of the list,
//   painted) against the same screen read raw; and, for comparison, the filter lists read as a
//   distinct over the number table against the one pass over the allocations.
// SQLite on a file on disk; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER are set.
#include "base/datau.h"
#include "benchsupport.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/transaction.h"
#include "eticket/Eticketu.h"
#include "eticket/allocation.h"
#include "windowbench.h"

#include <QApplication>
#include <QPixmap>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 5;
constexpr int stockAllocations = 10000;
constexpr qint64 stockNumbers = 5000000;

// The 10k stock of the other benchmarks with the e-ticket allocations of a large agency.
BenchSize eticketStock()
{
    BenchSize s;
    s.name = "10k_5M"; // also part of a database name
    s.stock.tickets = 10000;
    s.stock.movements = 1000;
    s.stock.agencies = 2000;
    s.stock.holders = 20;
    s.stock.kinds = 50;
    s.stock.otherAgencyTickets = 500;
    s.stock.eticketAllocations = stockAllocations;
    s.stock.eticketNumbers = stockNumbers;
    s.stock.seed = 1;
    return s;
}

// Free numbers above everything the stock holds; the benchmarks write there and delete again.
qint64 freeBase(TConnection *c)
{
    const qint64 top =
        std::max(mustScalar(c, u"select coalesce(max(Ticknum),0) from Eticketdb"_s),
                 mustScalar(c, u"select coalesce(max(Elnum),0) from Etickserialdb"_s));
    if (top + 1000 + 100000 > maxVoucherNumber)
        std::abort();
    return top + 1000;
}

void clearFrom(TConnection *c, qint64 base)
{
    mustExec(c, u"delete from Eticketdb where Ticknum>=?"_s, {qint32(base)});
    mustExec(c, u"delete from Etickserialdb where Efnum>=?"_s, {qint32(base)});
}

AllocationForm allocationForm(qint64 first, qint64 count)
{
    AllocationForm f;
    f.date = u"1404/01/05"_s;
    f.receiverKind = rkCustomer;
    f.firstNumber = QString::number(first);
    f.lastNumber = QString::number(first + count - 1);
    f.receiver = u"A0001"_s;
    f.receiverName = u"agency"_s;
    return f;
}

void insertAllocationRow(TConnection *c, qint64 first, qint64 count)
{
    mustExec(c,
             u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum) values "
             "('1404/01/05','A0001',?,?)"_s,
             {qint32(first), qint32(first + count - 1)});
}

// The floor: the allocation row and every number row by one set-based statement in one
// transaction under the same lock, nothing checked.
double setBasedFloor(TConnection *c, qint64 first, qint64 count)
{
    return timed([&] {
        WriteTransaction tx(c);
        insertAllocationRow(c, first, count);
        TCommand(c).execute(c->dialect().eticketNumbersInsert(),
                            {{u"fnum"_s, qint32(first)},
                             {u"lnum"_s, qint32(first + count - 1)},
                             {u"custcode"_s, u"A0001"_s},
                             {u"agency"_s, 1}});
        tx.commit();
    });
}

// A write timed against the set-based floor, each from the same empty range.
Operation againstSetBased(const std::string &name, qint64 count,
                          std::function<void(TConnection *, qint64 first)> write)
{
    return {name, [count, write](TConnection *c) {
                const qint64 base = freeBase(c);
                Run run;
                run.iteration = [c, base, count, write] {
                    Timing t;
                    t.seconds = timed([&] { write(c, base); });
                    clearFrom(c, base);
                    t.floorSeconds = setBasedFloor(c, base, count);
                    clearFrom(c, base);
                    return t;
                };
                return run;
            }};
}

Operation allocate(qint64 count)
{
    return againstSetBased("Allocate" + std::to_string(count), count,
                           [count](TConnection *c, qint64 first) {
                               QuietPrompt yes(true); // the size question above 10,000
                               AllocationRecorder recorder(c, yes);
                               if (!recorder.save(allocationForm(first, count)).written)
                                   std::abort();
                           });
}

// What a save cost when every number was an insert committed on its own.
Operation oneByOneCommitted(qint64 count)
{
    return againstSetBased("OneByOneCommitted" + std::to_string(count), count,
                           [count](TConnection *c, qint64 first) {
                               insertAllocationRow(c, first, count);
                               QSqlQuery insert(c->database());
                               insert.prepare(u"INSERT INTO Eticketdb (Ticknum,custcode,agency) "
                                              "VALUES(?,'A0001',1)"_s);
                               for (qint64 n = first; n < first + count; ++n) {
                                   insert.bindValue(0, qint32(n));
                                   if (!insert.exec())
                                       std::abort();
                               }
                           });
}

const QString filterListsInOnePass =
    u"select distinct s.custcode, (select e.agency from Eticketdb e where e.Ticknum=s.Efnum) "
    "as agency from Etickserialdb s order by s.custcode"_s;

void readAll(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(sql))
        std::abort();
    qint64 n = 0;
    while (q.next())
        n += q.value(0).toString().size();
    if (n < 0)
        std::abort();
}

// The window on the stock, through the data module's connection opened on the same database.
Operation openWindow()
{
    return {"OpenWindow", [](TConnection *c) {
                DataMod->MainConnection->close();
                if (!DataMod->MainConnection->open(c->settings()))
                    std::abort();
                Run run;
                run.iteration = [c] {
                    Timing t;
                    t.seconds = timed([] {
                        TEticketForm form(windowContext());
                        form.show();
                        QApplication::processEvents();
                        const QPixmap painted = form.grab();
                        if (painted.isNull() || form.allocations->recordCount() < stockAllocations)
                            std::abort();
                        form.close();
                    });
                    // The same screen read raw: the count, the last 30 rows in list order and
                    // the rows of both filter lists.
                    t.floorSeconds = timed([c] {
                        readAll(c, u"select count(*) from Etickserialdb"_s);
                        readAll(c, u"select id,artdate,custcode,Efnum,Elnum,Tnum from "
                                   "Etickserialdb order by Efnum desc, id desc limit 30"_s);
                        readAll(c, filterListsInOnePass);
                    });
                    return t;
                };
                run.finish = [] { DataMod->MainConnection->close(); };
                return run;
            }};
}

// For comparison: the filter lists as a distinct over the numbers, against the one pass.
Operation filterListsOverNumbers()
{
    return {"FilterListsOverNumbers", [](TConnection *c) {
                Run run;
                run.iteration = [c] {
                    Timing t;
                    t.seconds = timed([c] {
                        for (int agency : {1, 0})
                            readAll(c, u"select distinct custcode from Eticketdb where agency=%1 "
                                       "order by custcode"_s.arg(agency));
                    });
                    t.floorSeconds = timed([c] { readAll(c, filterListsInOnePass); });
                    return t;
                };
                return run;
            }};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cur.companycode = StockCache::company();
    cur.useradmin = true;
    TDataMod dataModule;
    return runOperations(argc, argv,
                         {allocate(10000), allocate(100000), oneByOneCommitted(10000), openWindow(),
                          filterListsOverNumbers()},
                         iterations, {eticketStock()});
}
