// The void window and the ticket search against floors measured in the same run: opening the
// void window and finding a serial in it at 10k, 100k and 1M unsold tickets, against a raw
// read of one screen of the same rows; a toggle against the bare update; the ticket search at
// 100k movements against the bare query. SQLite on a file on disk; PostgreSQL as well when
// QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set. The windows run on the offscreen platform.
#include "benchsupport.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;
using benchsupport::exec;

namespace {

constexpr qint64 firstSerial = 100000000;
constexpr qint64 firstMovementSerial = 200000000;
constexpr int movements = 100000;
constexpr int screenRows = 25; // what the void window's grid shows at once

// One stock of `unsold` unsold tickets (and a tenth as many sold) on one backend.
struct Stock
{
    QString name; // "10k"
    int unsold = 0;
    ConnectionSettings settings;
    std::unique_ptr<benchsupport::PostgresDatabase> pg;
    bool withMovements = false;
};

// The serial of the ticket at a list position: two kinds per serial, every tenth row sold.
qint64 serialAt(qint64 position)
{
    const qint64 row = position + position / 9; // the sold rows are the ones with row % 10 == 9
    return firstSerial + row / 2;
}

long residentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Tickets written set-based: serial/kind pairs K1 and K2 on every serial, agencies AG0..AG49
// in runs of 500, every tenth ticket sold, every 97th voided.
void fillStock(TConnection *c, const Stock &stock)
{
    const qint64 total = qint64(stock.unsold) + stock.unsold / 9;
    exec(c,
         u"with recursive s(n) as (select 0 union all select n+1 from s where n<%1) "
         "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,waysold,void) "
         "select %2+n/2, case n % 2 when 0 then 'K1' else 'K2' end, 'H1', 'AG'||((n/500) % 50), "
         "1+n/500, 21, case when n % 10=9 then 1 else 0 end, case when n % 97=0 then 1 else 0 end "
         "from s"_s.arg(total - 1)
             .arg(firstSerial));
    exec(c, u"with recursive s(n) as (select 0 union all select n+1 from s where n<49) "
            "insert into custdb(custcode,custname,custkind,kindname) "
            "select 'AG'||n, 'آژانس '||n, 1, 'agency' from s"_s);
    if (stock.withMovements) {
        // Eight movements cover every range of ten serials: the four kinds, of two ticket kinds.
        exec(c, u"with recursive s(n) as (select 0 union all select n+1 from s where n<%1) "
                "insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
                "Ticklnum,artkind,Tnumin,Tnumsend,Tnumback,Tnumout,refer) "
                "select n+1, '1403/01/05', case (n/4) % 2 when 0 then 'K1' else 'K2' end, 'H1', "
                "'AG'||(n % 50), %2+(n/8)*10, %2+(n/8)*10+9, 11+10*(n % 4), "
                "case when n % 4=0 then 10 else 0 end, case when n % 4=1 then 10 else 0 end, "
                "case when n % 4=2 then 10 else 0 end, case when n % 4=3 then 10 else 0 end, '' "
                "from s"_s.arg(movements - 1)
                    .arg(firstMovementSerial));
    }
    if (stock.settings.backend == Backend::Postgres)
        exec(c, u"vacuum analyze"_s);
    else
        exec(c, u"analyze"_s);
}

// The data module's connection on this stock's database.
void use(const Stock &stock)
{
    TConnection *c = DataMod->MainConnection;
    if (c->connected() && c->settings().backend == stock.settings.backend &&
        c->settings().database == stock.settings.database)
        return;
    c->close();
    if (!c->open(stock.settings)) {
        std::fprintf(stderr, "open %s: %s\n", qPrintable(stock.name),
                     qPrintable(c->errors().join(u' ')));
        std::abort();
    }
}

// The void list's order as the backend reads it from the index (PostgreSQL is told that nulls
// come first, as every paged list orders).
QString listOrder()
{
    const Dialect &d = DataMod->MainConnection->dialect();
    return u"order by "_s + d.orderTerm(u"Ticknum"_s, false) + u","_s +
           d.orderTerm(u"Tkind"_s, false);
}

void readAll(QSqlQuery &q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    int rows = 0;
    while (q.next())
        rows += q.value(0).isValid() ? 1 : 0;
    benchmark::DoNotOptimize(rows);
    q.finish();
}

void paint(QTableView *grid)
{
    grid->viewport()->repaint();
}

// Activates a window so that focus moves between its controls as a user's would.
void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// --- the void window ---------------------------------------------------------------------------

void floorRawScreen(benchmark::State &state, const Stock &stock)
{
    use(stock);
    QSqlQuery q(DataMod->MainConnection->database());
    q.prepare(u"select Ticknum,Tkind,void,Ticketdb.custcode from Ticketdb where waysold=0 "_s +
              listOrder() + u" limit %1"_s.arg(screenRows));
    for (auto _ : state)
        readAll(q);
}

// What opening costs beyond the screen of rows: the count of the list (the grid's scroll bar
// and the record numbers need it).
void countUnsold(benchmark::State &state, const Stock &stock)
{
    use(stock);
    QSqlQuery q(DataMod->MainConnection->database());
    q.prepare(u"select count(*) from Ticketdb where waysold=0"_s);
    for (auto _ : state)
        readAll(q);
}

void voidWindowOpen(benchmark::State &state, const Stock &stock)
{
    use(stock);
    const long before = residentKb();
    int held = 0;
    for (auto _ : state) {
        TvoidTicketform form;
        form.show();
        paint(form.DBGrid);
        held = form.DataSet1->cachedRows();
        benchmark::DoNotOptimize(form.DataSet1->recordCount());
        form.close();
    }
    state.counters["rows_held"] = held;
    state.counters["rss_growth_kb"] = double(residentKb() - before);
}

void floorRawScreenAt(benchmark::State &state, const Stock &stock)
{
    use(stock);
    QSqlQuery q(DataMod->MainConnection->database());
    q.prepare(u"select Ticknum,Tkind,void,Ticketdb.custcode from Ticketdb where waysold=0 "
              "and Ticknum>=:s "_s +
              listOrder() + u" limit %1"_s.arg(screenRows));
    qint64 i = 0;
    for (auto _ : state) {
        q.bindValue(u":s"_s, QVariant::fromValue(serialAt((++i * 7919) % stock.unsold)));
        readAll(q);
    }
}

void voidWindowFindSerial(benchmark::State &state, const Stock &stock)
{
    use(stock);
    TvoidTicketform form;
    activate(&form);
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 serial = serialAt((++i * 7919) % stock.unsold);
        form.Edit1->setFocus(Qt::ShortcutFocusReason);
        form.Edit1->setText(QString::number(serial));
        form.DBGrid->setFocus(Qt::TabFocusReason); // leaving the box finds the serial
        paint(form.DBGrid);
        if (form.DataSet1->fieldByName(u"Ticknum"_s).toLongLong() != serial) {
            std::fprintf(stderr, "serial %lld not found\n", static_cast<long long>(serial));
            std::abort();
        }
    }
    state.counters["rows_held"] = form.DataSet1->cachedRows();
    form.close();
}

