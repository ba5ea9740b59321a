/*
 * Runs operations as Google Benchmark benchmarks on each backend and stock size, then prints the
 * medians as a table. runOperations registers one benchmark per combination; when it runs, it gets
 * a connection from StockCache, starts the operation on it and files the work and floor times of
 * each iteration under one key, which printSummary looks up afterwards. A stock is generated once,
 * kept under a name built from its parameters, and copied for each run, so the operations write
 * only to the copy. Failed setup and failed statements end the process instead of being reported
 * to the caller.
 */
#include "benchsupport.h"

#include "data/dberror.h"
#include "data/schemaloader.h"
#include "data/statementtrace.h"
#include "stockgen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Nobody is there to answer a prompt during a benchmark, so a database error ends the run like any
// other message.
void QuietPrompt::databaseError(const QStringList &errors)
{
    fail(errors.join(u' '));
}

void QuietPrompt::fail(const QString &message)
{
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(message));
    std::abort();
}

namespace {

// Without values the text is executed directly; with values it is prepared, bound by position and
// then executed. A failure at either stage aborts, so the returned query has always been executed.
QSqlQuery run(TConnection *connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(connection->database());
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (ok && !values.isEmpty()) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        ok = q.exec();
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
    return q;
}

// Ends the run with status 1 when a stock cannot be set up; a failed benchmark statement aborts in
// run() instead.
[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

ConnectionSettings postgresSettings(const QString &database)
{
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("QUILLON_TEST_PG_PORT");
    s.user = qEnvironmentVariable("QUILLON_TEST_PG_USER", u"postgres"_s);
    s.password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
    s.database = database;
    // One hour, because filling a large stock takes minutes.
    s.timeoutSeconds = 3600;
    return s;
}

// A statement on the server's maintenance database (creating and dropping databases).
bool onServer(const QString &sql, qint64 *count = nullptr)
{
    // Each call opens its own connection. Failing to connect ends the run, while a failing
    // statement returns false and leaves the decision to the caller.
    TConnection admin(u"benchServer"_s);
    if (!admin.open(postgresSettings(u"postgres"_s)))
        stop(u"PostgreSQL: "_s + admin.errors().join(u' '));
    QSqlQuery q(admin.database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    // An empty result counts as 0.
    if (count)
        *count = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}

// The name a generated stock is kept under: its size, seed and the generator's version.
QString stockName(const BenchSize &size)
{
    // 10,000 tickets with 1,000 movements and seed 1 give stock_10000_1000_s1_v followed by the
    // generator's version. A new version therefore yields a new name, and the older stock is no
    // longer picked up.
    QString name = u"stock_%1_%2_s%3_v%4"_s.arg(size.stock.tickets)
                       .arg(size.stock.movements)
                       .arg(size.stock.seed)
                       .arg(stockGeneratorVersion);
    // Added only when there are allocations, so stocks without them keep the short name.
    if (size.stock.eticketAllocations > 0)
        name += u"_e%1_%2"_s.arg(size.stock.eticketAllocations).arg(size.stock.eticketNumbers);
    // Stocks with other than the usual share of other agencies' tickets are kept apart.
    if (size.stock.otherAgencyTickets != size.stock.tickets / 20)
        name += u"_o%1"_s.arg(size.stock.otherAgencyTickets);
    return name;
}

// Creates the tables and fills them. A database error ends the run here, before the caller renames
// the partial stock to its kept name.
void generate(TConnection *connection, const BenchSize &size, const char *where)
{
    std::fprintf(stderr, "Generating the %s stock on %s ...\n", size.name.c_str(), where);
    QElapsedTimer timer;
    timer.start();
    try {
        createSchema(connection);
        generateStock(connection, size.stock, StockCache::company());
    } catch (const DbError &e) {
        stop(u"Generating the stock: "_s + e.text());
    }
    std::fprintf(stderr, "  done in %.1f s\n", double(timer.elapsed()) / 1000);
}

// A stock kept from an earlier build gets what the schema scripts have added since (indexes).
void upgrade(TConnection *connection)
{
    try {
        // The same call that generate() makes on an empty database, so the schema scripts must
        // also accept tables that already exist.
        createSchema(connection);
    } catch (const DbError &e) {
        stop(u"Bringing the stock's tables up to date: "_s + e.text());
    }
}

// The copy of a stock just made is written out before anything is timed: the kernel writing it
// back during the first measurements of a size would be counted against that size.
void settleDisk()
{
    ::sync();
}

} // namespace

void mustExec(TConnection *connection, const QString &sql, const QVariantList &values)
{
    run(connection, sql, values);
}

// Returns the first column of the first row; no row, or a null there, gives 0.
qint64 mustScalar(TConnection *connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = run(connection, sql, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Once the variable lists a size, the defaults no longer count: "10k,10M" selects those two and
// leaves out 100k and 1M. Names must match exactly, including case.
bool sizeChosen(const char *name, bool byDefault)
{
    const QStringList chosen =
        qEnvironmentVariable("QUILLON_BENCH_SIZES").split(u',', Qt::SkipEmptyParts);
    return chosen.isEmpty() ? byDefault : chosen.contains(QLatin1String(name));
}

std::vector<BenchSize> benchSizes()
{
    // A consolidator's size (10M tickets) only when asked for by name: generating it takes
    // minutes and gigabytes.
    const struct
    {
        const char *name;
        qint64 tickets;
        bool byDefault;
    } all[] = {{"10k", 10'000, true},
               {"100k", 100'000, true},
               {"1M", 1'000'000, true},
               {"10M", 10'000'000, false}};
    std::vector<BenchSize> sizes;
    // The 10k entry becomes 10,000 tickets, 1,000 movements and 500 tickets of other agencies.
    for (const auto &a : all) {
        if (!sizeChosen(a.name, a.byDefault))
            continue;
        BenchSize s;
        s.name = a.name;
        s.stock.tickets = a.tickets;
        s.stock.movements = int(a.tickets / 10);
        s.stock.agencies = 2000;
        s.stock.holders = 20;
        s.stock.kinds = 50;
        // One twentieth is the share stockName() treats as usual, so these stocks get no _o
        // suffix.
        s.stock.otherAgencyTickets = int(a.tickets / 20);
        s.stock.seed = 1;
        sizes.push_back(s);
    }
    return sizes;
}

// SQLite is always measured, PostgreSQL only when a test server is named. Both the registration
// and the summary call this, so they go through the backends in the same order.
std::vector<BenchBackend> benchBackends()
{
    std::vector<BenchBackend> list{BenchBackend::Sqlite};
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
        list.push_back(BenchBackend::Postgres);
    return list;
}

// These words begin the keys of StockCache::m_open. openSqlite and openPostgres spell the same
// prefixes out when they store a connection, so all three must change together or connection()
// would not find what was stored.
const char *backendName(BenchBackend backend)
{
    return backend == BenchBackend::Sqlite ? "sqlite" : "postgres";
}

StockCache::StockCache()
{
    // A folder on disk, not a memory file system.
    m_base = qEnvironmentVariableIsEmpty("QUILLON_BENCH_DIR")
                 ? QDir::currentPath()
                 : qEnvironmentVariable("QUILLON_BENCH_DIR");
}

StockCache::~StockCache()
{
    // Connections are closed and destroyed before the databases under them are dropped; FORCE ends
    // any session still attached to a copy.
    for (auto &[key, connection] : m_open)
        connection->close();
    m_open.clear();
    for (const QString &name : m_pgCopies)
        onServer(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
}

// The first request for a backend and size, say "sqlite/10k", opens a working copy; later requests
// return the same connection. Operations on one size therefore share a copy and see what earlier
// ones wrote to it. The cache owns the connection, so the pointer is valid only as long as the
// cache.
TConnection *StockCache::connection(BenchBackend backend, const BenchSize &size)
{
    const std::string key = std::string(backendName(backend)) + '/' + size.name;
    auto it = m_open.find(key);
    if (it != m_open.end())
        return it->second.get();
    // The opener stores the connection in m_open itself.
    TConnection *c = backend == BenchBackend::Sqlite ? openSqlite(size) : openPostgres(size);
    return c;
}

TConnection *StockCache::openSqlite(const BenchSize &size)
{
    const QString cacheDir = m_base + u"/quillon-stock-cache"_s;
    QDir().mkpath(cacheDir);
    const QString kept = cacheDir + u'/' + stockName(size) + u".db"_s;
    if (!QFile::exists(kept)) {
        // The stock is built under a partial name and renamed when complete, so an interrupted
        // generation is never mistaken for a finished stock; its remains are removed first.
        const QString name = stockName(size) + u"_partial"_s;
        QFile::remove(cacheDir + u'/' + name + u".db"_s);
        {
            // This scope destroys the generator's connection before the file is renamed.
            ConnectionSettings s;
            s.apppath = cacheDir + u'/';
            s.database = name;
            s.timeoutSeconds = 3600;
            TConnection generator(u"benchGenerate"_s);
            if (!generator.open(s))
                stop(u"SQLite: "_s + generator.errors().join(u' '));
            generate(&generator, size, "SQLite");
            // Moves the write-ahead log into the main file and empties it, because only the .db
            // file is renamed and later copied.
            run(&generator, u"PRAGMA wal_checkpoint(TRUNCATE)"_s, {});
        }
        if (!QFile::rename(cacheDir + u'/' + name + u".db"_s, kept))
            stop(u"Cannot keep the stock as "_s + kept);
    }
    // The temporary folder is made for the first SQLite size and shared by the others.
    if (!m_work) {
        m_work = std::make_unique<QTemporaryDir>(m_base + u"/quillon-bench-XXXXXX"_s);
        if (!m_work->isValid())
            stop(u"No folder for the run under "_s + m_base);
    }
    const QString work = u"work_"_s + QString::fromStdString(size.name);
    // QFile::copy does not overwrite. The size in the name keeps the copies apart, and
    // connection() opens each size once.
    if (!QFile::copy(kept, m_work->path() + u'/' + work + u".db"_s))
        stop(u"Cannot copy "_s + kept);
    ConnectionSettings s;
    s.apppath = m_work->path() + u'/';
    s.database = work;
    auto c = std::make_unique<TConnection>(u"benchSqlite"_s);
    if (!c->open(s))
        stop(u"SQLite: "_s + c->errors().join(u' '));
    // Only the copy is upgraded; the kept file stays as generated. The disk is settled afterwards
    // so that new indexes are written out too.
    upgrade(c.get());
    settleDisk();
    TConnection *raw = c.get();
    m_open[std::string("sqlite/") + size.name] = std::move(c);
    return raw;
}

// Follows the same steps as openSqlite with databases in place of files: find or generate the kept
// one, copy it, upgrade the copy and store its connection.
TConnection *StockCache::openPostgres(const BenchSize &size)
{
    const QString kept = u"quillon_"_s + stockName(size);
    qint64 exists = 0;
    onServer(u"SELECT count(*) FROM pg_database WHERE datname='"_s + kept + u"'"_s, &exists);
    if (exists == 0) {
        const QString partial = kept + u"_partial"_s;
        onServer(u"DROP DATABASE IF EXISTS "_s + partial + u" WITH (FORCE)"_s);
        // template0 lets the encoding be set whatever encoding the server's default template has.
        if (!onServer(u"CREATE DATABASE "_s + partial + u" ENCODING 'UTF8' TEMPLATE template0"_s))
            stop(u"Cannot create "_s + partial);
        {
            // The generator must be disconnected before the rename below, since PostgreSQL will
            // not rename a database that has sessions.
            TConnection generator(u"benchGenerate"_s);
            if (!generator.open(postgresSettings(partial)))
                stop(u"PostgreSQL: "_s + generator.errors().join(u' '));
            generate(&generator, size, "PostgreSQL");
        }
        if (!onServer(u"ALTER DATABASE "_s + partial + u" RENAME TO "_s + kept))
            stop(u"Cannot keep the stock as "_s + kept);
    }
    // The process id separates runs on the same server. PostgreSQL folds unquoted names to lower
    // case, so 10M is lowered here to keep this string equal to the name the server stores.
    const QString work = u"quillon_bench_%1_%2"_s.arg(QCoreApplication::applicationPid())
                             .arg(QString::fromStdString(size.name).toLower());
    // The server copies the kept database itself, which requires that nobody else is connected to
    // it.
    if (!onServer(u"CREATE DATABASE "_s + work + u" TEMPLATE "_s + kept))
        stop(u"Cannot copy "_s + kept);
    // The destructor drops the databases listed here.
    m_pgCopies.push_back(work);
    auto c = std::make_unique<TConnection>(u"benchPostgres"_s);
    if (!c->open(postgresSettings(work)))
        stop(u"PostgreSQL: "_s + c->errors().join(u' '));
    upgrade(c.get());
    settleDisk();
    TConnection *raw = c.get();
    m_open[std::string("postgres/") + size.name] = std::move(c);
    return raw;
}

// Takes its own copy, so sorting leaves the caller's samples in order. {3, 1, 2} gives 2, {4, 1,
// 3, 2} gives (2 + 3) / 2 = 2.5, and no values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timed(const std::function<void()> &work)
{
    // The steady clock is not moved by adjustments of the system time.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Charges each statement with the time from its announcement to the next one's, or to the end for
// the last, so reading its rows and other work in between are included. Statements seen 1 ms and 4
// ms into a 10 ms step print 3.00 and 6.00; the first millisecond appears only in the total.
void traceStep(const char *what, const std::function<void()> &work)
{
    // Read once per process; any non-empty value, even 0, turns tracing on.
    static const bool on = !qEnvironmentVariableIsEmpty("QUILLON_BENCH_TRACE");
    if (!on) {
        work();
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<QString, Clock::time_point>> seen;
    // The observer writes to the local list, so the previous one must be put back before this
    // function returns.
    const StatementObserver before = setStatementObserver(
        [&seen](const Dialect &, const QString &sql) { seen.emplace_back(sql, Clock::now()); });
    const auto start = Clock::now();
    work();
    // Taken before anything is printed, so the output does not count towards the last statement.
    const auto end = Clock::now();
    setStatementObserver(before);
    std::fprintf(stderr, "-- %s: %.2f ms, %d statements\n", what,
                 std::chrono::duration<double, std::milli>(end - start).count(), int(seen.size()));
    for (size_t i = 0; i < seen.size(); ++i) {
        const auto until = i + 1 < seen.size() ? seen[i + 1].second : end;
        std::fprintf(stderr, "%8.2f ms  %s\n",
                     std::chrono::duration<double, std::milli>(until - seen[i].second).count(),
                     qPrintable(seen[i].first));
    }
}

namespace {

// The samples of every benchmark of the run, by backend, operation and size.
struct Samples
{
    // Both lists gain one entry per iteration, so equal positions belong to the same iteration.
    std::vector<double> seconds;
    std::vector<double> floorSeconds;
};

// Backend, operation, size: a different order from the registered benchmark names, so the two are
// not interchangeable.
std::string sampleKey(BenchBackend backend, const std::string &operation, const BenchSize &size)
{
    return std::string(backendName(backend)) + '/' + operation + '/' + size.name;
}

// Prints a Markdown table with one row per backend and operation, three columns per size, and the
// growth from the first size to the last.
void printSummary(const std::map<std::string, Samples> &samples,
                  const std::vector<Operation> &operations, const std::vector<BenchSize> &sizes)
{
    // The header and the growth columns need a first and a last size.
    if (sizes.empty())
        return;
    std::printf("\n| Backend | Operation |");
    for (const BenchSize &s : sizes)
        std::printf(" %s ms | floor ms | x floor |", s.name.c_str());
    std::printf(" growth %s to %s | floor growth |\n|---|---|", sizes.front().name.c_str(),
                sizes.back().name.c_str());
    for (size_t i = 0; i < sizes.size(); ++i)
        std::printf("---|---|---|");
    std::printf("---|---|\n");
    for (BenchBackend backend : benchBackends()) {
        for (const Operation &op : operations) {
            std::vector<double> ms, floor;
            for (const BenchSize &s : sizes) {
                const auto it = samples.find(sampleKey(backend, op.name, s));
                // A combination without samples counts as 0; a row of nothing but zeros, as when a
                // benchmark filter skipped the operation, is left out below.
                ms.push_back(it == samples.end() ? 0 : median(it->second.seconds) * 1000);
                floor.push_back(it == samples.end() ? 0 : median(it->second.floorSeconds) * 1000);
            }
            if (*std::max_element(ms.begin(), ms.end()) == 0)
                continue; // not run
            std::printf("| %s | %s |", backendName(backend), op.name.c_str());
            for (size_t i = 0; i < sizes.size(); ++i)
                std::printf(" %.2f | %.2f | %.2f |", ms[i], floor[i],
                            floor[i] > 0 ? ms[i] / floor[i] : 0.0);
            // Growth divides the last size's median by the first's: 2 ms at 10k and 3 ms at 1M
            // print 1.50. A first median of 0 prints 0.00 instead of dividing by it.
            std::printf(" %.2f | %.2f |\n", ms.front() > 0 ? ms.back() / ms.front() : 0.0,
                        floor.front() > 0 ? floor.back() / floor.front() : 0.0);
        }
    }
    std::fflush(stdout);
}

} // namespace

int runOperations(int argc, char **argv, const std::vector<Operation> &operations, int iterations)
{
    return runOperations(argc, argv, operations, iterations, benchSizes());
}

int runOperations(int argc, char **argv, const std::vector<Operation> &operations, int iterations,
                  const std::vector<BenchSize> &sizes)
{
    // The benchmark bodies refer to the cache and the samples, which must therefore outlive the
    // run below; the copies are removed when this function returns.
    StockCache stocks;
    std::map<std::string, Samples> samples;
    for (BenchBackend backend : benchBackends()) {
        for (const BenchSize &size : sizes) {
            for (const Operation &op : operations) {
                const std::string key = sampleKey(backend, op.name, size);
                // The key, backend and size are copied into the body, which runs only after these
                // loops have ended.
                benchmark::RegisterBenchmark(
                    (std::string(backendName(backend)) + '/' + size.name + '/' + op.name).c_str(),
                    [&, key, backend, size](benchmark::State &state) {
                        // Opening the stock and preparing the operation happen outside the
                        // measured time, and only for benchmarks that actually run.
                        const Run run = op.start(stocks.connection(backend, size));
                        Samples &out = samples[key];
                        for (auto _ : state) {
                            const Timing t = run.iteration();
                            // Only the operation's own time is reported as the iteration's; the
                            // floor, measured in the same iteration, goes to the samples and
                            // counters.
                            state.SetIterationTime(t.seconds);
                            out.seconds.push_back(t.seconds);
                            out.floorSeconds.push_back(t.floorSeconds);
                        }
                        if (run.finish)
                            run.finish();
                        // The counters use medians, so a single slow iteration hardly shifts them.
                        state.counters["floor_ms"] = median(out.floorSeconds) * 1000;
                        state.counters["x_floor"] = median(out.seconds) / median(out.floorSeconds);
                    })
                    ->UseManualTime()
                    ->Iterations(iterations)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    // Takes the library's own flags, such as a filter, out of the arguments; the registered
    // benchmarks run in the next call.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary(samples, operations, sizes);
    return 0;
}
