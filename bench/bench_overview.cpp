// The stock overview and the ticket ageing windows on generated stocks of 10k, 100k and 1M
// tickets (1k, 10k and 100k movements, 2000 agencies, 20 holders, 50 kinds): each opened,
// its figures read and its first screen painted, against a floor measured in the same
// iteration. The overview's floor: the agencies' remainders summed raw over the movements
// in one statement (the least a picture of the agencies' stock reads without kept sums); the
// ageing list's: every ticket outside the company's stock counted per holder-now in one
// statement (the least a count by days since the sending reads).
#include "benchsupport.h"
#include "windowbench.h"

#include "reports/Tickageingu.h"
#include "reports/Tickoverviewu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 7;

void rawRows(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    if (!q.exec(c->translate(sql))) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    while (q.next())
        for (int i = 0; i < 2; ++i)
            benchmark::DoNotOptimize(q.value(i));
}

void agencySumsFloor(TConnection *c)
{
    rawRows(c, u"select custcode,sum(Tnumsend-Tnumback) from Tickserialdb "
               "where artkind between 21 and 31 group by custcode"_s);
}

void ticketsOutsideFloor(TConnection *c)
{
    rawRows(c, u"select custcode,count(*) from Ticketdb where custcode<>'CO' group by custcode"_s);
}

struct OverviewWindow
{
    explicit OverviewWindow(TConnection *stock) { attachDataModule(stock); }
    void open()
    {
        form = std::make_unique<TTickoverviewform>(windowContext());
        form->resize(1366, 740);
        form->show();
        for (int i = 0; i < TTickoverviewform::ciCount; ++i)
            form->chartView(i)->grab();
    }
    std::unique_ptr<TTickoverviewform> form;
};

struct AgeingWindow
{
    explicit AgeingWindow(TConnection *stock) { attachDataModule(stock); }
    void open()
    {
        form = std::make_unique<TTickageingform>(windowContext());
        form->resize(1366, 740);
        form->show();
        form->ageingGrid->viewport()->grab();
        form->ticketGrid->viewport()->grab();
    }
    std::unique_ptr<TTickageingform> form;
};

template <typename W> Timing openTimed(TConnection *c, W &w, void (*floor)(TConnection *))
{
    Timing t;
    w.form.reset();
    t.seconds = timed([&] { w.open(); });
    t.floorSeconds = timed([&] { floor(c); });
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareWindowRun();
    return runOperations(
        argc, argv,
        {windowOperation<OverviewWindow>(
             "OpenOverview",
             [](TConnection *c, OverviewWindow &w) { return openTimed(c, w, agencySumsFloor); }),
         windowOperation<AgeingWindow>(
             "OpenAgeing",
             [](TConnection *c, AgeingWindow &w) { return openTimed(c, w, ticketsOutsideFloor); })},
        iterations);
}