void floorRawUpdate(benchmark::State &state, const Stock &stock)
{
    use(stock);
    QSqlQuery q(DataMod->MainConnection->database());
    q.prepare(u"update Ticketdb set void=1-void where Ticknum=:n and Tkind='K1' and waysold=0"_s);
    qint64 i = 0;
    for (auto _ : state) {
        q.bindValue(u":n"_s,
                    QVariant::fromValue(serialAt(2 * ((++i * 7919) % (stock.unsold / 2)))));
        if (!q.exec())
            std::abort();
    }
}

// A toggle by Space in the middle of the list: the write and the re-read of its row.
void voidWindowToggle(benchmark::State &state, const Stock &stock)
{
    use(stock);
    TvoidTicketform form;
    activate(&form);
    form.DataSet1->locate(u"Ticknum"_s, QVariant::fromValue(serialAt(stock.unsold / 2)));
    paint(form.DBGrid);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(form.DBGrid, &press);
        paint(form.DBGrid);
        state.PauseTiming();
        // Back on the same ticket, so every toggle is one in the middle.
        form.DataSet1->prior();
        state.ResumeTiming();
    }
    form.close();
}

// --- the ticket search -------------------------------------------------------------------------

void floorBareSearch(benchmark::State &state, const Stock &stock)
{
    use(stock);
    QSqlQuery q(DataMod->MainConnection->database());
    q.prepare(
        u"select * from Tickserialdb where (Tickfnum<=:s)and(Ticklnum>=:s) order by artkind"_s);
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 serial = firstMovementSerial + (++i * 7919) % (movements / 8 * 10);
        q.bindValue(u":s"_s, QVariant::fromValue(serial));
        readAll(q);
    }
}

