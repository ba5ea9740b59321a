// The other agencies' tickets window at 10k, 100k and 500k registrations: opening it (the count,
// the first screen of rows, the sales of the first row) and each search (exact, prefix, one that
// finds nothing, each with the screen of rows up to the row found), against the floor measured
// in the same run: one screen of rows read raw by the engine through the list's index. SQLite on
// a file on disk; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set.
#include "benchsupport.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "reports/agencytickets.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int screenRows = 30; // the rows a maximised window shows at 1366x768
constexpr qint64 firstSerial = 5000000000LL;

void exec(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
}

// Row n of a stock of registrations: serials three apart over 50 kinds, 200 agencies, 20
// holders, a third of them sold; every twentieth row registers the serial and kind of the row
// before it once more, for another agency.
qint64 serialOf(qint64 n)
{
    return firstSerial + (n - n / 20) * 3;
}

void fill(TConnection *c, int size)
{
    QString sql =
        u"select %1 + (n - n/20)*3, 'K' || ((n - n/20) % 50), 'H' || (n % 20), "
        "'A' || (n % 200), case when n % 3 = 0 then 1 else 0 end from "_s.arg(firstSerial);
    // One set-based statement per backend (the generator of the stock is not used here).
    if (c->dialect().backend() == Backend::Postgres)
        sql += u"generate_series(0, %1) as s(n)"_s.arg(size - 1);
    else
        sql =
            u"with recursive s(n) as (select 0 union all select n + 1 from s where n < %1) "_s.arg(
                size - 1) +
            sql + u"s"_s;
    exec(c, u"insert into Ticketagdb (Ticknum,Tkind,Tickercode,custcode,waysold) "_s + sql);
    exec(c, u"insert into selw (Ticknum,Tkind,seldate,selercode,name,kind,alcode,flnum,fldate,"
            "sourcecode,destcode,userid) select Ticknum,Tkind,'1403/05/12',custcode,'passenger',"
            "'ADT','IR','452','1403/05/20','THR','MHD',1 from Ticketagdb where waysold=1"_s);
    exec(c, u"analyze"_s);
}

// One database per size, filled on first use.
struct Stock
{
    std::unique_ptr<bench::PostgresDatabase> pg;
    std::unique_ptr<TConnection> connection;
    double floorMs = 0;       // one screen from the start of the list
    double floorMiddleMs = 0; // one screen from the middle, by the index
};

QTemporaryDir *sqliteFolder = nullptr;
std::map<std::pair<std::string, int>, Stock> stocks;

// One screen of rows in the list's order read raw, `from` the start or from a condition.
QString rawScreenSql(TConnection *c, const QString &condition)
{
    const Dialect &d = c->dialect();
    QStringList order;
    for (const QString &f : agencyTicketFields())
        order << d.orderTerm(f, false);
    return u"select Ticknum,Tkind,Tickercode,custcode,waysold from Ticketagdb"_s + condition +
           u" order by "_s + order.join(u',') + d.limitClause(screenRows);
}

void readRawScreen(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        std::abort();
    int rows = 0;
    while (q.next()) {
        for (int col = 0; col < 5; ++col)
            benchmark::DoNotOptimize(q.value(col));
        ++rows;
    }
    if (rows != screenRows)
        std::abort();
}

// The floor: the median of many raw reads of a screen.
double rawScreenMs(TConnection *c, const QString &condition)
{
    const QString sql = rawScreenSql(c, condition);
    std::vector<double> times;
    for (int i = 0; i < 201; ++i) {
        QElapsedTimer t;
        t.start();
        readRawScreen(c, sql);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + 100, times.end());
    return times[100];
}

QString middleCondition(int size)
{
    return u" where Ticknum >= "_s + QString::number(serialOf(size / 2));
}

Stock &stockOf(const std::string &backend, int size)
{
    auto found = stocks.find({backend, size});
    if (found != stocks.end())
        return found->second;
    Stock s;
    if (backend == "postgres") {
        s.pg = std::make_unique<bench::PostgresDatabase>();
        if (!s.pg->create(u"_%1"_s.arg(size)))
            std::abort();
        s.connection = s.pg->open(u"pg%1"_s.arg(size));
    } else {
        s.connection =
            bench::openSqlite(sqliteFolder->path(), u"ag%1"_s.arg(size), u"sqlite%1"_s.arg(size));
    }
    if (!s.connection)
        std::abort();
    try {
        createSchema(s.connection.get());
        fill(s.connection.get(), size);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        std::abort();
    }
    s.floorMs = rawScreenMs(s.connection.get(), {});
    s.floorMiddleMs = rawScreenMs(s.connection.get(), middleCondition(size));
    return stocks.emplace(std::make_pair(backend, size), std::move(s)).first->second;
}

