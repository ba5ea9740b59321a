// The stock check (stockViolations) on generated stocks of 10k, 100k and 1M tickets (a tenth
// as many movements), against a floor measured in the same iteration: one plain read of every
// ticket row and every movement row, which any check of every ticket must at least make.
#include "base/datau.h"
#include "benchsupport.h"
#include "data/dberror.h"
#include "stock/stockcheck.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 5;
const std::string operation = "StockCheck";

StockCache *stocks = nullptr; // lives in main, within the application's lifetime

void runCheck(benchmark::State &state, BenchBackend backend, const BenchSize &size)
{
    TConnection *c = stocks->connection(backend, size);
    Samples &out = samples()[sampleKey(backend, operation, size)];
    for (auto _ : state) {
        const double floorTime = timed([&] {
            mustScalar(c, u"select count(custcode)+sum(coalesce(serialid,0)) from Ticketdb"_s);
            mustScalar(c, u"select count(custcode)+sum(Ticklnum-Tickfnum) from Tickserialdb"_s);
        });
        QStringList violations;
        const double checkTime = timed([&] {
            try {
                violations = stockViolations(c, StockCache::company());
            } catch (const DbError &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
                std::abort();
            }
        });
        if (!violations.isEmpty()) {
            std::fprintf(stderr, "the generated stock is not sound: %s\n",
                         qPrintable(violations.first()));
            std::abort();
        }
        state.SetIterationTime(checkTime);
        out.seconds.push_back(checkTime);
        out.floorSeconds.push_back(floorTime);
    }
    state.counters["floor_ms"] = median(out.floorSeconds) * 1000;
    state.counters["x_floor"] = median(out.seconds) / median(out.floorSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StockCache cache;
    stocks = &cache;
    for (BenchBackend backend : benchBackends()) {
        for (const BenchSize &size : benchSizes()) {
            benchmark::RegisterBenchmark(
                (std::string(backendName(backend)) + '/' + size.name + '/' + operation).c_str(),
                [backend, size](benchmark::State &state) { runCheck(state, backend, size); })
                ->UseManualTime()
                ->Iterations(iterations)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary({operation});
    return 0;
}