void searchWindowFind(benchmark::State &state, const Stock &stock)
{
    use(stock);
    TTicksearchform form;
    activate(&form);
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 serial = firstMovementSerial + (++i * 7919) % (movements / 8 * 10);
        form.Edit1->setText(QString::number(serial));
        form.Edit1Exit();
        paint(form.DBGrid);
        if (form.DataSet->recordCount() != 8)
            std::abort();
    }
    form.close();
}

void registerStock(const char *backend, const Stock &stock)
{
    struct Item
    {
        const char *name;
        void (*run)(benchmark::State &, const Stock &);
        bool movementsOnly;
    };
    const Item items[] = {
        {"Floor_RawScreen", floorRawScreen, false},
        {"CountOfTheList", countUnsold, false},
        {"VoidWindow_Open", voidWindowOpen, false},
        {"Floor_RawScreenAtSerial", floorRawScreenAt, false},
        {"VoidWindow_FindSerial", voidWindowFindSerial, false},
        {"Floor_RawUpdate", floorRawUpdate, false},
        {"VoidWindow_Toggle", voidWindowToggle, false},
        {"Floor_BareSearch", floorBareSearch, true},
        {"SearchWindow_Find", searchWindowFind, true},
    };
    for (const Item &item : items) {
        if (item.movementsOnly && !stock.withMovements)
            continue;
        const std::string name =
            std::string(backend) + "/" + item.name + "/" +
            (item.movementsOnly ? std::string("100k_movements") : stock.name.toStdString());
        auto *b = benchmark::RegisterBenchmark(
            name.c_str(), [run = item.run, &stock](benchmark::State &state) { run(state, stock); });
        b->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cur.companycode = u"CO"_s;
    cur.useradmin = true;
    TDataMod dataMod;

    QTemporaryDir folder(benchsupport::folderBase() + u"/quillon-bench-XXXXXX"_s);
    if (!folder.isValid())
        return 1;
    const bool withPostgres = !qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST");
    const QList<QPair<QString, int>> sizes = {
        {u"10k"_s, 10000}, {u"100k"_s, 100000}, {u"1M"_s, 1000000}};

    std::list<Stock> stocks; // stable addresses: the benchmarks keep references
    try {
        for (const bool postgres : {false, true}) {
            if (postgres && !withPostgres)
                continue;
            for (const auto &[name, unsold] : sizes) {
                Stock &stock = stocks.emplace_back();
                stock.name = name;
                stock.unsold = unsold;
                stock.withMovements = unsold == 100000;
                if (postgres) {
                    stock.pg = std::make_unique<benchsupport::PostgresDatabase>();
                    if (!stock.pg->create(u"_"_s + name.toLower()))
                        return 1;
                    stock.settings = stock.pg->settings();
                } else {
                    stock.settings.database = u"void"_s + name;
                    stock.settings.apppath = folder.path() + u'/';
                }
                use(stock);
                createSchema(DataMod->MainConnection);
                fillStock(DataMod->MainConnection, stock);
                std::fprintf(stderr, "%s %s: %d unsold tickets ready\n",
                             postgres ? "postgres" : "sqlite", qPrintable(name), unsold);
            }
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    for (const Stock &stock : stocks)
        registerStock(stock.settings.backend == Backend::Postgres ? "postgres" : "sqlite", stock);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataMod->MainConnection->close();
    return 0;
}