// What the window reads: the list, and the sales of its current row.
struct Window
{
    explicit Window(TConnection *c) : list(c), sales(c)
    {
        setUpAgencyTicketList(list);
        sales.setSQL(u"select *from selw where (Ticknum=:Ticknum)and(Tkind=:Tkind)"_s);
        sales.setMaster(&list);
    }
    // The rows a grid paints: `screenRows` of them ending at `last` (zero-based).
    void readScreen(int last)
    {
        for (int r = std::max(0, last - screenRows + 1); r <= last; ++r)
            for (int col = 0; col < list.fieldCount(); ++col)
                benchmark::DoNotOptimize(list.value(r, col));
    }
    TPagedDataSet list;
    TDataSet sales;
};

// Each operation times itself (the library's clock would take in the setting up between
// runs); the ratio is against the floor's median from the same run.
void timed(benchmark::State &state, double floorMs, const std::function<void()> &setUp,
           const std::function<void()> &operation)
{
    double total = 0;
    for (auto _ : state) {
        setUp();
        QElapsedTimer t;
        t.start();
        operation();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    state.counters["x_floor"] = total / double(state.iterations()) / floorMs;
}

// Opening as the window does before it is first shown: the list (its count deferred), the
// first screen of rows and the sales of the first row.
void openWindow(benchmark::State &state, const std::string &backend)
{
    const int size = int(state.range(0));
    Stock &s = stockOf(backend, size);
    std::unique_ptr<Window> w;
    timed(
        state, s.floorMs, [&] { w.reset(); },
        [&] {
            w = std::make_unique<Window>(s.connection.get());
            openAgencyTicketList(w->list, u"Ticknum"_s);
            w->readScreen(screenRows - 1);
        });
    if (w->list.knownCount() < screenRows || w->list.value(0, 0).isNull())
        std::abort();
}

// The rest of the count, once the first screen is shown.
void settleCount(benchmark::State &state, const std::string &backend)
{
    const int size = int(state.range(0));
    Stock &s = stockOf(backend, size);
    std::unique_ptr<Window> w;
    timed(
        state, s.floorMs,
        [&] {
            w = std::make_unique<Window>(s.connection.get());
            openAgencyTicketList(w->list, u"Ticknum"_s);
            w->readScreen(screenRows - 1);
        },
        [&] { w->list.settleCount(); });
    if (w->list.knownCount() != size)
        std::abort();
}

// A search in the window as it stands once shown, then the screen up to the row found.
void search(benchmark::State &state, const std::string &backend, int kind)
{
    const int size = int(state.range(0));
    Stock &s = stockOf(backend, size);
    const QString middle = QString::number(serialOf(size / 2));
    const QString typed = kind == 0 ? middle : kind == 1 ? middle.left(middle.size() - 2) : u"4"_s;
    std::unique_ptr<Window> w;
    bool found = false;
    timed(
        state, s.floorMiddleMs,
        [&] {
            w = std::make_unique<Window>(s.connection.get());
            openAgencyTicketList(w->list, u"Ticknum"_s);
            w->readScreen(screenRows - 1);
            w->list.settleCount();
        },
        [&] {
            found = locateAgencyTicket(w->list, typed);
            w->readScreen(w->list.recNo() - 1);
        });
    if (found != (kind != 2))
        std::abort();
}

// The floors themselves, read as the library times them; the ratios use the medians.
void floorScreen(benchmark::State &state, const std::string &backend, bool middle)
{
    const int size = int(state.range(0));
    Stock &s = stockOf(backend, size);
    const QString sql =
        rawScreenSql(s.connection.get(), middle ? middleCondition(size) : QString());
    for (auto _ : state)
        readRawScreen(s.connection.get(), sql);
    state.counters["median_ms"] = middle ? s.floorMiddleMs : s.floorMs;
}

void registerAll(const std::string &backend)
{
    const auto add = [&backend](const char *name, auto run, bool manual = true) {
        auto *b = benchmark::RegisterBenchmark((backend + "/" + name).c_str(), run)
                      ->Arg(10000)
                      ->Arg(100000)
                      ->Arg(500000)
                      ->Unit(benchmark::kMillisecond);
        if (manual)
            b->UseManualTime();
    };
    add(
        "Floor_RawScreen", [backend](benchmark::State &st) { floorScreen(st, backend, false); },
        false);
    add(
        "Floor_RawScreenAtMiddle",
        [backend](benchmark::State &st) { floorScreen(st, backend, true); }, false);
    add("OpenWindow", [backend](benchmark::State &st) { openWindow(st, backend); });
    add("SettleCount", [backend](benchmark::State &st) { settleCount(st, backend); });
    add("SearchExact", [backend](benchmark::State &st) { search(st, backend, 0); });
    add("SearchPrefix", [backend](benchmark::State &st) { search(st, backend, 1); });
    add("SearchNotFound", [backend](benchmark::State &st) { search(st, backend, 2); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QTemporaryDir> folder = bench::diskFolder();
    if (!folder->isValid())
        return 1;
    sqliteFolder = folder.get();
    registerAll("sqlite");
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
        registerAll("postgres");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stocks.clear();
    return 0;
}
