#pragma once

#include "base/userprompt.h"
#include "data/connection.h"
#include "stockplan.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the benchmarks share: stocks of a large agency at a few sizes, generated once and kept
// (an SQLite file, a PostgreSQL template database), each run working on a fresh copy; the
// prompt that answers the recorder; and medians with their ratio to a floor.

// Answers No to every question (the receipt) or Yes (confirmDeletes); any refusal or failure
// is a fault of the run and ends it.
class QuietPrompt : public UserPrompt
{
public:
    explicit QuietPrompt(bool yes = false) : m_yes(yes) {}
    bool ask(const QString &) override { return m_yes; }
    void error(const QString &message) override { fail(message); }
    void notice(const QString &message) override { fail(message); }
    void databaseError(const QStringList &errors) override;

private:
    [[noreturn]] static void fail(const QString &message);
    bool m_yes;
};

// Runs a statement or ends the run with its error.
void mustExec(TConnection *connection, const QString &sql, const QVariantList &values = {});
qint64 mustScalar(TConnection *connection, const QString &sql, const QVariantList &values = {});

struct BenchSize
{
    std::string name; // "10k", "100k", "1M"
    StockSize stock;
};

// 10k, 100k and 1M tickets with a tenth as many movements, 2000 agencies, 20 holders, 50
// kinds, other agencies' tickets for a twentieth of the stock; and 10M, a consolidator's
// stock, only when named. QUILLON_BENCH_SIZES may pick some of them ("10k,1M,10M").
std::vector<BenchSize> benchSizes();
// Whether QUILLON_BENCH_SIZES leaves a size of this name in the run (when unset: the sizes
// run by default).
bool sizeChosen(const char *name, bool byDefault = true);

enum class BenchBackend
{
    Sqlite,
    Postgres
};

// The backends of this run: SQLite always (a file on disk under QUILLON_BENCH_DIR, else the
// working directory), PostgreSQL when QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set.
std::vector<BenchBackend> benchBackends();
const char *backendName(BenchBackend backend);

// The generated stocks, copied for this run on first use; the copies go when the cache goes.
// runOperations keeps one for its run.
class StockCache
{
public:
    StockCache();
    ~StockCache();
    StockCache(const StockCache &) = delete;
    StockCache &operator=(const StockCache &) = delete;

    // An open connection to this run's copy of the stock; ends the run when it cannot be had.
    TConnection *connection(BenchBackend backend, const BenchSize &size);
    // The company code of every generated stock.
    static QString company() { return QStringLiteral("CO"); }

private:
    TConnection *openSqlite(const BenchSize &size);
    TConnection *openPostgres(const BenchSize &size);

    QString m_base;
    std::unique_ptr<QTemporaryDir> m_work;
    std::map<std::string, std::unique_ptr<TConnection>> m_open;
    std::vector<QString> m_pgCopies;
};

double median(std::vector<double> values);

// Seconds the work takes.
double timed(const std::function<void()> &work);

// With QUILLON_BENCH_TRACE set, traceStep prints the statements of the work to stderr, each with
// the time until the next one began (its rows read meanwhile); without it, it only runs it.
void traceStep(const char *what, const std::function<void()> &work);

// One iteration's measured work and its floor, in seconds.
struct Timing
{
    double seconds = 0;
    double floorSeconds = 0;
};

// A benchmark on one stock: `iteration` measures the work and its floor once; `finish` (when
// set) puts the stock back after the last iteration.
struct Run
{
    std::function<Timing()> iteration;
    std::function<void()> finish;
};

// A benchmark run at every backend and size: `start` gets the stock's connection and prepares
// what the iterations need.
struct Operation
{
    std::string name;
    std::function<Run(TConnection *)> start;
};

// Registers every operation at every backend and size of the run ("sqlite/1M/Entry500"), timed by
// hand, `iterations` each, with the floor's median and the ratio to it as counters; runs them
// as Google Benchmark's command line says; then prints, per backend and operation, the median
// time at each size, its floor, the ratio, and the growth from the smallest size to the largest,
// as a Markdown table. Needs a QCoreApplication.
int runOperations(int argc, char **argv, const std::vector<Operation> &operations, int iterations);
// The same on stocks of other sizes (an e-ticket stock, say).
int runOperations(int argc, char **argv, const std::vector<Operation> &operations, int iterations,
                  const std::vector<BenchSize> &sizes);
